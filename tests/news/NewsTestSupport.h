#pragma once

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The message texts, written out here so a typo in the program shows.
namespace newstest {

inline const std::string AccessText = "There is a trouble accessing the news site. Contact your provider.";
inline const std::string SettingsText = "There is a trouble in the settings file on the news site.";
inline const std::string UserText = "There is a trouble with the Publisher Id. Contact your provider.";
inline const std::string ProductText =
    "There is a trouble with the product validation. Contact your provider.";
inline const std::string NewsText = "There is a trouble with this news. Contact your provider.";

using TFields = std::vector<std::pair<std::string, std::string>>;

// The six fields as a standard multipart parser reads them. The client's body ends with an extra
// CR LF before the closing delimiter, which such a parser keeps in the last value: that is why
// the last field is the throwaway "something", sent empty.
inline TFields ExpectedFields(const std::string &publisher, const std::string &product,
                              const std::string &tier, std::pair<std::string, std::string> fourth) {
    return {{"memusername", publisher}, {"prodcode", product}, {"prodtype", tier},
            std::move(fourth),          {"newstarget", "UA"},  {"something", "\r\n"}};
}

// A loopback port that is bound but never listens, so every connect to it is refused.
class TRefusingPort final {
public:
    TRefusingPort() : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FSocket, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TRefusingPort() { close(FSocket); }
    TRefusingPort(const TRefusingPort &) = delete;
    TRefusingPort &operator=(const TRefusingPort &) = delete;
    std::string Url(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(FPort) + path;
    }

private:
    int FSocket;
    int FPort = 0;
};

} // namespace newstest

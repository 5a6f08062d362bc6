#pragma once

#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace updatetest {

inline constexpr const char *UpdateFolder = "/liveupdate/vellmark/";
inline constexpr const char *InfoTarget = "/liveupdate/vellmark/mainappupdate.inf";

// The publisher's update server on 127.0.0.1 (ephemeral port): answers the information file (in
// the update folder or any folder below it; in its "slow/" folder after a pause) with a set status
// and body, "/slow" after a pause, and "/loop" with a redirect to itself. It serves at most MaxRequests
// requests and stops with its owner.
class TFakeUpdateServer final {
public:
    static constexpr int MaxRequests = 40;

    TFakeUpdateServer() {
        FServer.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            Serve(request, response);
        });
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the thread listening for ever.
        for (int i = 0; i < 500 && !FServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TFakeUpdateServer() {
        FServer.stop();
        FThread.join();
    }
    TFakeUpdateServer(const TFakeUpdateServer &) = delete;
    TFakeUpdateServer &operator=(const TFakeUpdateServer &) = delete;

    std::string Url(const std::string &target) const {
        return "http://127.0.0.1:" + std::to_string(FPort) + target;
    }
    std::string BaseUrl() const { return Url(UpdateFolder); }

    void SetInfo(int status, std::string body) {
        std::lock_guard lock(FMutex);
        FStatus = status;
        FBody = std::move(body);
    }
    std::vector<std::string> Targets() const {
        std::lock_guard lock(FMutex);
        return FTargets;
    }

private:
    void Serve(const httplib::Request &request, httplib::Response &response) {
        int status = 404;
        std::string body = "not here";
        {
            std::lock_guard lock(FMutex);
            FTargets.push_back(request.target);
            if (FTargets.size() > MaxRequests) {
                response.status = 503;
                return;
            }
            // Any folder below the update folder holds the same file.
            if (request.target.rfind(UpdateFolder, 0) == 0 &&
                request.target.ends_with("/mainappupdate.inf")) {
                status = FStatus;
                body = FBody;
            }
        }
        if (request.target.rfind(std::string(UpdateFolder) + "slow/", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        } else if (request.target == "/slow") {
            // Longer than the client's 250 ms wait, so its pump runs during the call.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            status = 200;
            body = "slow";
        } else if (request.target == "/loop") {
            response.status = 302;
            response.set_header("Location", "/loop");
            return;
        }
        response.status = status;
        response.set_content(body, "text/plain");
    }

    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FMutex;
    int FStatus = 404;
    std::string FBody;
    std::vector<std::string> FTargets;
};

// A loopback port nobody listens on: bound, then released.
inline int RefusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

struct TShownBox {
    TMsgKind kind;
    std::string text;
    TMsgButtons buttons;
    bool operator==(const TShownBox &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const TShownBox &box) {
    return out << (box.kind == TMsgKind::Warning ? "Warning" : "Information") << " ["
               << (box.buttons == TMsgButtons::Ok ? "Ok" : "OkCancel") << "] \"" << box.text << "\"";
}

// Answers the boxes in order from a script (true: OK) and records each; a box beyond the script is
// answered Cancel and is visible in the record.
class TScriptedMessageBox final : public IMessageBox {
public:
    explicit TScriptedMessageBox(std::vector<bool> answers = {}) : FAnswers(std::move(answers)) {}
    bool Show(TMsgKind kind, const std::string &text, TMsgButtons buttons) override {
        shown.push_back({kind, text, buttons});
        if (onShow)
            onShow();
        const std::size_t index = shown.size() - 1;
        return index < FAnswers.size() && FAnswers[index];
    }
    std::vector<TShownBox> shown;
    std::function<void()> onShow;

private:
    std::vector<bool> FAnswers;
};

class TRecordingStarter final : public IProgramStarter {
public:
    bool result = true;
    std::vector<std::pair<std::string, std::vector<std::string>>> starts;
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override {
        starts.emplace_back(program, arguments);
        return result;
    }
};

} // namespace updatetest

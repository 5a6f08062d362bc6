#pragma once

#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace updatetest {

inline constexpr const char *UpdateFolder = "/liveupdate/vellmark/";
inline constexpr const char *InfoTarget = "/liveupdate/vellmark/mainappupdate.inf";

// The publisher's update server on 127.0.0.1 (ephemeral port): answers the information file (in
// the update folder or any folder below it) with a set status and body, "/slow" after a pause, and "/loop"
// with a redirect to itself. It serves at most MaxRequests requests and stops with its owner.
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
        if (request.target == "/slow") {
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

// Runs program with arguments (no shell), stdout and stderr to the given files, with extra
// environment entries ("NAME=value") in front of the inherited ones. The exit status, or -1 when
// it could not start or did not end within the time limit.
inline int RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const std::string &outPath, const std::string &errPath,
                      const std::vector<std::string> &extraEnvironment = {}) {
    std::vector<std::string> storage = arguments;
    storage.insert(storage.begin(), program);
    std::vector<char *> argv;
    for (auto &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStorage = extraEnvironment;
    std::vector<char *> envp;
    for (auto &entry : envStorage)
        envp.push_back(entry.data());
    for (char **entry = environ; *entry; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace updatetest

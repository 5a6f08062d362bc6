#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A news service or update server on 127.0.0.1 (ephemeral port) for the main window's tests. It
// records every request (GET or multipart POST, on any path) with its form fields in order, and
// answers what the test's handler says. A reply marked Stall is held until Release() (or for at
// most StallLimitMs), so a test can act while the window's client waits for it. At most
// MaxRequests are answered; the server stops with its owner.
class TLoopbackService final {
public:
    using TFields = std::vector<std::pair<std::string, std::string>>;
    struct TRequest {
        std::string method;
        std::string path;
        TFields fields;
    };
    struct TReply {
        int status = 200;
        std::string body;
        bool stall = false;
    };
    using THandler = std::function<TReply(const TRequest &request)>;

    static constexpr std::size_t MaxRequests = 40;
    static constexpr int StallLimitMs = 10000;

    // handler runs on the server's threads: it must only read what it captured.
    explicit TLoopbackService(THandler handler);
    ~TLoopbackService();
    TLoopbackService(const TLoopbackService &) = delete;
    TLoopbackService &operator=(const TLoopbackService &) = delete;

    std::string Url(const std::string &path) const;
    std::vector<TRequest> Requests() const;
    // Replies being held right now.
    int Stalled() const;
    // Lets every held reply go, and every later one marked Stall at once.
    void Release();

private:
    void Serve(TRequest request, httplib::Response &response);

    THandler FHandler;
    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FMutex;
    std::condition_variable FReleased;
    bool FOpen = false;
    int FStalled = 0;
    std::vector<TRequest> FRequests;
};

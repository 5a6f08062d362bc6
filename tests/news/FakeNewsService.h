#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A reseller's news service on 127.0.0.1 (ephemeral port). It takes form posts on any path,
// records each one's path and multipart fields in the order they arrived, and answers the next
// scripted reply (status 200, "OK" once the script is used up). It serves at most MaxRequests
// posts, so a runaway caller ends, and stops with its owner.
class TFakeNewsService final {
public:
    using TFields = std::vector<std::pair<std::string, std::string>>;
    struct TReply {
        int status = 200;
        std::string body;
    };
    struct TRequest {
        std::string path;
        bool multipart = false;
        TFields fields;
    };

    static constexpr std::size_t MaxRequests = 50;

    TFakeNewsService() {
        FServer.Post(".*",
                     [this](const httplib::Request &request, httplib::Response &response,
                            const httplib::ContentReader &reader) { Serve(request, response, reader); });
        FServer.set_read_timeout(5, 0);
        FServer.set_write_timeout(5, 0);
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the thread listening for ever.
        for (int i = 0; i < 500 && !FServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    ~TFakeNewsService() {
        FServer.stop();
        FThread.join();
    }

    TFakeNewsService(const TFakeNewsService &) = delete;
    TFakeNewsService &operator=(const TFakeNewsService &) = delete;

    std::string Url(const std::string &path = "") const {
        return "http://127.0.0.1:" + std::to_string(FPort) + path;
    }

    void Reply(std::string body, int status = 200) {
        std::lock_guard lock(FMutex);
        FReplies.push_back({status, std::move(body)});
    }
    std::vector<TRequest> Requests() const {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    void Serve(const httplib::Request &request, httplib::Response &response,
               const httplib::ContentReader &reader) {
        TRequest received{request.path, request.is_multipart_form_data(), {}};
        if (received.multipart) {
            reader(
                [&received](const httplib::MultipartFormData &part) {
                    received.fields.emplace_back(part.name, "");
                    return true;
                },
                [&received](const char *data, std::size_t length) {
                    received.fields.back().second.append(data, length);
                    return true;
                });
        } else {
            reader([](const char *, std::size_t) { return true; });
        }
        TReply reply{200, "OK"};
        {
            std::lock_guard lock(FMutex);
            if (FRequests.size() >= MaxRequests) {
                response.status = 503;
                return;
            }
            FRequests.push_back(std::move(received));
            if (!FReplies.empty()) {
                reply = std::move(FReplies.front());
                FReplies.pop_front();
            }
        }
        response.status = reply.status;
        response.set_content(reply.body, "text/html");
    }

    httplib::Server FServer;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FMutex;
    std::deque<TReply> FReplies;
    std::vector<TRequest> FRequests;
};

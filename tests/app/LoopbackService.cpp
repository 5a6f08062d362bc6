/*
 * Runs an httplib server for tests on a background thread bound to 127.0.0.1. Both routes pass
 * into Serve, which records the request under FMutex, asks the handler for a reply and, for a
 * stalled reply, waits on FReleased until Release sets FOpen or StallLimitMs passes. Requests and
 * Stalled copy the shared state under the same mutex for the test thread. The destructor releases
 * held replies before stopping and joining, so no server thread is left waiting in Serve.
 */
#include "tests/app/LoopbackService.h"

#include <chrono>

TLoopbackService::TLoopbackService(THandler handler) : FHandler(std::move(handler)) {
    // The pattern ".*" matches every path; a GET is recorded with no fields.
    FServer.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        Serve({"GET", request.path, {}}, response);
    });
    // POST uses the content-reader form so a multipart body can be read part by part instead of
    // being buffered whole.
    FServer.Post(".*", [this](const httplib::Request &request, httplib::Response &response,
                              const httplib::ContentReader &reader) {
        TRequest received{"POST", request.path, {}};
        if (request.is_multipart_form_data()) {
            reader(
                [&received](const httplib::MultipartFormData &part) {
                    // Each new part opens a field with an empty value; the data callback appends
                    // to the last field, so a value split over several chunks is joined, and data
                    // before any part is dropped.
                    received.fields.emplace_back(part.name, "");
                    return true;
                },
                [&received](const char *data, std::size_t length) {
                    if (!received.fields.empty())
                        received.fields.back().second.append(data, length);
                    return true;
                });
        } else {
            // A body that is not multipart is still read and discarded so the request completes
            // and is recorded.
            reader([](const char *, std::size_t) { return true; });
        }
        Serve(std::move(received), response);
    });
    FServer.set_read_timeout(5, 0);
    FServer.set_write_timeout(5, 0);
    // The port is chosen at bind time, so Url works as soon as the constructor returns, before the
    // listening loop has started.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the thread listening for ever.
    for (int i = 0; i < 500 && !FServer.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TLoopbackService::~TLoopbackService() {
    // Release comes first so a reply held in Serve returns; stop then ends the loop and join waits
    // for the thread.
    Release();
    FServer.stop();
    FThread.join();
}

std::string TLoopbackService::Url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

// Returns a copy so the test can inspect it while server threads keep appending.
std::vector<TLoopbackService::TRequest> TLoopbackService::Requests() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

int TLoopbackService::Stalled() const {
    std::lock_guard lock(FMutex);
    return FStalled;
}

void TLoopbackService::Release() {
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
    }
    FReleased.notify_all();
}

void TLoopbackService::Serve(TRequest request, httplib::Response &response) {
    TReply reply;
    {
        std::lock_guard lock(FMutex);
        // Once 40 requests are on record, later ones get 503 and are not recorded.
        if (FRequests.size() >= MaxRequests) {
            response.status = 503;
            return;
        }
        FRequests.push_back(request);
    }
    // The handler sees the request only after it is on record, so it may look at the record.
    reply = FHandler ? FHandler(request) : TReply{404, "not here", false};
    if (reply.stall) {
        std::unique_lock lock(FMutex);
        ++FStalled;
        // The lock is released while waiting, so Stalled() can read the count meanwhile. The
        // predicate rechecks FOpen after any wakeup, and FOpen is never reset, so after one
        // Release every later stall passes at once.
        FReleased.wait_for(lock, std::chrono::milliseconds(StallLimitMs), [this] { return FOpen; });
        --FStalled;
    }
    response.status = reply.status;
    // The body goes out as text/html whatever the status, e.g. "not here" with a 404.
    response.set_content(reply.body, "text/html");
}

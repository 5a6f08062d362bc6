#pragma once

#include "platform/MessagePump.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class IClock;

// Any failed call: no connection, a broken transfer, a malformed response, a disconnect.
class ENetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A body past the call's cap: the caller learns the answer was longer than it takes.
class EBodyTooLarge final : public ENetError {
public:
    EBodyTooLarge() : ENetError("Response body too large.") {}
};

// A response whose status is an error: carries the code, the status line and the error body.
class EHttpError : public ENetError {
public:
    EHttpError(int code, std::string statusLine, std::string body);
    int Code() const { return FCode; }
    const std::string &StatusLine() const { return FStatusLine; }
    const std::string &Body() const { return FBody; }

private:
    int FCode;
    std::string FStatusLine;
    std::string FBody;
};

enum class TWorkMode { Read, Write };

using TFormField = std::pair<std::string, std::string>; // name, value
using TFormFields = std::vector<TFormField>;

// The program's HTTP/1.1 client. Its wire profile (request line, headers and their order, form
// body, cookies, redirects) is fixed: servers identify the client by it. Calls block the calling
// thread but call the message pump while they wait, so window events keep flowing; any of them
// may call Disconnect() to end the blocked call with an error.
class THttpClient final {
public:
    static constexpr int DefaultConnectTimeoutMs = 120000;
    // The bodies a call reads, delivered, kept as an error body or thrown away after a redirect,
    // count together against the call's cap; past it the call fails.
    static constexpr std::size_t MaxBodyBytes = 64u << 20;

    explicit THttpClient(IClock &clock, int connectTimeoutMs = DefaultConnectTimeoutMs);
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Called while a call waits: every 125 ms while connecting, after each 250 ms without data.
    void SetMessagePump(TMessagePump pump);

    // GET url; the final response's body is written to out. All bodies of the call together (those
    // of redirects and error pages included) may hold at most maxBodyBytes. Throws ENetError /
    // EHttpError.
    void Get(const std::string &url, std::ostream &out, std::size_t maxBodyBytes = MaxBodyBytes);
    // Multipart form POST (sent as HTTP/1.0); returns the final response's body. All bodies of the
    // call together may hold at most maxBodyBytes. Throws.
    std::string Post(const std::string &url, const TFormFields &form,
                     std::size_t maxBodyBytes = MaxBodyBytes);
    // Closes the connection; harmless when none is open; ends a blocked call with an error.
    void Disconnect();

    // A wait that receives no byte for this long fails the call as a lost connection would; 0
    // (the default) waits without limit. Counted on the clock given to the constructor.
    void SetReadTimeout(int milliseconds);
    // A call not finished this long after it began (connecting, every redirect and every body
    // included) fails as a lost connection would, however steadily its bytes trickle in; 0 (the
    // default) lets a call take as long as its server keeps sending. Counted on the same clock.
    void SetCallTimeLimit(int milliseconds);

    void SetPragma(std::string value);
    void SetCacheControl(std::string value);

    // True while a call of this client is under way; a second call is refused meanwhile.
    bool Busy() const;
    // The status code and line of the last call's final response that reached the caller;
    // -1 and empty before any or after a failed call.
    int LastStatusCode() const;
    std::string LastStatusLine() const;

    // Progress of response bodies (and of a post's body, in write mode).
    std::function<void(TWorkMode mode, std::int64_t expected)> OnWorkBegin;
    std::function<void(TWorkMode mode, std::int64_t soFar)> OnWork;
    std::function<void(TWorkMode mode)> OnWorkEnd;

    class TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

// The time limits of the general client (IdHTTP1: news, the poll, the update check): a server that
// accepts and then never answers, or that sends a byte now and then, would otherwise keep News and
// Check Updates disabled until the program ends. Silence ends a call after the connect timeout's
// figure; any call ends after five minutes, room for the largest news item at modem speed. The
// search client keeps waiting; its user has Stop.
inline constexpr int GeneralClientReadTimeoutMs = THttpClient::DefaultConnectTimeoutMs;
inline constexpr int GeneralClientCallTimeLimitMs = 5 * 60 * 1000;
// Sets both limits on client: for IdHTTP1 and the tool commands that act as it.
void LimitLikeGeneralClient(THttpClient &client);

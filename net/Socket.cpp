/*
 * Owns a non-blocking TCP socket descriptor and offers connecting with a deadline, sending and
 * receiving that wait as needed, and a zero-wait readiness check. Connect resolves the host and
 * tries each address in turn. It waits in short poll steps so hooks.Idle can run between them, and
 * hands the descriptor to a TSocket only on success. FFd is -1 whenever no descriptor is owned,
 * and Close, the move operations and the destructor keep that rule. Receive calls
 * hooks.CheckCancelled around each read, so a Shutdown made from elsewhere can end a waiting read.
 */
#include "net/Socket.h"

#include "net/HttpClient.h"
#include "utils/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Lets a unique_ptr free the getaddrinfo list on every exit from Connect, thrown errors included.
struct TAddrInfoFree {
    void operator()(addrinfo *info) const { freeaddrinfo(info); }
};

} // namespace

TSocket TSocket::Connect(const std::string &host, int port, int timeoutMs, IWaitHooks &hooks) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV matches the service being the decimal port string. AI_ADDRCONFIG limits
    // results to address families configured on this machine.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || !found)
        throw ENetError("Host not found: " + host + " (" + gai_strerror(resolved) + ")");
    const std::unique_ptr<addrinfo, TAddrInfoFree> addresses(found);

    // A single deadline covers every address, so time spent on one address is lost to the next.
    // Reaching it throws at once instead of trying the remaining addresses.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string lastError = "Connection refused.";
    for (const addrinfo *address = addresses.get(); address; address = address->ai_next) {
        // SOCK_NONBLOCK makes connect report EINPROGRESS instead of blocking, which is what lets
        // the poll loop enforce the deadline. SOCK_CLOEXEC keeps the descriptor out of child
        // processes.
        TFileDescriptor fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    address->ai_protocol));
        if (fd.Get() < 0) {
            lastError = "Could not create a socket: " + ErrnoText(errno);
            continue;
        }
        int result = ::connect(fd.Get(), address->ai_addr, address->ai_addrlen);
        int error = result == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                    throw ENetError("Connect timed out.");
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
                pollfd waiter{fd.Get(), POLLOUT, 0};
                // Each step waits the smaller of ConnectStepMs and the time left plus 1 ms.
                // duration_cast truncates, so with 0.4 ms left, left is 0 and the step waits 1 ms
                // instead of spinning with a zero timeout.
                const int ready =
                    ::poll(&waiter, 1, static_cast<int>(std::min<long long>(left + 1, ConnectStepMs)));
                if (ready < 0 && errno != EINTR)
                    throw ENetError("Connect failed: " + ErrnoText(errno));
                // Writable means the connect attempt has finished; SO_ERROR then says whether it
                // succeeded.
                if (ready > 0) {
                    socklen_t length = sizeof error;
                    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                        error = errno;
                    break;
                }
                // Reached after a step that timed out or was interrupted by a signal.
                hooks.Idle();
            }
        }
        if (error == 0) {
            // TCP_NODELAY sends small writes at once instead of delaying them; a failure to set it
            // is ignored.
            const int one = 1;
            ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return TSocket(fd.Release());
        }
        // Only the last address's failure is reported when every address fails.
        lastError = error == ECONNREFUSED ? std::string("Connection refused.")
                                          : "Connect failed: " + ErrnoText(error);
    }
    throw ENetError(lastError);
}

// The moved-from socket is left holding -1, so its destructor closes nothing.
TSocket::TSocket(TSocket &&other) noexcept : FFd(std::exchange(other.FFd, -1)) {}

TSocket &TSocket::operator=(TSocket &&other) noexcept {
    // Without this check a self-move would close the descriptor it then keeps.
    if (this != &other) {
        Close();
        FFd = std::exchange(other.FFd, -1);
    }
    return *this;
}

TSocket::~TSocket() {
    Close();
}

void TSocket::Close() {
    // FFd is set to -1 before close, so a second Close, or the destructor after one, does nothing.
    if (FFd >= 0)
        ::close(std::exchange(FFd, -1));
}

void TSocket::Shutdown() {
    // Leaves the descriptor open; a Receive waiting in poll then wakes and recv returns 0.
    if (FFd >= 0)
        ::shutdown(FFd, SHUT_RDWR);
}

void TSocket::SendAll(std::string_view data) {
    while (!data.empty()) {
        // With MSG_NOSIGNAL a closed peer gives EPIPE as an error instead of raising SIGPIPE.
        const ssize_t sent = ::send(FFd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // The send buffer is full: waits with no timeout until it is writable, then retries. The
        // poll result is not checked because the retried send reports any error.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiter{FFd, POLLOUT, 0};
            ::poll(&waiter, 1, -1);
            continue;
        }
        // A send of 0 bytes with data still pending is reported as EPIPE.
        throw ENetError("Send failed: " + ErrnoText(sent < 0 ? errno : EPIPE));
    }
}

std::size_t TSocket::Receive(char *buffer, std::size_t size, IWaitHooks &hooks) {
    for (;;) {
        hooks.CheckCancelled();
        // Returns as soon as any bytes arrive, up to size. A return of 0 means end of stream.
        const ssize_t got = ::recv(FFd, buffer, size, 0);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got == 0) {
            // A shutdown by Disconnect() also reads as a close: it must end the call with an error.
            hooks.CheckCancelled();
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw ENetError("Receive failed: " + ErrnoText(errno));
        pollfd waiter{FFd, POLLIN, 0};
        // There is no overall timeout here: the wait repeats in ReceiveStepMs steps, with Idle
        // after each quiet one.
        const int ready = ::poll(&waiter, 1, ReceiveStepMs);
        if (ready < 0 && errno != EINTR)
            throw ENetError("Receive failed: " + ErrnoText(errno));
        if (ready == 0)
            hooks.Idle();
    }
}

// A closed socket counts as closed. Otherwise the answer is true when input, a hangup or an error
// is pending, or when poll itself fails with -1.
bool TSocket::PeerClosedOrTalking() const {
    if (FFd < 0)
        return true;
    pollfd waiter{FFd, POLLIN, 0};
    return ::poll(&waiter, 1, 0) != 0;
}

/*
 * Resolves host and port with getaddrinfo, then connects or listens on non-blocking, close-on-exec
 * sockets. A connect that is still in progress waits in pollUntil against a single deadline shared
 * by every resolved address. The file also formats a connected peer's address, recognises IP
 * literals, and turns seconds into poll milliseconds.
 */
#include "runtime/mts/sockets.h"

#include "runtime/svc/statuses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>

namespace oxmts {

namespace {

using Clock = std::chrono::steady_clock;

struct AddrInfoFree { void operator()(addrinfo* a) const { freeaddrinfo(a); } };

// "[::1]" as written in URLs is the address ::1.
std::string bare(const std::string& host) {
    // The size must be over 2, so "[]" is left as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

std::unique_ptr<addrinfo, AddrInfoFree> resolve(const std::string& host, std::uint32_t port, bool passive) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is always a decimal port, hence AI_NUMERICSERV; AI_PASSIVE with no name yields
    // the wildcard address for listening.
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    std::string name = bare(host);
    // An empty name becomes NULL, which listenTcp relies on; connectTcp has already refused an
    // empty host.
    if (getaddrinfo(name.empty() ? nullptr : name.c_str(), service.c_str(), &hints, &list) != 0) return nullptr;
    return std::unique_ptr<addrinfo, AddrInfoFree>(list);
}

void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One address: 0 connected, kTimedOut, or kCannotConnect.
std::uint32_t connectOne(const addrinfo* a, Clock::time_point deadline, int& fd) {
    // Non-blocking, so connect returns at once with EINPROGRESS and the wait stays bounded by the
    // deadline.
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) return oxstatus::kCannotConnect;
    int rc;
    do {
        rc = ::connect(s, a->ai_addr, a->ai_addrlen);
    } while (rc != 0 && errno == EINTR);
    // EALREADY comes from a connect repeated after EINTR while the first attempt is still in
    // progress.
    if (rc != 0 && (errno == EINPROGRESS || errno == EALREADY)) {
        pollfd p{s, POLLOUT, 0};
        int n = pollUntil(&p, 1, deadline);
        if (n <= 0) {
            ::close(s);
            return n == 0 ? oxstatus::kTimedOut : oxstatus::kCannotConnect;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
        rc = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
    if (rc != 0) {
        ::close(s);
        return oxstatus::kCannotConnect;
    }
    // Small frames go out at once instead of waiting on Nagle's algorithm.
    noDelay(s);
    fd = s;
    return 0;
}

}  // namespace

std::uint32_t connectTcp(const std::string& host, std::uint32_t port, int timeoutMs, int& fd) {
    fd = -1;
    if (host.empty() || port == 0 || port > 65535) return oxstatus::kCannotConnect;
    auto list = resolve(host, port, false);
    if (!list) return oxstatus::kCannotConnect;
    // All addresses share one deadline: with 5000 ms, if the first address uses 4000, the second
    // gets only 1000.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint32_t status = oxstatus::kCannotConnect;
    for (const addrinfo* a = list.get(); a; a = a->ai_next) {
        status = connectOne(a, deadline, fd);
        // A time-out stops the loop, because the deadline is spent for every address that follows.
        if (status == 0 || status == oxstatus::kTimedOut) break;
    }
    return status;
}

std::uint32_t listenTcp(const std::string& address, std::uint16_t port, int& fd, std::uint16_t& boundPort) {
    fd = -1;
    auto list = resolve(address, port, true);
    if (!list) return oxstatus::kCannotListen;
    // Only the first resolved address is bound.
    const addrinfo* a = list.get();
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) return oxstatus::kCannotListen;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // getsockname gives the port actually bound, which is the ephemeral one when port is 0.
    if (::bind(s, a->ai_addr, a->ai_addrlen) != 0 || ::listen(s, SOMAXCONN) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        ::close(s);
        return oxstatus::kCannotListen;
    }
    // The family decides which structure holds the port.
    boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    fd = s;
    return 0;
}

std::string peerAddress(int fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return "";
    // INET6_ADDRSTRLEN also fits any IPv4 text.
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&peer);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
    }
    if (peer.ss_family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    return "";
}

bool isIpLiteral(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    std::string name = bare(host);
    // The buffer is sized for an IPv6 address and so holds an IPv4 one too.
    return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

int pollUntil(pollfd* fds, unsigned count, Clock::time_point deadline) {
    for (;;) {
        // Truncated to whole milliseconds: 0.4 ms left gives 0, which counts as the deadline
        // passed.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        // Rounded up, so that a wait never ends just short of the deadline and spins.
        int n = ::poll(fds, count, static_cast<int>(std::min<long long>(left + 1, INT_MAX)));
        // After EINTR the loop recomputes what is left and polls again.
        if (n > 0 || (n < 0 && errno != EINTR)) return n;
    }
}

int timeoutMs(int seconds, int fallbackSeconds) {
    // Computed in long long so that s * 1000 cannot overflow; seconds 0 with fallback 30 gives
    // 30000, and a result of 0 or less becomes 1.
    long long s = seconds > 0 ? seconds : fallbackSeconds;
    return static_cast<int>(std::min<long long>(std::max<long long>(s * 1000, 1), INT_MAX));
}

}  // namespace oxmts

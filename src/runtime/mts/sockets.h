// TCP sockets of the transport: connecting within a time-out, listening, naming a peer. Every
// socket is non-blocking and close-on-exec.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace oxmts {

// Connects to host:port, trying each address in turn, all within timeoutMs. 0 and fd, or
// kCannotConnect / kTimedOut.
std::uint32_t connectTcp(const std::string& host, std::uint32_t port, int timeoutMs, int& fd);

// A listening socket on address:port (port 0: an ephemeral one); boundPort tells which.
// 0 or kCannotListen.
std::uint32_t listenTcp(const std::string& address, std::uint16_t port, int& fd, std::uint16_t& boundPort);

// "127.0.0.1:53122", "[::1]:53122"; "" when unknown.
std::string peerAddress(int fd);

// True for an IPv4 or IPv6 address written as such (not a name).
bool isIpLiteral(const std::string& host);

// poll() until deadline, again after EINTR: > 0 ready, 0 the deadline passed, < 0 failed.
int pollUntil(pollfd* fds, unsigned count, std::chrono::steady_clock::time_point deadline);

// Milliseconds from seconds, for poll(): at least 1, at most INT_MAX.
int timeoutMs(int seconds, int fallbackSeconds);

}  // namespace oxmts

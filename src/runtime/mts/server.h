// The server side of the secure transport, used by oxmgrd: a TLS listener that authenticates
// clients by certificate (issued by the domain's CA), reads length-checked frames and hands bind,
// call and unbind requests to a handler made for each connection.
//
// A pool of threads waits on every socket (epoll, one-shot): the thread an event wakes holds that
// connection alone, drives its non-blocking TLS handshake and frame reads, and runs the handler
// for a complete frame and writes the answer itself, so a command is never handed between
// threads (workerThreads handlers compute at once; one that waits for a disk sync lets another
// run); an idle or half-open connection holds no thread and a few kilobytes. Every phase has a deadline
// that does not restart with each byte: a handshake, a frame from its first byte, the first
// successful bind of a connection, an answer the client does not read; a bound connection idle
// for readTimeoutSec is closed. Calls before a successful bind are answered with kNotBound
// without reaching the handler; a handler that throws gets its request answered with
// kProtocolError and the connection goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct MTSServerConfig {
    std::string bindAddress = "127.0.0.1";  // loopback unless told otherwise
    std::uint16_t port = 0;                 // 0: an ephemeral port (see MTSServer::port)
    std::string keyringFile;                // the server's key database ("RV Server", "Ravelin CA")
    std::string keyringStashFile;
    int readTimeoutSec = 300;               // a bound connection idle this long is closed
    int handshakeTimeoutSec = 5;            // a TLS handshake must be done within this
    int frameTimeoutSec = 30;               // a frame (and an answer) must be through within this of its start
    int bindTimeoutSec = 30;                // a connection must be bound within this of its handshake
    std::uint32_t maxMessageSize = 64u << 20;
    int workerThreads = 0;                  // handlers computing at once; 0: one per core (more may wait: core_gate.h)
    int maxConnections = 20000;             // connections held at once; more are closed at accept
    int maxConnectionsPerAddress = 2000;    // the same for one client address
};

// What the listener knows about a connected client.
struct MTSPeerInfo {
    std::string address;      // "127.0.0.1:53122"
    std::string certSubject;  // the client certificate's subject, one line (RFC 2253: "CN=sec_master,O=Default")
    std::string certFingerprint;  // SHA-256 of the client certificate (DER), lower-case hex
};

// One connection's requests. Statuses go back to the client as they are (0: success). A handler is
// used by one thread at a time. unbind() is also called when a bound connection ends without one.
class MTSSessionHandler {
public:
    virtual ~MTSSessionHandler() = default;
    virtual std::uint32_t bind(int authnMethod, const std::string& userid, const std::string& password,
                               const std::string& domain) = 0;
    virtual std::uint32_t call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) = 0;
    virtual std::uint32_t callAsCred(const std::vector<std::uint8_t>& credential,
                                     const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) = 0;
    virtual void unbind() = 0;
};

using MTSSessionFactory = std::function<std::unique_ptr<MTSSessionHandler>(const MTSPeerInfo&)>;

class MTSServer {
public:
    MTSServer(MTSServerConfig config, MTSSessionFactory factory);
    ~MTSServer();  // only once run() has returned
    MTSServer(const MTSServer&) = delete;
    MTSServer& operator=(const MTSServer&) = delete;

    // Loads the key database and listens; 0 or a status.
    std::uint32_t start();
    // The port listened on (the ephemeral one when the configuration said 0).
    std::uint16_t port() const;
    // Serves connections until stop(); returns when every connection has ended (stop() closes
    // them once their current request is answered) and closes the listening socket.
    void run();
    // Connections held now (for status reports and tests); safe from any thread.
    std::size_t connections() const;
    // Safe from any thread and from a signal handler; before run(), makes run() return at once.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

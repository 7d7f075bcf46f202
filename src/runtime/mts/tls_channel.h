// One TLS connection over a non-blocking socket, shared by both ends. Every wait is bounded by
// the time-out (no progress for that long gives kTimedOut) and, on the server, ends early when
// the cancel descriptor becomes readable (the server is stopping).
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxmts {

class TlsChannel {
public:
    // Takes ownership of fd, a connected non-blocking socket.
    TlsChannel(int fd, SSL_CTX* ctx, int timeoutMs, int cancelFd = -1);
    ~TlsChannel();  // closes the socket, sending close_notify if the handshake was done
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // Client handshake; the server's certificate must name host (a DNS name or an IP address).
    // 0, kHandshakeFailed, kNameMismatch, kTimedOut or kClosed.
    std::uint32_t connect(const std::string& host);
    // Server handshake; the client must present a certificate issued by the CA.
    std::uint32_t accept();

    // Exactly size bytes. 0, kTimedOut, kClosed, kHandshakeFailed (the peer refused this end's
    // certificate: in TLS 1.3 that verdict comes after the handshake) or kProtocolError.
    std::uint32_t read(std::uint8_t* data, std::size_t size);
    std::uint32_t write(const std::uint8_t* data, std::size_t size);

    // Ends a connection the peer may still be writing to: sends close_notify (after a handshake),
    // half-closes, and reads and drops what arrives until the peer closes or maxMs pass. Closing
    // at once would make the kernel answer the peer's next bytes with a reset, which can destroy
    // the answer or alert just sent before the peer has read it.
    void lingeringClose(int maxMs);

    // True when the peer has closed this idle connection (or sent what nobody asked for), found
    // without waiting: a server sends nothing unasked but its close.
    bool closedByPeer();

    // ---- Steps for an event loop: each makes what progress it can without waiting. ----------
    enum class Step { Done, WantRead, WantWrite, Failed };
    // Lets writeSome return after part of its bytes and frees the TLS buffers of an idle
    // connection (a few kilobytes instead of tens). Set once, before the handshake.
    void useForEvents();
    // Server handshake; Failed with status as accept() gives it.
    Step acceptStep(std::uint32_t& status);
    // Up to size bytes into data: Done with got > 0, or a want, or Failed with status.
    Step readSome(std::uint8_t* data, std::size_t size, std::size_t& got, std::uint32_t& status);
    // Some of size bytes: Done with written > 0, or a want, or Failed with status.
    Step writeSome(const std::uint8_t* data, std::size_t size, std::size_t& written, std::uint32_t& status);
    // Frees the TLS layer's record buffers while nothing is buffered (an idle connection).
    void releaseBuffers() {
        if (ssl_) SSL_free_buffers(ssl_);
    }
    // Bytes the TLS layer already took from the socket and nobody has read (records not yet
    // decrypted included), which the socket will not signal again.
    bool pending() const { return ssl_ && SSL_has_pending(ssl_) == 1; }
    // Sends close_notify (once) and half-closes, for a close that lets the peer read what was sent.
    void beginClose();

    int fd() const { return fd_; }
    SSL* ssl() const { return ssl_; }
    // What went wrong last, for trace lines (OpenSSL's reason, the certificate verdict).
    const std::string& lastError() const { return lastError_; }

private:
    template <typename Op>
    std::uint32_t drive(Op op, bool handshaking);
    template <typename Op>
    Step step(Op op, bool handshaking, std::uint32_t& status);
    std::uint32_t wait(bool forWrite);
    std::uint32_t failure(int sslError, bool handshaking);

    int fd_;
    SSL* ssl_ = nullptr;
    int timeoutMs_;
    int cancelFd_;
    bool established_ = false;
    std::string lastError_;
};

}  // namespace oxmts

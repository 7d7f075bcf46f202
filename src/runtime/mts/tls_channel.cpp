/*
 * Wraps one SSL object over a socket BIO. connect, accept, read and write loop in drive: each TLS
 * call is retried after wait reports the socket ready, until it succeeds, times out, or is
 * cancelled. The event-loop calls use step, which makes one attempt and returns a Step. failure
 * turns an OpenSSL error into a status and records lastError_. established_ is set only by a
 * finished handshake, and it decides whether close_notify is sent.
 */
#include "runtime/mts/tls_channel.h"

#include "runtime/mts/socket_bio.h"
#include "runtime/mts/sockets.h"
#include "runtime/svc/statuses.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace oxmts {

TlsChannel::TlsChannel(int fd, SSL_CTX* ctx, int timeoutMs, int cancelFd)
    : fd_(fd), timeoutMs_(timeoutMs), cancelFd_(cancelFd) {
    // If SSL_new or the BIO fails, ssl_ stays null: later calls give kHandshakeFailed or kClosed,
    // and the destructor still closes fd_.
    ssl_ = SSL_new(ctx);
    BIO* bio = ssl_ ? newSocketBio(fd) : nullptr;
    if (bio) {
        // One BIO serves both directions, and the SSL object takes it over, so SSL_free releases
        // it.
        SSL_set_bio(ssl_, bio, bio);
    } else {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    // Nothing left from construction may reach ERR_peek_error in failure.
    ERR_clear_error();
}

TlsChannel::~TlsChannel() {
    if (ssl_) {
        // One try: a peer that does not read must not hold us here.
        if (established_) SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ERR_clear_error();
    }
    if (fd_ >= 0) ::close(fd_);
}

std::uint32_t TlsChannel::connect(const std::string& host) {
    if (!ssl_) return oxstatus::kHandshakeFailed;
    // "[::1]" becomes "::1" by dropping the first and last characters.
    std::string name = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    // An IP literal is checked against the certificate's IP addresses; a name turns on host-name
    // checking and is sent as SNI.
    bool named = isIpLiteral(name) ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), name.c_str()) == 1
                                   : SSL_set1_host(ssl_, name.c_str()) == 1 &&
                                         SSL_set_tlsext_host_name(ssl_, name.c_str()) == 1;
    if (!named) {
        ERR_clear_error();
        return oxstatus::kNameMismatch;
    }
    std::uint32_t status = drive([this] { return SSL_connect(ssl_); }, true);
    // Only a finished handshake allows close_notify later.
    established_ = status == 0;
    return status;
}

std::uint32_t TlsChannel::accept() {
    if (!ssl_) return oxstatus::kHandshakeFailed;
    std::uint32_t status = drive([this] { return SSL_accept(ssl_); }, true);
    established_ = status == 0;
    return status;
}

std::uint32_t TlsChannel::read(std::uint8_t* data, std::size_t size) {
    // An answer is read right after its request went out and has rarely arrived yet: wait for
    // the socket first rather than try a read that finds nothing.
    if (size > 0 && !pending())
        if (std::uint32_t status = wait(false)) return status;
    // SSL_read_ex may return less than asked, such as one record's worth: a 10-byte read that gets
    // 4 loops once more for the remaining 6.
    while (size > 0) {
        std::size_t got = 0;
        if (std::uint32_t status = drive([&] { return SSL_read_ex(ssl_, data, size, &got); }, false)) return status;
        data += got;
        size -= got;
    }
    return 0;
}

std::uint32_t TlsChannel::write(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t done = 0;
    // Without partial writes SSL_write_ex succeeds only when everything is out; a retry after a
    // wait passes the same arguments, as OpenSSL requires.
    return drive([&] { return SSL_write_ex(ssl_, data, size, &done); }, false);
}

bool TlsChannel::closedByPeer() {
    // With no SSL or no socket, the connection counts as closed; so does decrypted data that is
    // waiting, since the peer sends nothing unasked.
    if (!ssl_ || fd_ < 0 || SSL_pending(ssl_) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    // Polled with no wait: nothing readable means the peer is still there.
    if (::poll(&p, 1, 0) <= 0) return false;
    // Something arrived: the peer's close, or TLS housekeeping (a session ticket, a key update),
    // which reading consumes without giving data.
    std::uint8_t byte = 0;
    std::size_t got = 0;
    std::uint32_t status = 0;
    // WantRead means the bytes were housekeeping and held no data; Done (unasked data) and Failed
    // (close_notify or EOF) both count as closed.
    return step([&] { return SSL_read_ex(ssl_, &byte, 1, &got); }, false, status) != Step::WantRead;
}

void TlsChannel::beginClose() {
    if (fd_ < 0) return;
    if (ssl_ && established_) SSL_shutdown(ssl_);
    // Cleared so that neither a second call nor the destructor sends close_notify again.
    established_ = false;
    ERR_clear_error();
    ::shutdown(fd_, SHUT_WR);
}

void TlsChannel::useForEvents() {
    // These modes must be in place before the handshake, as the header requires.
    if (ssl_)
        SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                               SSL_MODE_RELEASE_BUFFERS);
}

template <typename Op>
TlsChannel::Step TlsChannel::step(Op op, bool handshaking, std::uint32_t& status) {
    if (!ssl_) {
        status = oxstatus::kClosed;
        return Step::Failed;
    }
    // Clearing first means failure peeks only at this call's error.
    ERR_clear_error();
    int ret = op();
    if (ret > 0) return Step::Done;
    int err = SSL_get_error(ssl_, ret);
    if (err == SSL_ERROR_WANT_READ) return Step::WantRead;
    if (err == SSL_ERROR_WANT_WRITE) return Step::WantWrite;
    status = failure(err, handshaking);
    ERR_clear_error();
    return Step::Failed;
}

TlsChannel::Step TlsChannel::acceptStep(std::uint32_t& status) {
    Step s = step([this] { return SSL_accept(ssl_); }, true, status);
    if (s == Step::Done) established_ = true;
    return s;
}

TlsChannel::Step TlsChannel::readSome(std::uint8_t* data, std::size_t size, std::size_t& got, std::uint32_t& status) {
    got = 0;
    return step([&] { return SSL_read_ex(ssl_, data, size, &got); }, false, status);
}

TlsChannel::Step TlsChannel::writeSome(const std::uint8_t* data, std::size_t size, std::size_t& written,
                                       std::uint32_t& status) {
    written = 0;
    return step([&] { return SSL_write_ex(ssl_, data, size, &written); }, false, status);
}

void TlsChannel::lingeringClose(int maxMs) {
    if (fd_ < 0) return;
    beginClose();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    // Besides the deadline, a 1 MiB cap bounds how much a peer that keeps sending can make this
    // drain.
    constexpr std::size_t kMaxDrained = 1u << 20;
    std::size_t drained = 0;
    char sink[4096];
    pollfd p[2] = {{fd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    while (drained < kMaxDrained) {
        int n = pollUntil(p, cancelFd_ >= 0 ? 2 : 1, deadline);
        // A readable cancel descriptor ends the linger at once.
        if (n <= 0 || (cancelFd_ >= 0 && p[1].revents)) break;
        ssize_t got = ::recv(fd_, sink, sizeof sink, 0);
        // A wake-up with nothing to read goes back to polling until the deadline.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) break;  // the peer closed (or reset): done
        drained += static_cast<std::size_t>(got);
    }
}

template <typename Op>
std::uint32_t TlsChannel::drive(Op op, bool handshaking) {
    if (!ssl_) return oxstatus::kClosed;
    for (;;) {
        ERR_clear_error();
        int ret = op();
        if (ret > 0) return 0;
        int err = SSL_get_error(ssl_, ret);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            // The direction follows what OpenSSL asked for, not the call: a read can need the
            // socket writable, and a write can need it readable.
            if (std::uint32_t status = wait(err == SSL_ERROR_WANT_WRITE)) return status;
            continue;
        }
        std::uint32_t status = failure(err, handshaking);
        ERR_clear_error();
        return status;
    }
}

std::uint32_t TlsChannel::wait(bool forWrite) {
    // Each wait gets the full time-out again, so only a stretch with no progress fails, not a long
    // transfer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    pollfd p[2] = {{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {cancelFd_, POLLIN, 0}};
    int n = pollUntil(p, cancelFd_ >= 0 ? 2 : 1, deadline);
    if (n == 0) {
        lastError_ = "time-out";
        return oxstatus::kTimedOut;
    }
    if (n < 0) return oxstatus::kClosed;
    // When the socket and the cancel descriptor are ready together, stopping wins.
    if (cancelFd_ >= 0 && p[1].revents) {
        lastError_ = "stopping";
        return oxstatus::kClosed;
    }
    return 0;  // ready, or an error the next TLS call will report
}

std::uint32_t TlsChannel::failure(int sslError, bool handshaking) {
    // Peeks at the earliest queued error without removing it; the callers clear the queue
    // afterwards.
    unsigned long e = ERR_peek_error();
    char reason[256] = "";
    if (e) ERR_error_string_n(e, reason, sizeof reason);
    lastError_ = reason;

    if (sslError == SSL_ERROR_ZERO_RETURN) {
        lastError_ = "closed by the peer";
        return oxstatus::kClosed;
    }
    // With an empty queue the reason is errno from the BIO's send or recv; recv returning 0 leaves
    // errno 0, which gives "connection lost".
    if (sslError == SSL_ERROR_SYSCALL) {
        if (lastError_.empty()) lastError_ = errno ? std::strerror(errno) : "connection lost";
        return oxstatus::kClosed;
    }
    // The certificate verdict comes before the generic mapping, so a refusal at this end carries
    // the verdict, and a name mismatch gets its own status.
    long verdict = SSL_get_verify_result(ssl_);
    if (verdict != X509_V_OK) {
        lastError_ += std::string(lastError_.empty() ? "" : "; ") + X509_verify_cert_error_string(verdict);
        if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH)
            return oxstatus::kNameMismatch;
        return oxstatus::kHandshakeFailed;
    }
    int lib = ERR_GET_LIB(e), why = ERR_GET_REASON(e);
    // EOF without close_notify is reported as a plain close.
    if (lib == ERR_LIB_SSL && why == SSL_R_UNEXPECTED_EOF_WHILE_READING) return oxstatus::kClosed;
    // An alert from the peer: the handshake failed there, or it refused this end's certificate.
    if (handshaking || (lib == ERR_LIB_SSL && why >= SSL_AD_REASON_OFFSET)) return oxstatus::kHandshakeFailed;
    // Anything else after the handshake is a broken record or a misuse by the peer.
    return oxstatus::kProtocolError;
}

}  // namespace oxmts

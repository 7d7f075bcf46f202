#include "runtime/mts/server_session.h"

#include "runtime/mts/frame_io.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/status.h"
#include "runtime/svc/trace.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <cstdint>
#include <exception>

namespace oxmts {

namespace {

constexpr int kDefaultIdleSec = 300;
// How long a refused client is given to read why before its connection is closed.
constexpr int kLingerMs = 1000;

std::string subjectOf(SSL* ssl) {
    X509* cert = SSL_get0_peer_certificate(ssl);
    BIO* mem = cert ? BIO_new(BIO_s_mem()) : nullptr;
    std::string text;
    if (mem && X509_NAME_print_ex(mem, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253) >= 0) {
        char* data = nullptr;
        long size = BIO_get_mem_data(mem, &data);
        if (data && size > 0) text.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(mem);
    return text;
}

// Buffers up to this size stay with a connection between commands; larger ones are freed.
constexpr std::size_t kKeptBuffer = 64 * 1024;

class Session {
public:
    Session(TlsChannel& channel, const MTSServerConfig& config, MTSPeerInfo peer)
        : channel_(channel), config_(config), peer_(std::move(peer)) {}

    // Frames until the connection ends.
    void serve(MTSSessionHandler& handler) {
        handler_ = &handler;
        Frame frame;
        for (;;) {
            std::uint32_t status = readFrame(channel_, config_.maxMessageSize, frame);
            if (status == kFrameTooLarge) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: %s sent a frame over the limit",
                         peer_.address.c_str());
                send(encodeStatus(replyTypeFor(frame.type), kFrameTooLarge));
                channel_.lingeringClose(kLingerMs);  // the body may still be arriving
                break;
            }
            if (status != 0) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 9, "transport: %s ends (0x%x) %s", peer_.address.c_str(),
                         status, channel_.lastError().c_str());
                break;
            }
            if (!dispatch(frame) || !sendReply()) break;
            // A connection that waits for its next command keeps no large buffer from its last one.
            if (frame.body.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(frame.body);
            if (reply_.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(reply_);
        }
        if (bound_) guarded("unbind", [&] { handler.unbind(); });
    }

private:
    // Answers one frame into reply_; false when the connection must close after the answer.
    bool dispatch(Frame& frame) {
        const auto type = static_cast<FrameType>(frame.type);
        switch (type) {
        case FrameType::Bind: {
            BindRequest req;
            std::uint32_t status = decodeBind(frame.body, req);
            OPENSSL_cleanse(frame.body.data(), frame.body.size());
            if (status != 0) return refuse(type, status);
            if (!guarded("bind", [&] { status = handler_->bind(static_cast<int>(req.authnMethod), req.userid,
                                                                req.password, req.domain); }))
                status = kProtocolError;
            bound_ = status == 0;
            reply_ = encodeStatus(FrameType::BindReply, status);
            return true;
        }
        case FrameType::Call:
        case FrameType::CallAsCred: {
            CallRequest req;
            if (std::uint32_t status = decodeCall(type, std::move(frame.body), req)) return refuse(type, status);
            if (!bound_) {
                reply_ = encodeStatus(FrameType::Reply, kNotBound);
                return true;
            }
            std::vector<std::uint8_t> out;
            std::uint32_t status = 0;
            bool ok = guarded("call", [&] {
                status = type == FrameType::Call ? handler_->call(req.request, out)
                                                 : handler_->callAsCred(req.credential, req.request, out);
            });
            OPENSSL_cleanse(req.credential.data(), req.credential.size());
            if (!ok) {
                status = kProtocolError;
                out.clear();
            } else if (out.size() + 4 > config_.maxMessageSize) {
                status = kFrameTooLarge;
                out.clear();
            }
            reply_ = encodeStatus(FrameType::Reply, status, out.data(), out.size());
            return true;
        }
        case FrameType::Unbind:
            if (!frame.body.empty()) return refuse(type, kProtocolError);
            if (bound_) guarded("unbind", [&] { handler_->unbind(); });
            bound_ = false;
            reply_ = encodeStatus(FrameType::UnbindReply, 0);
            return true;
        default:
            return refuse(type, kProtocolError);
        }
    }

    bool refuse(FrameType type, std::uint32_t status) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: %s sent a malformed or unexpected frame (type %u)",
                 peer_.address.c_str(), static_cast<unsigned>(type));
        send(encodeStatus(replyTypeFor(static_cast<std::uint8_t>(type)), status));
        channel_.lingeringClose(kLingerMs);
        return false;
    }

    bool sendReply() { return send(reply_); }
    bool send(const std::vector<std::uint8_t>& frame) {
        // The server's own limit is the one it can check; the reply was sized against it above.
        return writeFrame(channel_, frame, UINT32_MAX) == 0;
    }

    // Runs a handler operation; an exception is logged and reported, never let loose on the server.
    template <typename Fn>
    bool guarded(const char* what, Fn fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session handler %s for %s threw: %s", what,
                     peer_.address.c_str(), e.what());
        } catch (...) {
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session handler %s for %s threw",
                     what, peer_.address.c_str());
        }
        return false;
    }

    TlsChannel& channel_;
    const MTSServerConfig& config_;
    MTSPeerInfo peer_;
    MTSSessionHandler* handler_ = nullptr;
    bool bound_ = false;
    std::vector<std::uint8_t> reply_;
};

}  // namespace

void serveConnection(int fd, SSL_CTX* ctx, const MTSServerConfig& config, const MTSSessionFactory& factory,
                     int cancelFd) {
    MTSPeerInfo peer;
    peer.address = peerAddress(fd);
    TlsChannel channel(fd, ctx, timeoutMs(config.readTimeoutSec, kDefaultIdleSec), cancelFd);
    if (std::uint32_t status = channel.accept()) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 4, "transport: TLS with %s failed (0x%x): %s",
                 peer.address.c_str(), status, channel.lastError().c_str());
        // In TLS 1.3 the client finishes its handshake before this end refuses its certificate,
        // and is already sending its bind: let it read the alert.
        if (status == kHandshakeFailed) channel.lingeringClose(kLingerMs);
        return;
    }
    peer.certSubject = subjectOf(channel.ssl());
    RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 9, "transport: %s connected as %s", peer.address.c_str(),
             peer.certSubject.c_str());

    std::unique_ptr<MTSSessionHandler> handler;
    try {
        handler = factory(peer);
    } catch (const std::exception& e) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session factory for %s threw: %s",
                 peer.address.c_str(), e.what());
    } catch (...) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session factory for %s threw", peer.address.c_str());
    }
    if (!handler) return;
    Session(channel, config, peer).serve(*handler);
}

}  // namespace oxmts

/*
 * Turns each decoded frame of one connection into an encoded answer, passing bind, call,
 * callAsCred and unbind to that connection's handler and tracking in bound_ whether a bind
 * succeeded. A call before a successful bind gets kNotBound without reaching the handler. A
 * malformed or unknown frame gets a refusal whose Answer carries true. A handler that throws is
 * reported as kProtocolError through guarded. Bodies that may hold passwords or credentials are
 * wiped once used, and the peer certificate's subject and SHA-256 fingerprint are formatted as
 * text.
 */
#include "runtime/mts/server_session.h"

#include "runtime/mts/trace_sub.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <exception>

namespace oxmts {

// Gives an empty string when there is no peer certificate, no memory BIO or a failed print; the
// memory BIO's data is not NUL-terminated, so its reported size is used.
std::string certificateSubject(SSL* ssl) {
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

// Each digest byte becomes two lower-case hex digits, high nibble first (0xA7 gives "a7"), so
// SHA-256's 32 bytes give 64 characters; it is empty without a session, certificate or digest.
std::string certificateFingerprint(SSL* ssl) {
    X509* cert = ssl ? SSL_get0_peer_certificate(ssl) : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &size) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

FrameSession::FrameSession(const MTSServerConfig& config, MTSPeerInfo peer,
                           std::unique_ptr<MTSSessionHandler> handler)
    : config_(config), peer_(std::move(peer)), handler_(std::move(handler)) {}

FrameSession::~FrameSession() {
    // A connection dropped while bound still gets its unbind; a throw there is only traced.
    if (bound_) guarded("unbind", [&] { handler_->unbind(); });
}

FrameSession::Answer FrameSession::answer(Frame& frame) {
    const auto type = static_cast<FrameType>(frame.type);
    switch (type) {
    case FrameType::Bind: {
        BindRequest req;
        std::uint32_t status = decodeBind(frame.body, req);
        // The bind body holds the password, so it is wiped before the status is checked, and a
        // failed decode clears it too.
        oxrt::wipe(frame.body);
        if (status != 0) return refuse(type, status);
        if (!guarded("bind", [&] { status = handler_->bind(static_cast<int>(req.authnMethod), req.userid,
                                                            req.password, req.domain); }))
            status = oxstatus::kProtocolError;
        // Follows the latest bind only: a failed bind on a bound connection leaves it unbound
        // without calling unbind.
        bound_ = status == 0;
        return {encodeStatus(FrameType::BindReply, status)};
    }
    case FrameType::Call:
    case FrameType::CallAsCred: {
        CallRequest req;
        if (std::uint32_t status = decodeCall(type, std::move(frame.body), req)) return refuse(type, status);
        // The decoded request and credential are wiped here too, since the handler never sees
        // them.
        if (!bound_) {
            oxrt::wipe(req.request);
            oxrt::wipe(req.credential);
            return {encodeStatus(FrameType::Reply, oxstatus::kNotBound)};
        }
        std::vector<std::uint8_t> out;
        std::uint32_t status = 0;
        bool ok = guarded("call", [&] {
            status = type == FrameType::Call ? handler_->call(req.request, out)
                                             : handler_->callAsCred(req.credential, req.request, out);
        });
        // An administrative command may carry a password (a new user's, a changed one).
        oxrt::wipe(req.request);
        oxrt::wipe(req.credential);
        if (!ok) {
            status = oxstatus::kProtocolError;
            out.clear();
        } else if (out.size() + 4 > config_.maxMessageSize) {
            status = oxstatus::kFrameTooLarge;
            out.clear();
        }
        return {encodeStatus(FrameType::Reply, status, out.data(), out.size())};
    }
    case FrameType::Unbind:
        // Unbind carries no body; unbinding a connection that is not bound still answers success.
        if (!frame.body.empty()) return refuse(type, oxstatus::kProtocolError);
        if (bound_) guarded("unbind", [&] { handler_->unbind(); });
        bound_ = false;
        return {encodeStatus(FrameType::UnbindReply, 0)};
    default:
        return refuse(type, oxstatus::kProtocolError);
    }
}

// Takes a raw type byte and emits no trace, so it can answer frames whose type is not a known
// FrameType.
FrameSession::Answer FrameSession::refusal(std::uint8_t type, std::uint32_t status) {
    return {encodeStatus(replyTypeFor(type), status), true};
}

FrameSession::Answer FrameSession::refuse(FrameType type, std::uint32_t status) const {
    RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: %s sent a malformed or unexpected frame (type %u)",
             peer_.address.c_str(), static_cast<unsigned>(type));
    return refusal(static_cast<std::uint8_t>(type), status);
}

// Runs a handler operation; an exception is logged and reported, never let loose on the server.
template <typename Fn>
bool FrameSession::guarded(const char* what, Fn fn) const {
    // Returns true only if fn returned normally; std::exception and any other throw are traced at
    // level 1 and give false.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session handler %s for %s threw: %s", what,
                 peer_.address.c_str(), e.what());
    } catch (...) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session handler %s for %s threw", what,
                 peer_.address.c_str());
    }
    return false;
}

}  // namespace oxmts

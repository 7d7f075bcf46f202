#include "runtime/mts/client.h"

#include "runtime/ikm/keydb.h"
#include "runtime/mts/environment.h"
#include "runtime/mts/frame_io.h"
#include "runtime/mts/server_session.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/tls_context.h"
#include "runtime/mts/trace_sub.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"

using namespace oxmts;

namespace {

constexpr int kDefaultConnectTimeoutSec = 10;
constexpr int kDefaultReadTimeoutSec = 60;

// Which side refused a handshake, and why, from the channel's reason: a certificate this client
// did not accept (the verification's reason follows OpenSSL's), or an alert the server sent.
std::string handshakeFailure(const std::string& reason) {
    const std::size_t verdict = reason.find("certificate verify failed");
    if (verdict != std::string::npos) {
        const std::size_t at = reason.find("; ", verdict);
        const std::string why = at == std::string::npos ? std::string("not verified") : reason.substr(at + 2);
        const bool unknownCa = why.find("issuer") != std::string::npos || why.find("self-signed") != std::string::npos ||
                               why.find("self signed") != std::string::npos;
        const bool expired = why.find("expired") != std::string::npos || why.find("not yet valid") != std::string::npos;
        return "this client refused the server's certificate: " +
               (unknownCa ? "unknown CA, " : expired ? "expired, " : std::string()) + why;
    }
    const std::size_t alert = reason.find("alert ");
    if (alert != std::string::npos) return "the server refused the handshake: " + reason.substr(alert + 6);
    return reason;
}

}  // namespace

struct MTSClient::Impl {
    std::string server;
    std::uint32_t port = 0;
    int authnMethod = MTS_AUTHN_PASSWORD;
    MTSAuthnInfo* info = nullptr;
    std::string keyring, stash;
    int connectTimeoutMs = timeoutMs(0, kDefaultConnectTimeoutSec);
    int readTimeoutMs = timeoutMs(0, kDefaultReadTimeoutSec);
    std::uint32_t maxMessage = 64u << 20;

    SslCtxPtr ctx;  // made on the first connection
    std::unique_ptr<TlsChannel> conn;
    bool bound = false;
    bool everBound = false;  // a bind succeeded and no unbind was asked for: the session is kept
    std::string failure;  // why the last connection failed, for the administrator
    std::string fingerprint;  // of the server's certificate on the last connection

    std::uint32_t connect();
    void disconnect() {
        conn.reset();
        bound = false;
    }
    // One request and its answer. A transport failure closes the connection: the stream cannot
    // be trusted to be at a frame boundary afterwards. sent tells whether the request went out.
    std::uint32_t exchange(const std::vector<std::uint8_t>& frame, FrameType expected, StatusReply& reply,
                           bool* sent = nullptr);
    // Before a command: a session whose connection the server has closed meanwhile (its idle
    // time-out, a restart) is made again, connection and bind, with the identity it was bound
    // with, before anything is sent; so the command goes out once.
    std::uint32_t ready(MTSClient& self);
    // A command that went out on a connection that then failed may or may not have been carried
    // out: it is not sent again, and the caller is told so.
    static std::uint32_t afterSending(std::uint32_t status, bool sent) {
        return sent && status == oxstatus::kClosed ? oxstatus::kOutcomeUnknown : status;
    }
};

std::uint32_t MTSClient::Impl::ready(MTSClient& self) {
    if (conn && !conn->closedByPeer()) return 0;
    if (!everBound) return conn ? 0 : oxstatus::kNotBound;
    RV_TRACE(bca_svc_handle, kClientTraceSub, 4, "transport: the connection to %s:%u was closed; binding again",
             server.c_str(), static_cast<unsigned>(port));
    disconnect();
    return self.bindToServer();
}

std::uint32_t MTSClient::Impl::connect() {
    failure.clear();
    if (!ctx) {
        if (std::uint32_t status = loadTlsContext(keyring, stash, TlsRole::Client, ctx)) {
            RV_TRACE(bca_svc_handle, kClientTraceSub, 1, "transport: key database %s cannot be used (0x%x)",
                     keyring.c_str(), status);
            return status;
        }
    }
    int fd = -1;
    if (std::uint32_t status = connectTcp(server, port, connectTimeoutMs, fd)) {
        RV_TRACE(bca_svc_handle, kClientTraceSub, 1, "transport: cannot connect to %s:%u (0x%x)", server.c_str(),
                 static_cast<unsigned>(port), status);
        return status;
    }
    auto channel = std::make_unique<TlsChannel>(fd, ctx.get(), readTimeoutMs);
    if (std::uint32_t status = channel->connect(server)) {
        RV_TRACE(bca_svc_handle, kClientTraceSub, 1, "transport: TLS with %s:%u failed (0x%x): %s", server.c_str(),
                 static_cast<unsigned>(port), status, channel->lastError().c_str());
        failure = handshakeFailure(channel->lastError());
        return status;
    }
    RV_TRACE(bca_svc_handle, kClientTraceSub, 9, "transport: connected to %s:%u with %s", server.c_str(),
             static_cast<unsigned>(port), SSL_get_version(channel->ssl()));
    fingerprint = certificateFingerprint(channel->ssl());
    conn = std::move(channel);
    return 0;
}

std::uint32_t MTSClient::Impl::exchange(const std::vector<std::uint8_t>& frame, FrameType expected,
                                        StatusReply& reply, bool* sent) {
    std::uint32_t status = writeFrame(*conn, frame, maxMessage);
    if (status == oxstatus::kFrameTooLarge) return status;  // nothing was sent; the connection is intact
    if (sent) *sent = status == 0;
    Frame answer;
    if (status == 0) status = readFrame(*conn, maxMessage, answer);
    if (status == 0 && answer.type != static_cast<std::uint8_t>(expected)) status = oxstatus::kProtocolError;
    if (status == 0) status = decodeStatus(expected, std::move(answer.body), reply);
    if (status != 0) {
        RV_TRACE(bca_svc_handle, kClientTraceSub, 1, "transport: exchange with %s:%u failed (0x%x) %s", server.c_str(),
                 static_cast<unsigned>(port), status, conn->lastError().c_str());
        disconnect();
    }
    return status;
}

MTSClient::MTSClient() : impl_(std::make_unique<Impl>()) {}

MTSClient::MTSClient(MTSEnvironment& env, int authnMethodType, MTSAuthnInfo* info, int, const char* server,
                     std::uint32_t port, int, int)
    : impl_(std::make_unique<Impl>()) {
    impl_->server = server ? server : "";
    impl_->port = port;
    impl_->authnMethod = authnMethodType;
    impl_->info = info;
    impl_->keyring = env.getKeyringFile();
    impl_->stash = env.getKeyringStashFile();
    impl_->connectTimeoutMs = timeoutMs(env.getConnectTimeout(), kDefaultConnectTimeoutSec);
    impl_->readTimeoutMs = timeoutMs(env.getReadTimeout(), kDefaultReadTimeoutSec);
    impl_->maxMessage = env.getMaxMessageSize();
}

MTSClient::~MTSClient() = default;

const std::string& MTSClient::lastFailure() const { return impl_->failure; }

const std::string& MTSClient::serverFingerprint() const { return impl_->fingerprint; }

std::uint32_t MTSCertificateAuthn::getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                                                ZUTF8String_6_0& domain) {
    userid = ZUTF8String_6_0("");
    password = ZUTF8String_6_0("");
    domain = ZUTF8String_6_0(domain_.c_str());
    return 0;
}

std::uint32_t MTSClient::bindToServer() {
    Impl& d = *impl_;
    if (!d.info) return oxstatus::kInvalidArgument;
    ZUTF8String_6_0 userid, password, domain;
    std::uint32_t status = d.info->getAuthnInfo(*this, userid, password, domain);
    const bool reused = d.conn != nullptr;
    if (status == 0 && !reused) status = d.connect();
    if (status != 0) {
        oxrt::wipe(password);
        return status;
    }
    auto frame = encodeBind(static_cast<std::uint32_t>(d.authnMethod), userid.str(), password.str(), domain.str());
    oxrt::wipe(password);
    StatusReply reply;
    status = d.exchange(frame, FrameType::BindReply, reply);
    // A kept connection may have been closed by the server meanwhile (idle time-out, restart):
    // a bind changes nothing until it succeeds, so it is sent once more on a new connection.
    if (status == oxstatus::kClosed && reused && (status = d.connect()) == 0)
        status = d.exchange(frame, FrameType::BindReply, reply);
    oxrt::wipe(frame);
    if (status != 0) return status;
    d.bound = reply.status == 0;
    if (d.bound) d.everBound = true;
    RV_TRACE(bca_svc_handle, kClientTraceSub, 9, "transport: bind of %s to %s returned 0x%x", userid.c_str(),
             d.server.c_str(), reply.status);
    return reply.status;
}

std::uint32_t MTSClient::unbind() {
    Impl& d = *impl_;
    d.everBound = false;
    if (!d.conn) return 0;
    StatusReply reply;
    // A transport failure here still leaves no bind and no connection, which is what was asked.
    if (d.bound && d.exchange(encodeUnbind(), FrameType::UnbindReply, reply) != 0) return 0;
    d.disconnect();
    return reply.status;
}

std::uint32_t MTSClient::call(const MTSBuffer& request, MTSBuffer& reply) {
    Impl& d = *impl_;
    if (std::uint32_t status = d.ready(*this)) return status;
    StatusReply answer;
    bool sent = false;
    auto frame = encodeCall(request.getID(), request.getBuffer(), request.getLength());
    std::uint32_t status = d.exchange(frame, FrameType::Reply, answer, &sent);
    oxrt::wipe(frame);  // a command may carry a password
    if (status != 0) return Impl::afterSending(status, sent);
    reply.setBuffer(std::move(answer.payload));
    return answer.status;
}

std::uint32_t MTSClient::callAsCred(const azn_buffer_desc* credential, const MTSBuffer& request, MTSBuffer& reply) {
    Impl& d = *impl_;
    if (!credential || !credential->value || credential->length == 0) return oxstatus::kInvalidArgument;
    if (std::uint32_t status = d.ready(*this)) return status;
    auto frame = encodeCallAsCred(static_cast<const std::uint8_t*>(credential->value), credential->length,
                                  request.getID(), request.getBuffer(), request.getLength());
    StatusReply answer;
    bool sent = false;
    std::uint32_t status = d.exchange(frame, FrameType::Reply, answer, &sent);
    oxrt::wipe(frame);
    if (status != 0) return Impl::afterSending(status, sent);
    reply.setBuffer(std::move(answer.payload));
    return answer.status;
}

std::uint32_t MTSClient::setAuthnMethodType(int type) {
    if (type < 0) return oxstatus::kInvalidArgument;
    impl_->authnMethod = type;
    return 0;
}

std::uint32_t MTSClient::setAuthnInfo(MTSAuthnInfo* info) {
    impl_->info = info;
    return 0;
}

const char* MTSClient::getServer() const { return impl_->server.c_str(); }
std::uint32_t MTSClient::getServerPort() const { return impl_->port; }

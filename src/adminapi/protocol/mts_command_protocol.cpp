/*
 * Carries encoded admin commands to the management server over an MTSClient, and tracks login
 * state and an optional delegated credential. A protocol either builds and owns a client for the
 * environment's server and port, or borrows the caller's. adminLogin unbinds and then binds; an
 * owned client is first reset to password authentication, with adminAuthnInfo2 supplying the
 * identity. dispatchCommand and carryEncoded both go through call, which holds lock_ and uses
 * callAsCred whenever a credential is stored. The credential is a malloc'd copy that is wiped
 * before it is freed on clear, on replacement and on destruction.
 */
#include "adminapi/protocol/mts_command_protocol.h"

#include "runtime/mts/environment.h"
#include "adminapi/frame/api_call.h"
#include "runtime/names/names_cmd.h"
#include "runtime/zutil/secret.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Returned by delCredSet when nothing was stored, either because the input was empty or because an
// allocation failed.
constexpr std::uint32_t kNotStored = 0x10652065u;

// Codes the remote protocol never sends: the local configuration commands (and 0).
constexpr unsigned short kRefused[] = {0, 13803, 13804, 13805, 13806, 13807, 13808, 13809, 13810, 13811, 13812, 13814};

// Built once on first use and shared by every request buffer.
const MTSBufferID& adminBufferId() {
    static const MTSBufferID id(517, 1536, 0);
    return id;
}

}  // namespace

std::uint32_t adminAuthnInfo2::getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                                            ZUTF8String_6_0& domain) {
    userid = owner_->getUserID();
    password = owner_->getPassword();
    // An empty domain name is presented to the transport as kNoDomain.
    domain = owner_->getDomainName().isEmpty() ? ZUTF8String_6_0(kNoDomain) : owner_->getDomainName();
    return 0;
}

MTSCommandProtocol::MTSCommandProtocol(MTSEnvironment& env)
    : transport_(new MTSClient(env, MTS_AUTHN_PASSWORD, &authnInfo_, 1, env.getServer().c_str(), env.getServerPort(),
                               0, 1)),
      ownsTransport_(1) {}

MTSCommandProtocol::MTSCommandProtocol(MTSClient* client) : transport_(client), ownsTransport_(0) {}

MTSCommandProtocol::~MTSCommandProtocol() {
    delCredClear();
    if (ownsTransport_) delete transport_;
}

std::uint32_t MTSCommandProtocol::adminLogin() {
    // Any existing binding is dropped first. If that fails, the session is marked unauthenticated
    // and no bind is attempted.
    std::uint32_t status = transport_->unbind();
    if (status != 0) {
        authenticated_ = 0;
        return status;
    }
    // Only an owned client is reset to password authentication with this protocol's identity; a
    // borrowed client keeps its own settings.
    if (ownsTransport_) {
        status = transport_->setAuthnMethodType(MTS_AUTHN_PASSWORD);
        if (status != 0) return status;
        transport_->setAuthnInfo(&authnInfo_);
    }
    status = transport_->bindToServer();
    authenticated_ = status == 0 ? 1 : 0;
    return status;
}

std::uint32_t MTSCommandProtocol::adminLogin2(ZUTF8String_6_0 userid, ZUTF8String_6_0 password, ZUTF8String_6_0 domain) {
    setIDPasswordDomain(userid, password, domain);
    // password arrives by value, and that copy is wiped once setIDPasswordDomain has been given
    // it.
    oxrt::wipe(password);
    return adminLogin();
}

std::uint32_t MTSCommandProtocol::adminLogout() {
    std::uint32_t status = transport_ ? transport_->unbind() : 0;
    // A failed unbind leaves the session counted as authenticated. With no transport, the status
    // is 0 and the session ends unauthenticated.
    authenticated_ = status == 0 ? 0 : 1;
    return status;
}

std::uint32_t MTSCommandProtocol::setAuthenticated(int value) {
    authenticated_ = value;
    return 0;
}

std::uint32_t MTSCommandProtocol::delCredSet(const unsigned char* value, unsigned long length) {
    ZResourceLock_6_0 guard(lock_);
    // Any earlier credential is wiped and dropped first, so a rejected new one leaves none stored.
    delCredClear();
    if (length == 0 || !value) return kNotStored;
    auto* desc = new (std::nothrow) azn_buffer_desc{0, nullptr};
    if (!desc) return kNotStored;
    desc->value = std::malloc(length);
    if (!desc->value) {
        delete desc;
        return kNotStored;
    }
    std::memcpy(desc->value, value, length);
    desc->length = length;
    delCred_ = desc;
    delCredSet_ = true;
    return 0;
}

std::uint32_t MTSCommandProtocol::delCredClear() {
    ZResourceLock_6_0 guard(lock_);
    if (delCred_) {
        if (delCred_->value) {
            // The credential bytes are overwritten before they are freed, so they do not linger in
            // released memory.
            OPENSSL_cleanse(delCred_->value, delCred_->length);
            std::free(delCred_->value);
        }
        delete delCred_;
        delCred_ = nullptr;
    }
    delCredSet_ = false;
    return 0;
}

const char* MTSCommandProtocol::getServer() { return transport_ ? transport_->getServer() : nullptr; }
std::uint32_t MTSCommandProtocol::getServerPort() { return transport_ ? transport_->getServerPort() : 0; }
std::string MTSCommandProtocol::connectionFailure() const { return transport_ ? transport_->lastFailure() : ""; }

int MTSCommandProtocol::canDispatchCommand(unsigned short code) const {
    // Only the codes in kRefused, 0 among them, are turned away here; every other code is
    // accepted.
    for (unsigned short refused : kRefused)
        if (code == refused) return 0;
    return 1;
}

OXCmdResponse* MTSCommandProtocol::dispatchCommand(NamesCmd* cmd) {
    int length = 0;
    unsigned char* encoded = nullptr;
    // A marshalling failure returns a response carrying only that status, and nothing is sent.
    if (std::uint32_t status = marshall(cmd, length, encoded); status != 0) return errorResponse(status);
    MTSBuffer reply;
    std::uint32_t status = call(encoded, static_cast<std::size_t>(length), reply);
    OPENSSL_cleanse(encoded, static_cast<std::size_t>(length));  // a command may carry a password
    std::free(encoded);
    if (status != 0) return errorResponse(status);
    return unmarshall(static_cast<int>(reply.getLength()), reply.getBuffer());
}

std::uint32_t MTSCommandProtocol::carryEncoded(const std::vector<std::uint8_t>& request,
                                               std::vector<std::uint8_t>& reply) {
    MTSBuffer answer;
    if (std::uint32_t status = call(request.data(), request.size(), answer)) return status;
    // reply is changed only when the call succeeds.
    reply = answer.take();
    return 0;
}

std::uint32_t MTSCommandProtocol::call(const std::uint8_t* encoded, std::size_t length, MTSBuffer& reply) {
    // lock_ is also held by delCredSet and delCredClear, so the credential cannot change during a
    // call.
    ZResourceLock_6_0 guard(lock_);
    MTSBuffer request(adminBufferId(), 0, nullptr);
    // The request buffer is set over the caller's bytes without a copy.
    request.setBufferNoCopy(encoded, length);
    return delCredSet_ ? transport_->callAsCred(delCred_, request, reply) : transport_->call(request, reply);
}

// The client side of the secure transport: one mutually authenticated TLS connection to the
// management server, a bind that authenticates a user on it, and request/reply calls.
//
// Every operation returns a status (0 on success). A server that cannot be reached, refuses the
// TLS handshake, answers nothing within the read time-out or closes the connection gives a status,
// never a hang. Calls are not thread-safe: the command protocol serialises them.
#pragma once

#include "runtime/mts/buffer.h"

#include <oxadmin/zutil.h>

#include <cstdint>
#include <memory>
#include <string>

class MTSClient;
class MTSEnvironment;
#include <oxadmin/azn.h>

// Supplies the identity at bind time.
class MTSAuthnInfo {
public:
    virtual ~MTSAuthnInfo() = default;
    virtual std::uint32_t getAuthnInfo(const MTSClient& client, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                                       ZUTF8String_6_0& domain) = 0;
};

// Authentication method numbers of the bind frame.
constexpr int MTS_AUTHN_PASSWORD = 2;
// A client known by its certificate alone: no user id or password.
constexpr int MTS_AUTHN_CERTIFICATE = 4;

// The identity of a certificate bind: the domain only.
class MTSCertificateAuthn : public MTSAuthnInfo {
public:
    explicit MTSCertificateAuthn(std::string domain) : domain_(std::move(domain)) {}
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override;

private:
    std::string domain_;
};

class MTSClient {
public:
    // Takes what it needs from env (key database, time-outs); server and port as given.
    MTSClient(MTSEnvironment& env, int authnMethodType, MTSAuthnInfo* info, int flag, const char* server,
              std::uint32_t port, int replicaUsage, int flag2);
    MTSClient(const MTSClient&) = delete;
    MTSClient& operator=(const MTSClient&) = delete;
    virtual ~MTSClient();

    // Connects (TLS, both sides authenticated, the server's name checked against the configured
    // host) when not connected, and binds with the identity the authentication information gives.
    virtual std::uint32_t bindToServer();
    // Ends the bind and the connection; 0 when there was none (or it failed on the way: either way
    // none is left).
    virtual std::uint32_t unbind();
    // One request and its reply; kNotBound when not connected. A transport failure closes the
    // connection, so the next bindToServer connects again.
    virtual std::uint32_t call(const MTSBuffer& request, MTSBuffer& reply);
    // The same, carried out as the principal of a delegated credential.
    virtual std::uint32_t callAsCred(const azn_buffer_desc* credential, const MTSBuffer& request, MTSBuffer& reply);

    virtual std::uint32_t setAuthnMethodType(int type);
    virtual std::uint32_t setAuthnInfo(MTSAuthnInfo* info);
    const char* getServer() const;
    std::uint32_t getServerPort() const;
    // Why the last connection failed, when the transport knows more than its status (which side
    // refused a TLS handshake, and why); empty otherwise.
    const std::string& lastFailure() const;
    // The SHA-256 of the server's certificate on the last connection made (lower-case hex);
    // empty before one.
    const std::string& serverFingerprint() const;

    struct Impl;

protected:
    // For test doubles that replace the network operations.
    MTSClient();

private:
    std::unique_ptr<Impl> impl_;
};

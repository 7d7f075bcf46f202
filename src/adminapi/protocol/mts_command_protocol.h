// The remote command protocol: logs in to the management server over the secure transport and
// carries each encoded command there, one at a time, optionally as a delegated credential.
#pragma once

#include "adminapi/protocol/command_protocol.h"
#include "runtime/mts/client.h"
#include "runtime/zutil/lock.h"
#include "wire/bind_names.h"

#include <oxadmin/azn.h>

class MTSCommandProtocol;
class MTSEnvironment;

// Gives the transport the protocol's identity when it binds.
class adminAuthnInfo2 : public MTSAuthnInfo {
public:
    explicit adminAuthnInfo2(MTSCommandProtocol* owner) : owner_(owner) {}
    std::uint32_t getAuthnInfo(const MTSClient& client, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override;

    // Presented as the domain when the protocol has none.
    static constexpr const char* kNoDomain = oxwire::kNoDomain;

private:
    MTSCommandProtocol* owner_;
};

class MTSCommandProtocol : public commandProtocol {
public:
    // Makes and owns its transport, for the environment's server and port.
    explicit MTSCommandProtocol(MTSEnvironment& env);
    // Uses the caller's transport, which it neither reconfigures nor deletes.
    explicit MTSCommandProtocol(MTSClient* client);
    ~MTSCommandProtocol() override;

    std::uint32_t adminLogin() override;
    std::uint32_t adminLogin2(ZUTF8String_6_0 userid, ZUTF8String_6_0 password, ZUTF8String_6_0 domain) override;
    std::uint32_t adminLogout() override;
    int isAuthenticated() override { return authenticated_; }
    std::uint32_t setAuthenticated(int value) override;
    std::uint32_t delCredSet(const unsigned char* value, unsigned long length) override;
    std::uint32_t delCredClear() override;
    int isDelCredSet() override { return delCredSet_ ? 1 : 0; }
    const char* getServer() override;
    std::uint32_t getServerPort() override;
    // The transport's reason for a failed connection (MTSClient::lastFailure).
    std::string connectionFailure() const;
    OXCmdResponse* dispatchCommand(NamesCmd* cmd) override;
    int canDispatchCommand(unsigned short code) const override;

protected:
    bool carriesEncoded() const override { return true; }
    std::uint32_t carryEncoded(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override;

private:
    // One call on the transport, as the session's principal or the delegated credential.
    std::uint32_t call(const std::uint8_t* request, std::size_t length, MTSBuffer& reply);

    int authenticated_ = 0;
    MTSClient* transport_;
    adminAuthnInfo2 authnInfo_{this};
    int ownsTransport_;
    ZLock_6_0 lock_;
    bool delCredSet_ = false;
    azn_buffer_desc* delCred_ = nullptr;
};

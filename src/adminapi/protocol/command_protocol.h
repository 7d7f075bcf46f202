// The object behind every context that carries its commands: one method per server command and
// the single road sendCommand. MTSCommandProtocol (remote) and the local protocol derive from it;
// what a protocol does not provide answers 0x14C521AD.
#pragma once

#include <oxadmin/zutil.h>

#include <cstdint>

class NamesCmd;
class NamesResponse;
class OXCmdResponse;
class RVObject;

class commandProtocol {
public:
    commandProtocol() = default;
    commandProtocol(const commandProtocol&) = delete;
    commandProtocol& operator=(const commandProtocol&) = delete;
    virtual ~commandProtocol();

    virtual std::uint32_t adminLogin();
    virtual std::uint32_t adminLogin2(ZUTF8String_6_0 userid, ZUTF8String_6_0 password, ZUTF8String_6_0 domain);
    virtual std::uint32_t adminLogout();
    virtual int isAuthenticated();
    virtual std::uint32_t setAuthenticated(int value);
    virtual std::uint32_t delCredSet(const unsigned char* value, unsigned long length);
    virtual std::uint32_t delCredClear();
    virtual int isDelCredSet();
    virtual const char* getServer();
    virtual std::uint32_t getServerPort();
    // Carries one command to wherever this protocol runs it; the caller owns the reply.
    virtual OXCmdResponse* dispatchCommand(NamesCmd* cmd) = 0;
    virtual int canDispatchCommand(unsigned short code) const;
    // Encodes cmd into a malloc'd buffer the caller frees; 0 or the encoder's status.
    virtual std::uint32_t marshall(NamesCmd* cmd, int& length, unsigned char*& buffer);
    // Decodes a reply; an empty one is an error reply (0x10652064).
    virtual OXCmdResponse* unmarshall(int length, const unsigned char* buffer);

    // The one road of every command: traces it, asks whether it may be dispatched, dispatches it,
    // traces the reply. Never NULL; the caller deletes the reply.
    OXCmdResponse* sendCommand(NamesCmd* cmd);
    static OXCmdResponse* errorResponse(std::uint32_t status);

    // Appends 0x14C011CE and the plug-in status to reply when the server reported a non-zero
    // "<service><azn_admin_svc_pluginstatus>" integer.
    static void checkAZNAdminSvcStatus(const char* service, NamesResponse& reply);

    // Command 13400: the server's configuration flags into conf (when ok), the reply into rsp.
    void adminShowConf(RVObject& conf, OXCmdResponse& rsp);

    // The login identity, taken byte for byte. The password is wiped from memory when replaced.
    void setIDPasswordDomain(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& password,
                             const ZUTF8String_6_0& domain);
    const ZUTF8String_6_0& getUserID() const { return userid_; }
    const ZUTF8String_6_0& getDomainName() const { return domain_; }
    const ZUTF8String_6_0& getPassword() const { return password_; }

protected:
    // Sends cmd and copies the reply's payload into payload (when ok) and the reply into rsp.
    void exchange(NamesCmd& cmd, RVObject* payload, OXCmdResponse& rsp);

private:
    ZUTF8String_6_0 domain_;
    ZUTF8String_6_0 userid_;
    ZUTF8String_6_0 password_;
};

// Wipes a text's bytes in place (secrets only).
void oxWipe(ZUTF8String_6_0& secret);

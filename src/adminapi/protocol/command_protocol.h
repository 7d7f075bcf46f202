// The object behind every context that carries its commands: one method per server command and
// the single road sendCommand. Remote and local protocols derive from it.
#pragma once

#include <oxadmin/zutil.h>

class commandProtocol {
public:
    commandProtocol() = default;
    commandProtocol(const commandProtocol&) = delete;
    commandProtocol& operator=(const commandProtocol&) = delete;
    virtual ~commandProtocol();

    // The login identity, taken byte for byte.
    void setIDPasswordDomain(const char* userid, const char* password, const char* domain);
    const ZUTF8String_6_0& getUserID() const { return userid_; }
    const ZUTF8String_6_0& getDomainName() const { return domain_; }

protected:
    const ZUTF8String_6_0& getPassword() const { return password_; }

private:
    ZUTF8String_6_0 userid_;
    ZUTF8String_6_0 password_;
    ZUTF8String_6_0 domain_;
};

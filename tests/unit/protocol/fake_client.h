// A transport for protocol tests: it records what the protocol asks of it and answers from a
// script.
#pragma once

#include "runtime/mts/client.h"

#include <oxadmin/zutil.h>

#include <cstdint>
#include <string>
#include <vector>

// Stands in for MTSClient. Each override records its arguments in a public field and returns a
// status field the test sets, so a test scripts outcomes by assigning fields before it calls the
// protocol.
class FakeClient : public MTSClient {
public:
    std::uint32_t bindToServer() override {
        ++binds;
        // Like a real bind, this asks the installed authentication info for the user, password and
        // domain.
        if (info) info->getAuthnInfo(*this, user, password, domain);
        return bindStatus;
    }
    std::uint32_t unbind() override { return unbindStatus; }
    std::uint32_t call(const MTSBuffer& request, MTSBuffer& reply) override {
        sent.assign(request.getBuffer(), request.getBuffer() + request.getLength());
        // Cleared on every call, so a plain call after a credentialed one shows no credential.
        // callAsCred sets it again after call returns.
        lastCred.clear();
        // The scripted reply is handed back even when callStatus reports a failure.
        reply.setBuffer(replyBytes);
        return callStatus;
    }
    std::uint32_t callAsCred(const azn_buffer_desc* cred, const MTSBuffer& request, MTSBuffer& reply) override {
        std::uint32_t s = call(request, reply);
        lastCred.assign(static_cast<const char*>(cred->value), cred->length);
        return s;
    }
    std::uint32_t setAuthnMethodType(int type) override {
        method = type;
        return 0;
    }
    std::uint32_t setAuthnInfo(MTSAuthnInfo* i) override {
        info = i;
        return 0;
    }

    MTSAuthnInfo* info = nullptr;
    // A method of -1 means setAuthnMethodType was never called.
    int method = -1, binds = 0;
    std::uint32_t bindStatus = 0, unbindStatus = 0, callStatus = 0;
    ZUTF8String_6_0 user, password, domain;
    std::vector<std::uint8_t> sent, replyBytes;
    std::string lastCred;
};

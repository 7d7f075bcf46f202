// A command protocol that answers every command from a canned reply, for frame tests.
#pragma once

#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"

#include <functional>

class StubProtocol : public commandProtocol {
public:
    StubProtocol(const char* user = "sec_master", const char* domain = "Default") {
        setIDPasswordDomain(user, "pw", domain);
    }
    // Called for each dispatched command; returns the reply to hand back.
    std::function<OXCmdResponse*(NamesCmd&)> answer = [](NamesCmd&) { return new NamesResponse; };
    int dispatched = 0;

    OXCmdResponse* dispatchCommand(NamesCmd* cmd) override {
        ++dispatched;
        return answer(*cmd);
    }
};

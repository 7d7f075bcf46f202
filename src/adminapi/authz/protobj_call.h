// What the object-space, protected-object and access operations share beyond the frame: the
// operation that is one command and nothing else.
#pragma once

#include "adminapi/frame/call_io.h"

#include <initializer_list>

// The frame's checks, then send(reply) (one command method), then "API EXIT: <name>()\n" and the
// reply handed to the caller.
template <class Send>
oxadmin_boolean oxSendOne(OxApiCall& call, std::initializer_list<bool> checks, Send send) {
    if (!call.start(checks)) return OXADMIN_FALSE;
    OXCmdResponse reply;
    send(reply);
    return call.finishTraced(reply);
}

// Releases a caller-style string array (each string, then the array); NULL is ignored.
void oxFreeArray(unsigned int count, char** array);

// What the POP operations share beyond the frame: the argument checks of the functions that
// trace their own texts for them, reading a POP, and the read-modify-write every setter is
// (popShow, change the record, popModify with the whole record, revision included, as read).
#pragma once

#include "adminapi/authz/record_rewrite.h"
#include "adminapi/frame/api_call.h"
#include "runtime/names/rvobject.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace oxpop {

// The frame's checks for operations with their own EXIT lines: rspLine (a whole line; NULL for
// the frame's usual one) when there is no response, argsLine when a check fails.
bool start(OxApiCall& call, const oxadmin_response* rsp, const char* rspLine, std::initializer_list<bool> checks,
           const char* argsLine);

// Sends popShow for the POP named scope (as sent) into record. On failure, when traceFailure,
// writes "<name>() popShow failed for pop: <popid> ". true when the reply is ok.
bool show(const OxApiCall& call, const ZUTF8String_6_0& scope, RVObject& record, OXCmdResponse& reply,
          bool traceFailure);

using Edit = OxEdit;
using Editor = std::function<Edit(RVObject& record, const char* scope)>;

// The read-modify-write of one POP (record_rewrite.h). A failed read hands its response back and
// writes nothing.
oxadmin_boolean rewrite(const OxApiCall& call, const char* popid, bool traceShowFailure, const Editor& edit);

// The read-modify-write of the setters that replace single attributes: each (name, value) pair.
template <class... Values>
oxadmin_boolean setValues(const OxApiCall& call, const char* popid, const Values&... pairs) {
    return rewrite(call, popid, false, [&](RVObject& record, const char* scope) {
        (oxReplace(record, scope, pairs.first, pairs.second), ...);
        return Edit::Write;
    });
}

}  // namespace oxpop

#include "adminapi/authz/pop_call.h"

#include "adminapi/directory/directory_call.h"

namespace oxpop {

bool start(OxApiCall& call, const oxadmin_response* rsp, const char* rspLine, std::initializer_list<bool> checks,
           const char* argsLine) {
    if (!rsp && rspLine) {
        OX_TRACE_CALL(call, "%s", rspLine);
        return false;
    }
    for (bool ok : checks)
        if (!ok) {
            if (!call.responseGiven()) return false;
            OX_TRACE_CALL(call, "%s", argsLine);
            call.fail();
            return false;
        }
    return call.start({});
}

bool show(const OxApiCall& call, const ZUTF8String_6_0& scope, RVObject& record, OXCmdResponse& reply,
          bool traceFailure) {
    call.ctx().protocol->popShow(scope, record, reply);
    if (reply.isOk()) return true;
    if (traceFailure)
        OX_TRACE_CALL(call, "API EXIT: %s() popShow failed for pop: %s \n", call.name(), scope.getChars());
    return false;
}

oxadmin_boolean rewrite(const OxApiCall& call, const char* popid, bool traceShowFailure, const Editor& edit) {
    const ZUTF8String_6_0 scope = call.in(popid);
    RVObject record;
    OXCmdResponse read;
    if (!show(call, scope, record, read, traceShowFailure)) return call.finish(read);
    switch (edit(record, scope.getChars())) {
        case Edit::Keep: return call.finish(read);
        case Edit::Refuse: return call.fail();
        case Edit::Write: break;
    }
    OXCmdResponse written;
    call.ctx().protocol->popModify(scope, record, written);
    return oxFinish(call, written);
}

namespace {
void clear(RVObject& record, const char* scope, const char* name) {
    while (record.deleteName(name, 0, scope)) {
    }
}
}  // namespace

void replace(RVObject& record, const char* scope, const char* name, const ZUTF8String_6_0& value) {
    clear(record, scope, name);
    record.addStringValue(name, value, scope);
}

void replace(RVObject& record, const char* scope, const char* name, std::uint32_t value) {
    clear(record, scope, name);
    record.addIntegerValue(name, value, scope);
}

void replace(RVObject& record, const char* scope, const char* name, bool value) {
    clear(record, scope, name);
    record.addBooleanValue(name, value, scope);
}

}  // namespace oxpop

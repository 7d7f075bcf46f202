/*
 * Implements the shared POP helpers. start does the argument checks for operations that write
 * their own trace texts, and show reads one POP record. rewrite runs the popShow/popModify
 * read-modify-write through oxRewrite, tracing a failed read the same way show does.
 */
#include "adminapi/authz/pop_call.h"

#include "adminapi/frame/call_io.h"

namespace oxpop {

bool start(OxApiCall& call, const oxadmin_response* rsp, const char* rspLine, std::initializer_list<bool> checks,
           const char* argsLine) {
    // With no response and a custom line, only that line is traced and the call is not failed;
    // with rspLine NULL the response check is left to call.start.
    if (!rsp && rspLine) {
        OX_TRACE_CALL(call, "%s", rspLine);
        return false;
    }
    for (bool ok : checks)
        if (!ok) {
            // With no response given, a failed check returns false silently, with neither argsLine
            // nor fail().
            if (!call.responseGiven()) return false;
            OX_TRACE_CALL(call, "%s", argsLine);
            call.fail();
            return false;
        }
    // All checks are already done here, so call.start gets an empty list.
    return call.start({});
}

namespace {
void traceReadFailure(const OxApiCall& call, const ZUTF8String_6_0& scope) {
    OX_TRACE_CALL(call, "API EXIT: %s() popShow failed for pop: %s \n", call.name(), scope.getChars());
}
}  // namespace

bool show(const OxApiCall& call, const ZUTF8String_6_0& scope, RVObject& record, OXCmdResponse& reply,
          bool traceFailure) {
    call.ctx().protocol->popShow(scope, record, reply);
    if (reply.isOk()) return true;
    if (traceFailure) traceReadFailure(call, scope);
    return false;
}

oxadmin_boolean rewrite(const OxApiCall& call, const char* popid, bool traceShowFailure, const Editor& edit) {
    return oxRewrite(call, popid, &commandProtocol::popShow, &commandProtocol::popModify, edit,
                     [&](const ZUTF8String_6_0& scope) {
                         if (traceShowFailure) traceReadFailure(call, scope);
                     });
}

}  // namespace oxpop

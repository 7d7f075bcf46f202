// Fetching one protected object into a caller-owned handle (trace sub-component 5). get3 and get2
// differ only in the command (its current and its earlier form); get is get2 without attribute
// lists.
#include "adminapi/authz/protobj_call.h"
#include "adminapi/authz/protobj_handle.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

namespace {

using ShowMethod = void (commandProtocol::*)(const ZUTF8String_6_0&, const azn_attrlist_h_t*, RVObject&,
                                             azn_attrlist_h_t*, ZArrayList_6_0&, OXCmdResponse&);

// Shared body of get3 and get2: show picks the command, and noHandle is the text traced when the
// reply is good but no handle can be made from it.
oxadmin_boolean fetch(OxApiCall& call, ShowMethod show, const char* objid, azn_attrlist_h_t* indata,
                      oxadmin_protobj* obj, azn_attrlist_h_t* outdata, unsigned int* resultcount, char*** results,
                      const char* noHandle) {
    OX_TRACE_CALL(call, "API ENTRY: %s() -- ctx = %s; objid = %s\n", call.name(), call.ctxDump(), oxS(objid));
    // Three outs are checked, and all are cleared right after, so any later failure leaves the
    // caller with NULL and 0.
    if (!call.start({call.hasContext(), objid != nullptr, obj != nullptr, resultcount != nullptr, results != nullptr}))
        return OXADMIN_FALSE;
    *obj = nullptr;
    *resultcount = 0;
    *results = nullptr;
    soxadmin_context& ctx = call.ctx();
    const ZUTF8String_6_0 scope = call.in(objid);
    RVObject record;
    ZArrayList_6_0 strings;
    OXCmdResponse reply;
    (ctx.protocol->*show)(scope, indata, record, outdata, strings, reply);
    // The strings are converted before the reply is tested, so even a failed reply's list reaches
    // the caller; if conversion fails, the count is reset to 0.
    if (!convertListToArray(oxCodesetOf(&ctx), strings, resultcount, results)) {
        *resultcount = 0;
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    // The handle is built only for a good reply; otherwise *obj stays NULL and finish reports the
    // failure.
    if (reply.isOk()) {
        *obj = oxMakeHandle<oxadmin_protobj_s>(oxadmin_protobj_s::kClass, record, scope, ctx);
        if (!*obj) {
            // When the handle cannot be built, the strings just converted are freed and the outs
            // cleared, so the caller is left owning nothing.
            oxFreeArray(*resultcount, *results);
            *resultcount = 0;
            *results = nullptr;
            call.traceFailure(noHandle);
            return OXADMIN_FALSE;
        }
    }
    OX_TRACE_CALL(call, "API EXIT: %s() return values are obj = %s; resultcount = %i; results = %s\n", call.name(),
                  oxHandleId(*obj), *resultcount, oxListDump(*results, *resultcount).c_str());
    return call.finish(reply);
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_protobj_get3(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                 oxadmin_protobj* obj, azn_attrlist_h_t* outdata,
                                                 unsigned int* resultcount, char*** results, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_get3", ctx, rsp);
    return fetch(call, &commandProtocol::objectShow, objid, indata, obj, outdata, resultcount, results,
                 "mem error, *obj is NULL");
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_get2(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                 oxadmin_protobj* obj, azn_attrlist_h_t* outdata,
                                                 unsigned int* resultcount, char*** results, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_get2", ctx, rsp);
    // get2 uses objectShowV417 where get3 uses objectShow; otherwise only the failure text
    // differs.
    return fetch(call, &commandProtocol::objectShowV417, objid, indata, obj, outdata, resultcount, results,
                 "*obj is NULL");
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_get(oxadmin_context ctx, const char* objid, oxadmin_protobj* obj,
                                                oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_get() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    unsigned int resultcount = 0;
    char** results = nullptr;
    // The EXIT line is written before get2 runs, so it comes before any trace lines that get2
    // writes.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_get() return calls oxadmin_protobj_get2()\n ");
    // get2 is given NULL attribute lists and local result holders, and the results are freed right
    // after, so the caller gets back only the handle.
    const oxadmin_boolean rc = oxadmin_protobj_get2(ctx, objid, nullptr, obj, nullptr, &resultcount, &results, rsp);
    oxFreeArray(resultcount, results);
    return rc;
}

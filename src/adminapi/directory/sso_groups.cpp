// The resource group operations of single sign-on (trace sub-component 9) and the resource group
// handle's accessors.
#include "adminapi/directory/sso_handles.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {

using Text = oxadmin_ssogroup_s::Text;
using MemberMethod = void (commandProtocol::*)(const ZUTF8String_6_0&, const ZUTF8String_6_0&, OXCmdResponse&);

// Adds or removes one web resource; the two operations differ only in their name and command.
oxadmin_boolean changeMember(const char* name, MemberMethod method, oxadmin_context ctx, const char* ssogroupid,
                             const char* ssoid, oxadmin_response* rsp) {
    // method picks the command; both commands take the group id first and then the web resource
    // id.
    OxApiCall call(OxFamily::SsoGroup, name, ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: %s() -- ctx = %s; ssogroupid = %s; ssoid = %s\n", name, call.ctxDump(),
                  oxS(ssogroupid), oxS(ssoid));
    // Both ids are required, for adding and for removing alike.
    if (!call.start({call.hasContext(), ssogroupid != nullptr, ssoid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    (ctx->protocol->*method)(call.in(ssogroupid), call.in(ssoid), reply);
    return call.finishTraced(reply);
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_create(oxadmin_context ctx, const char* ssogroupid,
                                                    const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssogroup_create() -- ctx = %s; ssogroupid = %s; description = %s\n",
                  call.ctxDump(), oxS(ssogroupid), oxS(description));
    // A description must be passed, even though only the id names the group.
    if (!call.start({call.hasContext(), ssogroupid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->resourceGroupCreate(call.in(ssogroupid), call.in(description), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_delete(oxadmin_context ctx, const char* ssogroupid,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssogroup_delete() -- ctx = %s; ssogroupid = %s\n", call.ctxDump(),
                  oxS(ssogroupid));
    if (!call.start({call.hasContext(), ssogroupid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->resourceGroupDelete(call.in(ssogroupid), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_addres(oxadmin_context ctx, const char* ssogroupid, const char* ssoid,
                                                    oxadmin_response* rsp) {
    // The add command is passed as a member pointer; checks and tracing are shared with removeres.
    return changeMember("oxadmin_ssogroup_addres", &commandProtocol::resourceGroupModifyAddRes, ctx, ssogroupid,
                        ssoid, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_removeres(oxadmin_context ctx, const char* ssogroupid,
                                                       const char* ssoid, oxadmin_response* rsp) {
    // Differs from addres only in the command passed to changeMember.
    return changeMember("oxadmin_ssogroup_removeres", &commandProtocol::resourceGroupModifyRemoveRes, ctx,
                        ssogroupid, ssoid, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_get(oxadmin_context ctx, const char* ssogroupid,
                                                 oxadmin_ssogroup* ssogroup, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssogroup_get() -- ctx = %s; ssogroupid = %s\n", call.ctxDump(),
                  oxS(ssogroupid));
    if (!call.start({call.hasContext(), ssogroupid != nullptr, ssogroup != nullptr})) return OXADMIN_FALSE;
    *ssogroup = nullptr;
    OXCmdResponse reply;
    // oxFetch is given the show command, the group id and the message to trace if no handle
    // results; a false return ends the call without going through finish.
    if (!oxFetch(call, &commandProtocol::resourceGroupShow, ssogroupid, ssogroup, "*ssogroup is NULL", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssogroup_get() returns ssogroup = %i\n", oxTraceAddress(*ssogroup));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_list(oxadmin_context ctx, unsigned int* count, char*** ssogroupids,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssogroup_list() -- ctx = %s\n", call.ctxDump());
    if (!call.start({call.hasContext(), count != nullptr, ssogroupids != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // bind_front binds ctx->protocol as the object for resourceGroupList, so oxFetchList can call
    // the command with its remaining arguments only.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::resourceGroupList, ctx->protocol), count, ssogroupids,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssogroup_list() returns count = %i; ssogroupids = %s\n", *count,
                  oxListDump(*ssogroupids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API const char* oxadmin_ssogroup_getid(oxadmin_ssogroup ssogroup) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssogroup_getid() returns the value = %s\n", oxHandleId(ssogroup));
    return ssogroup ? ssogroup->text(Text::Id) : nullptr;
}

OXADMIN_API const char* oxadmin_ssogroup_getdescription(oxadmin_ssogroup ssogroup) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_getdescription", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssogroup_getdescription() -- ssogroupid = %s\n",
                  oxHandleId(ssogroup));
    return ssogroup ? ssogroup->text(Text::Description) : nullptr;
}

// There is no context or response here, so the arguments are checked by hand instead of by
// call.start, and success is reported by the return value alone.
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_getresources(oxadmin_ssogroup ssogroup, unsigned int* count,
                                                          char*** ssoids) {
    OxApiCall call(OxFamily::SsoGroup, "oxadmin_ssogroup_getresources", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssogroup_getresources() ssogroupid = %s;", oxHandleId(ssogroup));
    // The first null argument decides the message: a valid group with a null count traces "count
    // is NULL", whatever ssoids holds.
    const char* missing = !ssogroup ? "ssogroup is NULL"
                          : !count  ? "count is NULL"
                          : !ssoids ? "ssoids is NULL"
                                    : nullptr;
    if (missing) {
        call.traceFailure(missing);
        return OXADMIN_FALSE;
    }
    *count = 0;
    *ssoids = nullptr;
    // The members in the code set the group was read in, whatever the context's is now.
    if (!convertSelectedNamesToArray(ssogroup->codeset.getChars(), ssogroup->object, oxattr::kResourceId, count,
                                     ssoids)) {
        *count = 0;
        // count is reset again because the failed conversion may already have written it.
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssogroup_getresources() returns count = %i; ssoids = %s and OXADMIN_TRUE \n",
                  *count, oxListDump(*ssoids, *count).c_str());
    // No command is sent; the members come from the record held in the handle, so success needs no
    // reply.
    return OXADMIN_TRUE;
}

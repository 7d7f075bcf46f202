// The object-space operations (trace sub-component 6): an object space is the root of a subtree
// of protected objects, created with a type and a description.
#include "adminapi/authz/protobj_call.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

// oxSendOne takes the argument checks and a lambda that sends the command into the reply it
// supplies; type is passed on with no range check here.
OXADMIN_API oxadmin_boolean oxadmin_objectspace_create(oxadmin_context ctx, const char* objspaceid, unsigned int type,
                                                       const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ObjSpace, "oxadmin_objectspace_create", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_objectspace_create() -- ctx = %s; objspaceid = %s; type = %i; description = %s\n",
                  call.ctxDump(), oxS(objspaceid), type, oxS(description));
    // The checks require the context, objspaceid and description. The lambda captures by reference
    // and runs inside oxSendOne while call and the arguments are still alive.
    return oxSendOne(call, {call.hasContext(), objspaceid != nullptr, description != nullptr}, [&](OXCmdResponse& r) {
        ctx->protocol->objSpaceCreate(call.in(objspaceid), type, call.in(description), r);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_objectspace_delete(oxadmin_context ctx, const char* objspaceid,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ObjSpace, "oxadmin_objectspace_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_objectspace_delete() -- ctx = %s; objspaceid = %s\n", call.ctxDump(),
                  oxS(objspaceid));
    // Delete checks only the context and the id before sending objSpaceDelete.
    return oxSendOne(call, {call.hasContext(), objspaceid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objSpaceDelete(call.in(objspaceid), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_objectspace_list(oxadmin_context ctx, unsigned int* count, char*** objspaces,
                                                     oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ObjSpace, "oxadmin_objectspace_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_objectspace_list() -- ctx = %s\n", call.ctxDump());
    // count and objspaces must both be non-NULL; the names come back as a char** array through
    // oxFetchList.
    if (!call.start({call.hasContext(), count != nullptr, objspaces != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // objSpaceList is bound to this context's protocol so oxFetchList can call it with only the
    // reply.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::objSpaceList, ctx->protocol), count, objspaces,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // The exit trace reads the outputs, which is only reached after oxFetchList reported success.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_objectspace_list() return values are count = %i; objspace_list = %s\n",
                  *count, oxListDump(*objspaces, *count).c_str());
    return call.finish(reply);
}

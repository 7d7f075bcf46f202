// The action and action-group operations (trace sub-component 11). Each pair of create, delete and
// list functions is a thin entry into one internal operation that takes the group name (NULL or
// empty: the primary group) and does all the checking.
#include "adminapi/authz/action_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {

// A group name counts as given only when it is non-NULL and non-empty, so both NULL and "" select
// the primary-group protocol calls.
bool named(const char* groupname) { return groupname && *groupname; }

// Both create entries share this code: it checks the arguments, sends a single create command
// either to the named group or to the primary one, and hands the server reply to the frame.
oxadmin_boolean createInternal(oxadmin_context ctx, const char* actionid, const char* description, const char* type,
                               const char* groupname, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_create_internal", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_action_create_internal() -- ctx = %s; actionid = %s; description = %s; type = "
                  "%s; groupname = %s\n",
                  call.ctxDump(), oxS(actionid), oxS(description), oxS(type), oxS(groupname));
    // call.start gets one bool per required argument, and a false entry fails the call before any
    // server traffic; groupname is not among them, so it may be NULL.
    if (!call.start({call.hasContext(), actionid != nullptr, description != nullptr, type != nullptr}))
        return OXADMIN_FALSE;
    // The action name is the server's to judge: it goes as the caller gave it.
    const ZUTF8String_6_0 id(actionid);
    OXCmdResponse reply;
    // Only one of the two protocol calls is made. Description, type and group name pass through
    // call.in, unlike the id.
    if (named(groupname))
        ctx->protocol->actionCreateGroup(id, call.in(description), call.in(type), call.in(groupname), reply);
    else
        ctx->protocol->actionCreate(id, call.in(description), call.in(type), reply);
    return call.finishTraced(reply);
}

// Deletion follows the same pattern as createInternal: only the context and actionid are required,
// and a NULL or empty groupname deletes from the primary group.
oxadmin_boolean deleteInternal(oxadmin_context ctx, const char* actionid, const char* groupname,
                               oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_delete_internal", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_delete_internal() -- ctx = %s; actionid = %s; groupname = %s\n",
                  call.ctxDump(), oxS(actionid), oxS(groupname));
    if (!call.start({call.hasContext(), actionid != nullptr})) return OXADMIN_FALSE;
    const ZUTF8String_6_0 id(actionid);
    OXCmdResponse reply;
    if (named(groupname))
        ctx->protocol->actionDeleteGroup(id, call.in(groupname), reply);
    else
        ctx->protocol->actionDelete(id, reply);
    return call.finishTraced(reply);
}

// Releases the first made handles and the array (a list that could not be completed).
void release(oxadmin_action* actions, std::size_t made) {
    // Only slots [0, made) were ever assigned, so only those are freed before the array; a failure
    // at i = 2 frees out[0], out[1] and then out.
    for (std::size_t i = 0; i < made; ++i) oxadmin_free(actions[i]);
    oxadmin_free(actions);
}

// Builds a new array of action handles for one group. Unlike create and delete, it always sends
// actionListGroup and passes groupname through call.in even when it is NULL.
oxadmin_boolean listInternal(oxadmin_context ctx, const char* groupname, unsigned int* count,
                             oxadmin_action** actions, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_list_internal", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_list_internal() -- ctx = %s; groupname = %s\n", call.ctxDump(),
                  oxS(groupname));
    // count and actions must be non-NULL, but groupname may be NULL; the outputs are zeroed at
    // once so that every early return leaves 0 and NULL.
    if (!call.start({call.hasContext(), count != nullptr, actions != nullptr})) return OXADMIN_FALSE;
    *count = 0;
    *actions = nullptr;
    RVObject group;
    OXCmdResponse reply;
    ctx->protocol->actionListGroup(call.in(groupname), group, reply);  // an empty name asks for "primary"
    // The number of actions is the count of kActionId values in the group record; a failed reply
    // counts as zero, so nothing is allocated and finish reports the reply.
    const std::size_t n = reply.isOk() ? group.length(oxattr::kActionId) : 0;
    // An empty group gets no array, leaving *count 0 and *actions NULL, and the result is what
    // finish makes of the reply.
    if (n == 0) return call.finish(reply);
    // The array has one handle-pointer slot per action, e.g. 3 actions take 3 *
    // sizeof(oxadmin_action) bytes, in the plain memory class; release() frees it with
    // oxadmin_free.
    auto* out = static_cast<oxadmin_action*>(soxadmin_memory::new2(n * sizeof(oxadmin_action), OX_CLASS_PLAIN));
    if (!out) {
        call.traceFailure("*actions is NULL");
        return OXADMIN_FALSE;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Each handle gets the whole group record plus the i-th action id as its scope; its
        // constructor reads description and type for that id and converts them with the context.
        out[i] = oxMakeHandle<oxadmin_action_s>(oxadmin_action_s::kClass, group,
                                                 group.getStringValue(oxattr::kActionId, i), *ctx);
        // If any handle can't be made, the ones already made and the array are released, so the
        // caller never receives a partial list.
        if (!out[i]) {
            release(out, i);
            call.traceFailure("(*actions)[i] is NULL");
            return OXADMIN_FALSE;
        }
    }
    *count = static_cast<unsigned int>(n);
    *actions = out;
    return call.finish(reply);
}

}  // namespace

// Each public entry opens its own frame and trace line, checks nothing itself and delegates; the
// internal function opens a second frame and does all the checks.
OXADMIN_API oxadmin_boolean oxadmin_action_create(oxadmin_context ctx, const char* actionid,
                                                  const char* description, const char* type, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_create() -- ctx = %s; actionid = %s; description = %s; type = %s, ",
                  call.ctxDump(), oxS(actionid), oxS(description), oxS(type));
    // A nullptr group name makes createInternal send the primary-group create.
    return createInternal(ctx, actionid, description, type, nullptr, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_create_in_group(oxadmin_context ctx, const char* actionid,
                                                           const char* description, const char* type,
                                                           const char* groupname, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_create_in_group", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_action_create_in_group() -- ctx = %s; actionid = %s; description = %s; type = "
                  "%s; groupname = %s, ",
                  call.ctxDump(), oxS(actionid), oxS(description), oxS(type), oxS(groupname));
    // An empty groupname behaves exactly like oxadmin_action_create, because named() treats ""
    // like NULL.
    return createInternal(ctx, actionid, description, type, groupname, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_delete(oxadmin_context ctx, const char* actionid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_delete", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_action_delete() -- ctx = %s; actionid = %s, and calls/returns "
                  "oxadmin_action_delete_internal()\n",
                  call.ctxDump(), oxS(actionid));
    return deleteInternal(ctx, actionid, nullptr, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_delete_from_group(oxadmin_context ctx, const char* actionid,
                                                             const char* groupname, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_delete_from_group", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_delete_from_group() -- ctx = %s; actionid = %s; groupname = %s, ",
                  call.ctxDump(), oxS(actionid), oxS(groupname));
    // An empty groupname behaves exactly like oxadmin_action_delete.
    return deleteInternal(ctx, actionid, groupname, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_list(oxadmin_context ctx, unsigned int* count, oxadmin_action** actions,
                                                oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_list", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_action_list() -- ctx = %s, and calls/returns oxadmin_action_list_internal()\n",
                  call.ctxDump());
    // nullptr is passed as the group name; listInternal still sends actionListGroup rather than a
    // separate primary-group call.
    return listInternal(ctx, nullptr, count, actions, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_list_in_group(oxadmin_context ctx, const char* groupname,
                                                         unsigned int* count, oxadmin_action** actions,
                                                         oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_list_in_group", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY/EXIT: oxadmin_action_list_in_group() -- ctx = %s; groupname = %s, and calls/returns "
                  "oxadmin_action_list_internal()\n",
                  call.ctxDump(), oxS(groupname));
    // An empty groupname lists the primary group, the same as oxadmin_action_list.
    return listInternal(ctx, groupname, count, actions, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_action_group_create(oxadmin_context ctx, const char* groupname,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_group_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_group_create() -- ctx = %s; groupname = %s\n", call.ctxDump(),
                  oxS(groupname));
    // Unlike the action calls, groupname is required here, so there is no primary-group default.
    if (!call.start({call.hasContext(), groupname != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->actionGroupCreate(call.in(groupname), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_action_group_delete(oxadmin_context ctx, const char* groupname,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_group_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_group_delete() -- ctx = %s; groupname = %s\n", call.ctxDump(),
                  oxS(groupname));
    if (!call.start({call.hasContext(), groupname != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The group name is sent through call.in, just as in group create.
    ctx->protocol->actionGroupDelete(call.in(groupname), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_action_group_list(oxadmin_context ctx, unsigned int* count, char*** groupnames,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_group_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_action_group_list() -- ctx = %s\n", call.ctxDump());
    if (!call.start({call.hasContext(), count != nullptr, groupnames != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // oxFetchList runs actionGroupList bound to this context's protocol and fills count and
    // groupnames; on failure the function returns FALSE with the given failure text.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::actionGroupList, ctx->protocol), count, groupnames,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // The exit trace reads *count and *groupnames, which is only reached after oxFetchList
    // succeeded.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_action_group_list() returns count = %i; names = %s\n", *count,
                  oxListDump(*groupnames, *count).c_str());
    return call.finish(reply);
}

// The group operations (trace sub-component 2): each is its ENTRY line, its checks, one command
// and its EXIT line on the shared frame.
#include "adminapi/directory/group_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"
#include "runtime/svc/statuses.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {

using MembersMethod = void (commandProtocol::*)(const ZUTF8String_6_0&, const ZArrayList_6_0&, OXCmdResponse&);

// Adds or removes several members; the two operations differ only in their name and command.
oxadmin_boolean changeMembers(const char* name, MembersMethod method, oxadmin_context ctx, const char* groupid,
                              unsigned int userCount, const char** users, oxadmin_response* rsp) {
    // The trace family and the function name come from the caller, so each public wrapper traces
    // under its own name.
    OxApiCall call(OxFamily::Groups, name, ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: %s() -- ctx = %s; groupid = %s; userCount = %i; users - to be traced after checked for "
                  "NULL \n",
                  name, call.ctxDump(), oxS(groupid), userCount);
    // Only the group id and the array pointer are checked here. userCount and the entries are
    // checked next, so the array is never read for a count of 0.
    if (!call.start({call.hasContext(), groupid != nullptr, users != nullptr})) return OXADMIN_FALSE;
    // A count of 0 is refused through call.fail after the reason line above, with no command sent.
    if (userCount == 0) {
        // This one reason line has always gone to sub-component 5, not to the groups' own; trace
        // readers filter on it there.
        RV_TRACE(bca_svc_handle, static_cast<unsigned>(OxFamily::ProtObj), OX_API_LEVEL,
                 "API EXIT: %s() returned OXADMIN_FALSE, count is <= 0\n", name);
        // The reason is traced under ProtObj rather than Groups, while the failure itself goes
        // through the Groups call.
        return call.fail();
    }
    // Any NULL among the first userCount entries fails the call before the users are dumped or
    // converted.
    if (!oxAllSet(users, userCount)) return call.fail();
    // The user dump is traced only after oxAllSet, because oxListDump reads every entry up to
    // userCount.
    OX_TRACE_CALL(call, "API ENTRY SPOT 2: %s() -- ctx = %s; groupid = %s; userCount = %i; dump users = %s\n", name,
                  call.ctxDump(), oxS(groupid), userCount, oxListDump(users, userCount).c_str());
    OXCmdResponse reply;
    (ctx->protocol->*method)(call.in(groupid), oxInputList(call, users, userCount, false), reply);
    // Adding and removing end the same way, so one traced finish covers both commands.
    return call.finishTraced(reply);
}

}  // namespace

// group_container is not checked, so it is optional and is passed on as given.
OXADMIN_API oxadmin_boolean oxadmin_group_create2(oxadmin_context ctx, const char* groupid, const char* dn,
                                                  const char* cn, const char* group_container, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_create2", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_group_create2() -- ctx = %s; groupid = %s; dn = %s; cn = %s; group_container = "
                  "%s\n",
                  call.ctxDump(), oxS(groupid), oxS(dn), oxS(cn), oxS(group_container));
    // groupid, dn and cn must all be non-NULL, along with the context.
    if (!call.start({call.hasContext(), groupid != nullptr, dn != nullptr, cn != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->groupCreate(call.in(groupid), call.in(dn), call.in(cn), call.in(group_container), reply);
    return call.finishTraced(reply);
}

// Importing takes a dn where create takes a dn and a cn. The container is optional here too.
OXADMIN_API oxadmin_boolean oxadmin_group_import2(oxadmin_context ctx, const char* groupid, const char* dn,
                                                  const char* group_container, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_import2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_import2() -- ctx = %s; groupid = %s; dn = %s; group_container = %s\n",
                  call.ctxDump(), oxS(groupid), oxS(dn), oxS(group_container));
    // Only groupid and dn are required, and group_container goes to the command even when NULL.
    if (!call.start({call.hasContext(), groupid != nullptr, dn != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->groupImport(call.in(groupid), call.in(dn), call.in(group_container), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_group_setdescription(oxadmin_context ctx, const char* groupid,
                                                         const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_setdescription() -- ctx = %s; groupid = %s; description = %s\n",
                  call.ctxDump(), oxS(groupid), oxS(description));
    // The description must be non-NULL, so an empty string is the way to clear it.
    if (!call.start({call.hasContext(), groupid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->groupModDesc(call.in(groupid), call.in(description), reply);
    return call.finishTraced(reply);
}

// This is a thin wrapper: all checks, traces and the command live in changeMembers.
OXADMIN_API oxadmin_boolean oxadmin_group_addmembers(oxadmin_context ctx, const char* groupid, unsigned int userCount,
                                                     const char** users, oxadmin_response* rsp) {
    return changeMembers("oxadmin_group_addmembers", &commandProtocol::groupModAdd, ctx, groupid, userCount, users,
                         rsp);
}

// It has the same frame as adding, with only the name and the protocol method changed.
OXADMIN_API oxadmin_boolean oxadmin_group_removemembers(oxadmin_context ctx, const char* groupid,
                                                        unsigned int userCount, const char** users,
                                                        oxadmin_response* rsp) {
    return changeMembers("oxadmin_group_removemembers", &commandProtocol::groupModRemove, ctx, groupid, userCount,
                         users, rsp);
}

// The single user is routed through oxadmin_group_addmembers, so its NULL checks apply to userid
// as the only array entry.
OXADMIN_API oxadmin_boolean oxadmin_group_addmember(oxadmin_context ctx, const char* groupid, const char* userid,
                                                    oxadmin_response* rsp) {
    // This frame only traces the entry and exit lines. The inner call builds the response.
    OxApiCall call(OxFamily::Groups, "oxadmin_group_addmember", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_addmember() -- ctx = %s; groupid = %s; userid = %s\n",
                  call.ctxDump(), oxS(groupid), oxS(userid));
    // A one-element array gives addmembers a userCount of 1 with userid as its only entry.
    const char* users[] = {userid};
    // The result and *rsp come from the inner call, including its trace lines under its own name.
    oxadmin_boolean result = oxadmin_group_addmembers(ctx, groupid, 1, users, rsp);
    // Adding a user who is already a member leaves the group as asked: success, with no messages.
    if (!result && rsp && *rsp && oxadmin_response_getcode(*rsp, 0) == oxstatus::kAlreadyMember) {
        // The failure response that addmembers built is released before it is replaced, so the
        // caller receives only the new response.
        oxadmin_free(*rsp);
        // An empty command response is copied out as the caller's response, and its return value
        // becomes the result, turning the failure into success.
        result = copyAndReturnResponse(OXCmdResponse(), rsp, ctx);
    }
    // The exit line reports the final result, after any already-member failure has been turned
    // into success.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_addmember() returns = %i\n", result);
    return result;
}

// Unlike addmember, this does not delegate, so no failure code is changed into success.
OXADMIN_API oxadmin_boolean oxadmin_group_removemember(oxadmin_context ctx, const char* groupid, const char* userid,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_removemember", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_removemember() -- ctx = %s; groupid = %s; userid = %s\n",
                  call.ctxDump(), oxS(groupid), oxS(userid));
    // userid is checked here directly because no array helper handles it.
    if (!call.start({call.hasContext(), groupid != nullptr, userid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The address of userid serves as a one-entry array, so the list holds exactly that user.
    ctx->protocol->groupModRemove(call.in(groupid), oxInputList(call, &userid, 1, false), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_group_delete2(oxadmin_context ctx, const char* groupid, oxadmin_boolean registry,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_delete2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_delete2() -- ctx = %s; groupid = %s; registry = %i\n",
                  call.ctxDump(), oxS(groupid), registry);
    // registry must be exactly 0 or 1.
    if (!call.start({call.hasContext(), groupid != nullptr, registry <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->groupDelete(call.in(groupid), registry, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_group_get(oxadmin_context ctx, const char* groupid, oxadmin_group* group,
                                              oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_get() -- ctx = %s; groupid = %s\n", call.ctxDump(), oxS(groupid));
    if (!call.start({call.hasContext(), groupid != nullptr, group != nullptr})) return OXADMIN_FALSE;
    *group = nullptr;
    OXCmdResponse reply;
    // oxFetch sends groupShow with the group id and fills *group. A false return ends the call
    // without finish.
    if (!oxFetch(call, &commandProtocol::groupShow, groupid, group, "group is NULL ", reply)) return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_get() returns the group = %s\n", oxHandleId(*group));
    return call.finish(reply);
}

// This is the same as oxadmin_group_get, but the group is looked up by its dn through groupShowDn.
OXADMIN_API oxadmin_boolean oxadmin_group_getbydn(oxadmin_context ctx, const char* dn, oxadmin_group* group,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_getbydn", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_getbydn() -- ctx = %s; dn = %s; ", call.ctxDump(), oxS(dn));
    if (!call.start({call.hasContext(), dn != nullptr, group != nullptr})) return OXADMIN_FALSE;
    *group = nullptr;
    OXCmdResponse reply;
    // The lookup goes through groupShowDn, and only the failure text differs from the lookup by
    // id.
    if (!oxFetch(call, &commandProtocol::groupShowDn, dn, group, "*group is NULL", reply)) return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_getbydn() returns the group = %s\n", oxHandleId(*group));
    return call.finish(reply);
}

// maxreturn is passed to the command unchanged. No limit is checked here.
OXADMIN_API oxadmin_boolean oxadmin_group_list(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                               unsigned int* count, char*** groupids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_list() -- ctx = %s; pattern = %s; maxreturn = %i\n", call.ctxDump(),
                  oxS(pattern), maxreturn);
    // pattern must be non-NULL, and the count and array out pointers must be writable before the
    // list is fetched.
    if (!call.start({call.hasContext(), pattern != nullptr, count != nullptr, groupids != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // bind_front fixes the protocol object, the converted pattern and maxreturn as the leading
    // arguments. oxFetchList supplies whatever arguments remain when it calls the command.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::groupList, ctx->protocol, call.in(pattern), maxreturn),
                     count, groupids, "can't convert List to Array", reply))
        return OXADMIN_FALSE;
    // On success, count and the id array are those oxFetchList filled. The dump reads exactly
    // count entries.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_list() returns count = %i; groupids = %s\n", *count,
                  oxListDump(*groupids, *count).c_str());
    return call.finish(reply);
}

// This is the same as oxadmin_group_list, but it returns the groups' dns.
OXADMIN_API oxadmin_boolean oxadmin_group_listbydn(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                                   unsigned int* count, char*** dns, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_listbydn", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_listbydn() -- ctx = %s; pattern = %s; maxreturn = %i\n",
                  call.ctxDump(), oxS(pattern), maxreturn);
    // dns replaces groupids as the required out array.
    if (!call.start({call.hasContext(), pattern != nullptr, count != nullptr, dns != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Only the bound command differs from oxadmin_group_list.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::groupListDn, ctx->protocol, call.in(pattern), maxreturn),
                     count, dns, "can't convert List to Array", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_listbydn() returns count = %i; dns = %s\n", *count,
                  oxListDump(*dns, *count).c_str());
    return call.finish(reply);
}

// The members come back as user ids, converted by oxFetchList.
OXADMIN_API oxadmin_boolean oxadmin_group_getmembers(oxadmin_context ctx, const char* groupid, unsigned int* count,
                                                     char*** userids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_getmembers", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_group_getmembers() -- ctx = %s; groupid = %s\n", call.ctxDump(),
                  oxS(groupid));
    // groupid, count and userids are required. Nothing else is passed in.
    if (!call.start({call.hasContext(), groupid != nullptr, count != nullptr, userids != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Only the group id is bound, because listing members takes no pattern or limit.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::groupShowMemb, ctx->protocol, call.in(groupid)), count,
                     userids, "can't convert List to Array", reply))
        return OXADMIN_FALSE;
    // On success, count and userids are those oxFetchList filled. The dump reads exactly count
    // entries.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_group_getmembers() returns count = %i; userids = %s\n", *count,
                  oxListDump(*userids, *count).c_str());
    // The reply's status decides the final result, as for the other list calls.
    return call.finish(reply);
}

// The user operations (trace sub-component 1): each is its ENTRY line, its checks, one command
// and its EXIT line on the shared frame.
#include "adminapi/directory/user_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"
#include "runtime/svc/statuses.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {
// Authentication mechanisms by code.
constexpr const char* kAuthMechs[] = {"DCE", "LDAP"};
}  // namespace

// Creates a user with at most one group: the single groupid becomes a one-entry list, and only
// when it is neither NULL nor empty.
OXADMIN_API oxadmin_boolean oxadmin_user_create2(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* cn, const char* sn, const char* pwd, const char* groupid,
                                                 oxadmin_boolean ssouser, oxadmin_boolean nopwdpolicy,
                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_create2", ctx, rsp);
    // The password is never traced; the ENTRY line prints *** in its place.
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_create2() -- ctx = %s; userid = %s; dn = %s; cn = %s; sn = %s; pwd = ***; "
                  "groupid = %s; ssouser = %i; nopwdpolicy = %i\n",
                  call.ctxDump(), oxS(userid), oxS(dn), oxS(cn), oxS(sn), oxS(groupid), ssouser, nopwdpolicy);
    // Checks run in this order and the first false one stores an invalid-argument failure; ssouser
    // and nopwdpolicy must be 0 or 1, so 2 fails here.
    if (!call.start({call.hasContext(), userid != nullptr, dn != nullptr, cn != nullptr, sn != nullptr,
                     pwd != nullptr, ssouser <= 1, nopwdpolicy <= 1}))
        return OXADMIN_FALSE;
    const bool withGroup = groupid && *groupid;
    // &groupid serves as a one-entry array; with withGroup false the count is 0, so no entry is
    // read.
    const ZArrayList_6_0 groups = oxInputList(call, &groupid, withGroup ? 1 : 0, true);
    OXCmdResponse reply;
    // Without a group the command receives nullptr rather than the list, so the create carries no
    // group list at all.
    ctx->protocol->userCreate(call.in(userid), call.in(dn), call.in(cn), call.in(sn), call.in(pwd),
                              withGroup ? &groups : nullptr, ssouser, nopwdpolicy, reply);
    return call.finishTraced(reply);
}

// Creates a user with any number of groups taken from grps; otherwise it checks and sends the same
// fields as oxadmin_user_create2.
OXADMIN_API oxadmin_boolean oxadmin_user_create3(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* cn, const char* sn, const char* pwd,
                                                 unsigned int groupsCount, const char** grps, oxadmin_boolean ssouser,
                                                 oxadmin_boolean nopwdpolicy, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_create3", ctx, rsp);
    // The group entries are checked before the ENTRY line, which lists them.
    if (!call.responseGiven()) return OXADMIN_FALSE;
    // responseGiven above has already returned FALSE for a NULL rsp; a failure here stores an
    // invalid-argument response through fail() and writes no EXIT line.
    if (!oxAllSet(grps, groupsCount)) return call.fail();
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_create3() -- ctx = %s; userid = %s; dn = %s; cn = %s; sn = %s; pwd = ***; "
                  "groupsCount = %i; grps = %s; ssouser = %i; nopwdpolicy = %i\n",
                  call.ctxDump(), oxS(userid), oxS(dn), oxS(cn), oxS(sn), groupsCount,
                  oxListDump(grps, groupsCount).c_str(), ssouser, nopwdpolicy);
    // The grps check has already passed, so start() repeats only the context, text and 0-or-1
    // checks of oxadmin_user_create2.
    if (!call.start({call.hasContext(), userid != nullptr, dn != nullptr, cn != nullptr, sn != nullptr,
                     pwd != nullptr, ssouser <= 1, nopwdpolicy <= 1}))
        return OXADMIN_FALSE;
    // Only the first groupsCount entries are read; empty ones are skipped, none means no list.
    const ZArrayList_6_0 groups = oxInputList(call, grps, groupsCount, true);
    OXCmdResponse reply;
    // Whether a list is passed depends only on groupsCount, not on how many entries remain in
    // groups: groupsCount 0 sends nullptr.
    ctx->protocol->userCreate(call.in(userid), call.in(dn), call.in(cn), call.in(sn), call.in(pwd),
                              groupsCount > 0 ? &groups : nullptr, ssouser, nopwdpolicy, reply);
    return call.finishTraced(reply);
}

// Imports a user record; unlike create there is no password, and the groupid is optional.
OXADMIN_API oxadmin_boolean oxadmin_user_import2(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* groupid, oxadmin_boolean ssouser, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_import2", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_import2() -- ctx = %s; userid = %s; dn = %s; groupid = %s; ssouser = %i\n",
                  call.ctxDump(), oxS(userid), oxS(dn), oxS(groupid), ssouser);
    // groupid is not among the checks: call.in turns NULL into the empty text, which is then sent
    // as the group.
    if (!call.start({call.hasContext(), userid != nullptr, dn != nullptr, ssouser <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userImport(call.in(userid), call.in(dn), call.in(groupid), ssouser, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_delete2(oxadmin_context ctx, const char* userid, oxadmin_boolean registry,
                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_delete2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_delete2() -- ctx = %s; userid = %s; registry = %i\n", call.ctxDump(),
                  oxS(userid), registry);
    // registry must be 0 or 1 and is passed to userDelete as given.
    if (!call.start({call.hasContext(), userid != nullptr, registry <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userDelete(call.in(userid), registry, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setdescription(oxadmin_context ctx, const char* userid,
                                                        const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setdescription() -- ctx = %s; userid = %s; description = %s\n",
                  call.ctxDump(), oxS(userid), oxS(description));
    if (!call.start({call.hasContext(), userid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userModDesc(call.in(userid), call.in(description), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setpassword(oxadmin_context ctx, const char* userid, const char* password,
                                                     oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setpassword", ctx, rsp);
    // The password is left out of the ENTRY line.
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setpassword -- ctx = %s; userid = %s\n", call.ctxDump(), oxS(userid));
    if (!call.start({call.hasContext(), userid != nullptr, password != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userModPwd(call.in(userid), call.in(password), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setauthmech(oxadmin_context ctx, const char* userid, unsigned int authmech,
                                                     oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setauthmech", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setauthmech() -- ctx = %s; userid = %s; authmech = %i\n",
                  call.ctxDump(), oxS(userid), authmech);
    // Only the context and userid are checked here; authmech has its own range check after
    // start(), when *rsp is already cleared.
    if (!call.start({call.hasContext(), userid != nullptr})) return OXADMIN_FALSE;
    // kAuthMechs has two entries, so 0 and 1 pass and any larger code, 2 for example, writes the
    // "invalid authmech" EXIT line and fails with invalid-argument.
    if (authmech >= std::size(kAuthMechs)) return call.failWith(oxstatus::kInvalidArgument, "invalid authmech");
    OXCmdResponse reply;
    // The command gets the mechanism's name, "DCE" for 0 or "LDAP" for 1, not the number.
    ctx->protocol->userModAuthMech(call.in(userid), kAuthMechs[authmech], reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setaccountvalid(oxadmin_context ctx, const char* userid,
                                                         oxadmin_boolean valid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setaccountvalid", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setaccountvalid() -- ctx = %s; userid = %s; valid = %i\n",
                  call.ctxDump(), oxS(userid), valid);
    // A valid above 1 fails as an invalid argument, so only 0 and 1 reach userModAccValid.
    if (!call.start({call.hasContext(), userid != nullptr, valid <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userModAccValid(call.in(userid), valid, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setpasswordvalid(oxadmin_context ctx, const char* userid,
                                                          oxadmin_boolean valid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setpasswordvalid", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setpasswordvalid() -- ctx = %s; userid = %s; valid = %i\n",
                  call.ctxDump(), oxS(userid), valid);
    // The same 0-or-1 rule holds for the password flag.
    if (!call.start({call.hasContext(), userid != nullptr, valid <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userModPwdValid(call.in(userid), valid, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_setssouser(oxadmin_context ctx, const char* userid, oxadmin_boolean ssouser,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_setssouser", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setssouser() -- ctx = %s; userid = %s; ssouser = %i\n",
                  call.ctxDump(), oxS(userid), ssouser);
    // ssouser is sent to userModGsoUser, the same flag the handle reads back from kGsoUser.
    if (!call.start({call.hasContext(), userid != nullptr, ssouser <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->userModGsoUser(call.in(userid), ssouser, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_get(oxadmin_context ctx, const char* userid, oxadmin_user* user,
                                             oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_get() -- ctx = %s; userid = %s\n", call.ctxDump(), oxS(userid));
    // user itself must not be NULL; *user is cleared only after all checks pass, so a failed check
    // leaves it untouched.
    if (!call.start({call.hasContext(), userid != nullptr, user != nullptr})) return OXADMIN_FALSE;
    *user = nullptr;
    OXCmdResponse reply;
    // Because *user was cleared first, a failed fetch leaves NULL in the caller's pointer.
    if (!oxFetch(call, &commandProtocol::userShow, userid, user, "*user is NULL", reply)) return OXADMIN_FALSE;
    // This EXIT line names the fetched handle by its user id through oxHandleId.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_get returns user = %s\n", oxHandleId(*user));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_getbydn(oxadmin_context ctx, const char* dn, oxadmin_user* user,
                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_getbydn", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getbydn() -- ctx = %s; dn = %s\n", call.ctxDump(), oxS(dn));
    if (!call.start({call.hasContext(), dn != nullptr, user != nullptr})) return OXADMIN_FALSE;
    *user = nullptr;
    OXCmdResponse reply;
    // Same fetch as oxadmin_user_get, but the user is looked up by DN through userShowDn.
    if (!oxFetch(call, &commandProtocol::userShowDn, dn, user, "user is NULL", reply)) return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getbydn() returns user = %s\n", oxHandleId(*user));
    return call.finish(reply);
}

// Lists user ids matching pattern; maxreturn is passed to the command as given, with no range
// check here.
OXADMIN_API oxadmin_boolean oxadmin_user_list(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                              unsigned int* count, char*** userids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_list() -- ctx = %s; pattern = %s; maxreturn = %i\n", call.ctxDump(),
                  oxS(pattern), maxreturn);
    if (!call.start({call.hasContext(), pattern != nullptr, count != nullptr, userids != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // bind_front fixes the protocol object, the converted pattern and maxreturn, leaving
    // oxFetchList to supply the rest of userList's arguments.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::userList, ctx->protocol, call.in(pattern), maxreturn),
                     count, userids, "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // *count and *userids are read only once oxFetchList has succeeded.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_list returns count = %i; userids = %s\n", *count,
                  oxListDump(*userids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_listbydn(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                                  unsigned int* count, char*** dns, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_listbydn", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_listbydn() -- ctx = %s; pattern = %s; maxreturn = %i\n",
                  call.ctxDump(), oxS(pattern), maxreturn);
    if (!call.start({call.hasContext(), pattern != nullptr, count != nullptr, dns != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Same shape as oxadmin_user_list, with userListDn's results going into dns.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::userListDn, ctx->protocol, call.in(pattern), maxreturn),
                     count, dns, "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_listbydn returns count = %i; userids = %s\n", *count,
                  oxListDump(*dns, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_user_getmemberships(oxadmin_context ctx, const char* userid, unsigned int* count,
                                                        char*** groupids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_getmemberships", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getmemberships() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    if (!call.start({call.hasContext(), userid != nullptr, count != nullptr, groupids != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Only the converted userid is bound; the results of userShowGroups land in groupids.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::userShowGroups, ctx->protocol, call.in(userid)),
                     count, groupids, "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getmemberships returns count = %i; groupids = %s\n", *count,
                  oxListDump(*groupids, *count).c_str());
    return call.finish(reply);
}

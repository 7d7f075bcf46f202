// The authorization rule operations (trace sub-component 15). The rule text is the server's to
// judge: the library sends it as given and passes the server's verdict back.
#include "adminapi/authz/rule_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {

using FieldMethod = void (commandProtocol::*)(const ZUTF8String_6_0&, const ZUTF8String_6_0&, OXCmdResponse&);

// Replaces one field of the rule on the server (the three setters differ only in the command).
oxadmin_boolean setField(OxApiCall& call, FieldMethod method, const char* ruleid, const char* value) {
    // All three arguments must be present. A NULL value is refused here, whereas create sends a
    // missing description or fail reason as empty text.
    if (!call.start({call.hasContext(), ruleid != nullptr, value != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    (call.ctx().protocol->*method)(call.in(ruleid), call.in(value), reply);
    // Each setter sends a single command; nothing is read from the reply except its status.
    return call.finishTraced(reply);
}

}  // namespace

// Creates a rule on the server. Only the id and the text are required.
OXADMIN_API oxadmin_boolean oxadmin_authzrule_create(oxadmin_context ctx, const char* ruleid, const char* ruledesc,
                                                     const char* ruletext, const char* failreason,
                                                     oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_create", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_authzrule_create() -- ctx = %s; ruleid = %s; ruledesc = %s; ruletext = %s; "
                  "failreason = %s\n",
                  call.ctxDump(), oxS(ruleid), oxS(ruledesc), oxS(ruletext), oxS(failreason));
    // ruledesc and failreason are left out of the check on purpose; the comment below says how
    // NULL ones travel.
    if (!call.start({call.hasContext(), ruleid != nullptr, ruletext != nullptr})) return OXADMIN_FALSE;
    // A missing description or fail reason goes as the empty text (which the command leaves out).
    OXCmdResponse reply;
    // The argument order differs from the API's. It follows the catalogue's kRuleCreate row (name,
    // text, description, reason), where the last two are optional and so left out when empty.
    ctx->protocol->authzruleCreate(call.in(ruleid), call.in(ruletext), call.in(ruledesc), call.in(failreason), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_delete(oxadmin_context ctx, const char* ruleid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_delete() -- ctx = %s; ruleid = %s\n", call.ctxDump(),
                  oxS(ruleid));
    // The catalogue row for authzruleDelete covers only a rule attached to no object. For any
    // other rule the server's refusal comes back through finishTraced.
    if (!call.start({call.hasContext(), ruleid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->authzruleDelete(call.in(ruleid), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_list(oxadmin_context ctx, unsigned int* count, char*** ruleids,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_list() -- ctx = %s\n", call.ctxDump());
    // count and ruleids are required because oxFetchList writes the listing through them.
    if (!call.start({call.hasContext(), count != nullptr, ruleids != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The catalogue's authzruleList row sends no attributes and replies with the string array
    // named name, so only the protocol object needs binding.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::authzruleList, ctx->protocol), count, ruleids,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_authzrule_list() returns count = %i; ruleids = %s\n", *count,
                  oxListDump(*ruleids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_get(oxadmin_context ctx, const char* ruleid, oxadmin_authzrule* rule,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_get() -- ctx = %s; ruleid = %s\n", call.ctxDump(), oxS(ruleid));
    // rule is cleared only after the arguments pass, so a failed start leaves the caller's handle
    // untouched.
    if (!call.start({call.hasContext(), ruleid != nullptr, rule != nullptr})) return OXADMIN_FALSE;
    *rule = nullptr;
    OXCmdResponse reply;
    // authzruleShow replies with the whole record, scoped by the rule's name. "rule is NULL" is
    // the text traced when no handle comes back.
    if (!oxFetch(call, &commandProtocol::authzruleShow, ruleid, rule, "rule is NULL", reply)) return OXADMIN_FALSE;
    // Reached only when oxFetch succeeded, so *rule is set here.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_authzrule_get() returns ruleid = %s;", oxHandleId(*rule));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_setdescription(oxadmin_context ctx, const char* ruleid,
                                                             const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_setdescription -- ctx = %s; ruleid = %s; description = %s\n",
                  call.ctxDump(), oxS(ruleid), oxS(description));
    // authzruleModDesc sends the catalogue's kRuleDesc shape: name, then description.
    return setField(call, &commandProtocol::authzruleModDesc, ruleid, description);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_setruletext(oxadmin_context ctx, const char* ruleid,
                                                          const char* ruletext, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_setruletext", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_setruletext() -- ctx = %s; ruleid = %s; ruletext=%s\n",
                  call.ctxDump(), oxS(ruleid), oxS(ruletext));
    // authzruleModRuletext: per its catalogue row, the new text must parse on the server, which
    // reports the verdict in the reply.
    return setField(call, &commandProtocol::authzruleModRuletext, ruleid, ruletext);
}

OXADMIN_API oxadmin_boolean oxadmin_authzrule_setfailreason(oxadmin_context ctx, const char* ruleid,
                                                            const char* failreason, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::AuthzRule, "oxadmin_authzrule_setfailreason", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_authzrule_setfailreason() -- ctx = %s; ruleid = %s; failreason = %s\n",
                  call.ctxDump(), oxS(ruleid), oxS(failreason));
    // authzruleModFailreason sends name, then reason.
    return setField(call, &commandProtocol::authzruleModFailreason, ruleid, failreason);
}

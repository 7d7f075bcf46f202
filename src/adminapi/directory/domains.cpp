// The secure-domain operations (trace sub-component 14) and the domain handle's accessors. Whether
// the caller may administer domains is the server's decision.
#include "adminapi/directory/domain_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"
#include "runtime/zutil/secret.h"

#include <oxadmin/oxadmin.h>

namespace {

using Text = oxadmin_domain_s::Text;

// A password's place in a trace line.
const char* masked(const char* secret) { return secret ? "***" : "NULL"; }

}  // namespace

// The description is not required and is passed on as given.
OXADMIN_API oxadmin_boolean oxadmin_domain_create(oxadmin_context ctx, const char* domainid, const char* adminid,
                                                  const char* password, const char* description,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_create", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_domain_create() -- ctx = %s; domainid = %s; adminid = %s; password = %s; "
                  "description = %s\n",
                  call.ctxDump(), oxS(domainid), oxS(adminid), masked(password), oxS(description));
    // The description is not in this list, so only the domain id, the admin id and the password
    // must be non-NULL.
    if (!call.start({call.hasContext(), domainid != nullptr, adminid != nullptr, password != nullptr}))
        return OXADMIN_FALSE;
    // The converted password is kept in a named variable, rather than a temporary, so that it can
    // be wiped once the command has used it.
    ZUTF8String_6_0 secret = call.in(password);
    OXCmdResponse reply;
    ctx->protocol->domainCreate(call.in(domainid), call.in(adminid), secret, call.in(description), reply);
    // The wipe follows the command whatever its outcome, before the reply is examined.
    oxrt::wipe(secret);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_domain_delete(oxadmin_context ctx, const char* domainid, oxadmin_boolean registry,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_domain_delete() -- ctx = %s; domainid = %s; registry= %i", call.ctxDump(),
                  oxS(domainid), registry);
    // registry must be exactly 0 or 1, and the same value is passed to the command.
    if (!call.start({call.hasContext(), domainid != nullptr, registry <= 1})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->domainDelete(call.in(domainid), registry, reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_domain_setdescription(oxadmin_context ctx, const char* domainid,
                                                          const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_domain_setdescription() -- ctx = %s; domainid = %s; description = %s\n",
                  call.ctxDump(), oxS(domainid), oxS(description));
    if (!call.start({call.hasContext(), domainid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->domainModDesc(call.in(domainid), call.in(description), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_domain_get(oxadmin_context ctx, const char* domainid, oxadmin_domain* domain,
                                               oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_domain_get() -- ctx = %s; domainid = %s\n", call.ctxDump(), oxS(domainid));
    if (!call.start({call.hasContext(), domainid != nullptr, domain != nullptr})) return OXADMIN_FALSE;
    *domain = nullptr;
    // One converted id serves both as the command's argument and as the scope name stored in the
    // handle.
    const ZUTF8String_6_0 scope = call.in(domainid);
    RVObject record;
    OXCmdResponse reply;
    ctx->protocol->domainShow(scope, record, reply);
    // A handle is built only from a successful reply. If building it fails, the call returns at
    // once without finish.
    if (reply.isOk() && !(*domain = oxMakeHandle<oxadmin_domain_s>(oxadmin_domain_s::kClass, record, scope, *ctx))) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_domain_get() returns OXADMIN_FALSEbecause the domain is NULL\n");
        return OXADMIN_FALSE;
    }
    // On a failed reply *domain is still NULL at this point, so oxHandleId receives NULL.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_domain_get() returns the value domainid = %s\n", oxHandleId(*domain));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_domain_list(oxadmin_context ctx, unsigned int* count, char*** domainids,
                                                oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_domain_list() -- ctx = %s;", call.ctxDump());
    if (!call.start({call.hasContext(), count != nullptr, domainids != nullptr})) return OXADMIN_FALSE;
    *count = 0;
    *domainids = nullptr;
    // The names array is bound to the context's code set, so the ids are converted for the caller
    // as they are taken out.
    OxTextArray names(oxCodesetOf(ctx));
    OXCmdResponse reply;
    ctx->protocol->domainList(names, reply);
    // take runs only after a successful reply. It fills count and domainids directly, and its
    // failure ends the call without finish.
    if (reply.isOk() && !names.take(count, domainids)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_domain_list returns OXADMIN_FALSE, can't convertListToArray\n");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_domain_list() returns count = %i; domainids = %s\n", *count,
                  oxListDump(*domainids, *count).c_str());
    return call.finish(reply);
}

// Handle accessors have no context or response. Only the trace frame is used, and a NULL handle
// yields NULL.
OXADMIN_API const char* oxadmin_domain_getid(oxadmin_domain domain) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_domain_getid() -- %s\n",
                  domain ? "domain is NOT NULL, domain id was returned" : "domain is NULL");
    // The returned text is held by the handle, in the code set of the context that created it.
    return domain ? domain->text(Text::Id) : nullptr;
}

OXADMIN_API const char* oxadmin_domain_getdescription(oxadmin_domain domain) {
    OxApiCall call(OxFamily::Domain, "oxadmin_domain_getdescription", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_domain_getdescription() domainid = %s;", oxHandleId(domain));
    // The description may also come back as the handle holds it, or NULL for a NULL handle.
    return domain ? domain->text(Text::Description) : nullptr;
}

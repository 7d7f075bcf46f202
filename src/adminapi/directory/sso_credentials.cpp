// The single sign-on credential operations (trace sub-component 10) and the credential handle's
// accessors. A credential belongs to a user of the secure domain and names a web resource or a
// resource group by id and type.
#include "adminapi/directory/sso_handles.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"

#include <oxadmin/oxadmin.h>

#include <cstring>

namespace {

using Text = oxadmin_ssocred_s::Text;

// A password's place in a trace line.
const char* masked(const char* secret) { return secret ? "***" : "NULL"; }

// The type text a credential travels with; NULL for a type that does not exist.
const char* typeText(unsigned int ssotype) {
    // Only the two credential type constants map to a text; any other ssotype gives null, which
    // each caller turns into kInvalidArgument with the message "invalid ssotype".
    switch (ssotype) {
        case OXADMIN_SSOCRED_SSOWEB: return oxsso::kWebResource;
        case OXADMIN_SSOCRED_SSOGROUP: return oxsso::kResourceGroup;
        default: return nullptr;
    }
}

// create and set: the same arguments, checks and trace lines, each its own command.
oxadmin_boolean writeCredential(const char* name, bool replace, oxadmin_context ctx, const char* ssoid,
                                unsigned int ssotype, const char* userid, const char* ssouserid,
                                const char* ssopassword, oxadmin_response* rsp) {
    // name serves both as the call's name and as the function name in the entry trace, so create
    // and set trace as themselves.
    OxApiCall call(OxFamily::SsoCred, name, ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: %s() -- ctx = %s; ssoid = %s; ssotype = %i; userid = %s; ssouserid = %s; ssopassword = "
                  "%s\n",
                  name, call.ctxDump(), oxS(ssoid), ssotype, oxS(userid), oxS(ssouserid), masked(ssopassword));
    // The null checks run before the type check, so a missing argument is reported in preference
    // to a bad ssotype.
    if (!call.start({call.hasContext(), ssoid != nullptr, userid != nullptr, ssouserid != nullptr,
                     ssopassword != nullptr}))
        return OXADMIN_FALSE;
    const char* type = typeText(ssotype);
    if (!type) return call.failWith(oxstatus::kInvalidArgument, "invalid ssotype");
    // The password is copied into a local string so that one copy can be wiped after the command,
    // whichever branch sent it.
    ZUTF8String_6_0 secret = call.in(ssopassword);
    OXCmdResponse reply;
    // The two commands take their arguments in different orders: modify is (ssoid, type, userid,
    // ssouserid, password) and create is (ssoid, ssouserid, password, type, userid).
    if (replace)
        ctx->protocol->resourceCredModify(call.in(ssoid), ZUTF8String_6_0(type), call.in(userid), call.in(ssouserid),
                                          secret, reply);
    else
        ctx->protocol->resourceCredCreate(call.in(ssoid), call.in(ssouserid), secret, ZUTF8String_6_0(type),
                                          call.in(userid), reply);
    // The copy is wiped before finishTraced runs, so it does not last past the command; the
    // caller's own password buffer is left as it was.
    oxrt::wipe(secret);
    return call.finishTraced(reply);
}

// The handle of credential i of a list reply, for the user the list was asked for.
oxadmin_ssocred credentialAt(const RVObject& list, std::size_t i, const ZUTF8String_6_0& userid,
                             const soxadmin_context& ctx) {
    // The list reply holds parallel values per attribute, and index i picks the same credential
    // from each; e.g. i = 1 takes the second resourceid, type, sso user and password.
    const ZUTF8String_6_0 resourceid = list.getStringValue(oxattr::kResourceId, i);
    RVObject record;
    // The user id is taken from the request, not from the reply, and is stored in every record
    // built from one list.
    record.addStringValue(oxattr::kUserId, userid);
    record.addStringValue(oxattr::kResourceId, resourceid);
    for (const char* name : {oxattr::kResourceType, oxattr::kResourceUserId, oxattr::kResourcePassword})
        record.addStringValue(name, list.getStringValue(name, i));
    // The resource id also becomes the handle's id; a null result is checked by the caller.
    return oxMakeHandle<oxadmin_ssocred_s>(oxadmin_ssocred_s::kClass, record, resourceid, ctx);
}

}  // namespace

// Same path as set, with replace false so the create command is sent.
OXADMIN_API oxadmin_boolean oxadmin_ssocred_create(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                   const char* userid, const char* ssouserid,
                                                   const char* ssopassword, oxadmin_response* rsp) {
    return writeCredential("oxadmin_ssocred_create", false, ctx, ssoid, ssotype, userid, ssouserid, ssopassword, rsp);
}

// Same path as create, with replace true so the modify command is sent.
OXADMIN_API oxadmin_boolean oxadmin_ssocred_set(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                const char* userid, const char* ssouserid, const char* ssopassword,
                                                oxadmin_response* rsp) {
    return writeCredential("oxadmin_ssocred_set", true, ctx, ssoid, ssotype, userid, ssouserid, ssopassword, rsp);
}

// Needs the same type check as create, but neither the sso user nor the password.
OXADMIN_API oxadmin_boolean oxadmin_ssocred_delete(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                   const char* userid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssocred_delete() -- ctx = %s; ssoid = %s; ssotype = %i; userid = %s\n",
                  call.ctxDump(), oxS(ssoid), ssotype, oxS(userid));
    if (!call.start({call.hasContext(), ssoid != nullptr, userid != nullptr})) return OXADMIN_FALSE;
    const char* type = typeText(ssotype);
    if (!type) return call.failWith(oxstatus::kInvalidArgument, "invalid ssotype");
    OXCmdResponse reply;
    ctx->protocol->resourceCredDelete(call.in(ssoid), ZUTF8String_6_0(type), call.in(userid), reply);
    return call.finishTraced(reply);
}

// On an ok reply the fetched record is wrapped in a new handle whose id is ssoid.
OXADMIN_API oxadmin_boolean oxadmin_ssocred_get(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                const char* userid, oxadmin_ssocred* ssocred, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssocred_get() -- ctx = %s; ssoid = %s; ssotype = %i; userid = %s\n",
                  call.ctxDump(), oxS(ssoid), ssotype, oxS(userid));
    if (!call.start({call.hasContext(), ssoid != nullptr, userid != nullptr, ssocred != nullptr}))
        return OXADMIN_FALSE;
    const char* type = typeText(ssotype);
    if (!type) return call.failWith(oxstatus::kInvalidArgument, "invalid ssotype");
    *ssocred = nullptr;
    // ssoid is converted once and used both to scope the show command and as the handle's id.
    const ZUTF8String_6_0 scope = call.in(ssoid);
    RVObject record;
    OXCmdResponse reply;
    ctx->protocol->resourceCredShow(scope, call.in(userid), ZUTF8String_6_0(type), record, reply);
    // A handle is built only on an ok reply; a failed reply leaves *ssocred null and goes on to
    // finish, which carries the server's messages.
    if (reply.isOk() && !(*ssocred = oxMakeHandle<oxadmin_ssocred_s>(oxadmin_ssocred_s::kClass, record, scope, *ctx))) {
        call.traceFailure("*ssocred is NULL");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssocred_get() return values are ssocred = %i\n", oxTraceAddress(*ssocred));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssocred_list(oxadmin_context ctx, const char* userid, unsigned int* count,
                                                 oxadmin_ssocred** ssocreds, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssocred_list() ctx = %s; userid = %s\n", call.ctxDump(), oxS(userid));
    if (!call.start({call.hasContext(), userid != nullptr, count != nullptr, ssocreds != nullptr}))
        return OXADMIN_FALSE;
    *ssocreds = nullptr;
    *count = 0;
    const ZUTF8String_6_0 user = call.in(userid);
    RVObject found;
    OXCmdResponse reply;
    ctx->protocol->resourceCredList(user, found, reply);
    // One credential per value of resourceid; the other attributes hold theirs at the same index.
    const std::size_t n = reply.isOk() ? found.length(oxattr::kResourceId) : 0;
    // An empty list and a failed reply both end here with count 0 and a null array.
    if (n == 0) return call.finish(reply);
    // One slot per credential: with n = 3 this asks for 3 * sizeof(oxadmin_ssocred) bytes.
    auto* out = static_cast<oxadmin_ssocred*>(soxadmin_memory::new2(n * sizeof(oxadmin_ssocred), OX_CLASS_PLAIN));
    if (!out) {
        call.traceFailure("*ssocreds is NULL");
        return OXADMIN_FALSE;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = credentialAt(found, i, user, *ctx);
        // If any handle cannot be built, the handles made so far and the array are freed, so the
        // caller gets 0 and null rather than part of a list.
        if (!out[i]) {
            for (std::size_t j = 0; j < i; ++j) oxadmin_free(out[j]);
            oxadmin_free(out);
            call.traceFailure("(*ssocreds)[i] is NULL");
            return OXADMIN_FALSE;
        }
    }
    *count = static_cast<unsigned int>(n);
    *ssocreds = out;
    return call.finish(reply);
}

OXADMIN_API const char* oxadmin_ssocred_getid(oxadmin_ssocred ssocred) {
    // The accessors have no context or response, and OxApiCall is built with nulls only so their
    // trace lines can be written.
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssocred_getid() returns the value = %s\n", oxHandleId(ssocred));
    return ssocred ? ssocred->text(Text::ResourceId) : nullptr;
}

OXADMIN_API unsigned int oxadmin_ssocred_gettype(oxadmin_ssocred ssocred) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_gettype", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssocred_gettype() -- ssocredid = %s\n", oxHandleId(ssocred));
    // A null handle uses an empty string so strcmp is never given a null pointer.
    const char* type = ssocred ? ssocred->text(Text::Type) : "";
    if (std::strcmp(type, oxsso::kWebResource) == 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_ssocred_gettype() returned  OXADMIN_SSOCRED_SSOWEB\n");
        return OXADMIN_SSOCRED_SSOWEB;
    }
    if (std::strcmp(type, oxsso::kResourceGroup) == 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_ssocred_gettype() returned  OXADMIN_SSOCRED_SSOGROUP\n");
        return OXADMIN_SSOCRED_SSOGROUP;
    }
    // Any type text that matches neither constant returns 0.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssocred_gettype() returned 0\n");
    return 0;
}

OXADMIN_API const char* oxadmin_ssocred_getuser(oxadmin_ssocred ssocred) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_getuser", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssocred_getuser() -- ssocredid = %s\n", oxHandleId(ssocred));
    return ssocred ? ssocred->text(Text::UserId) : nullptr;
}

OXADMIN_API const char* oxadmin_ssocred_getssouser(oxadmin_ssocred ssocred) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_getssouser", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssocred_getssouser() -- ssocredid = %s\n", oxHandleId(ssocred));
    return ssocred ? ssocred->text(Text::ResourceUserId) : nullptr;
}

// The trace shows only the handle id, never the password this accessor returns.
OXADMIN_API const char* oxadmin_ssocred_getssopassword(oxadmin_ssocred ssocred) {
    OxApiCall call(OxFamily::SsoCred, "oxadmin_ssocred_getssopassword", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssocred_getssopassword() ssocredid = %s;", oxHandleId(ssocred));
    return ssocred ? ssocred->text(Text::ResourcePassword) : nullptr;
}

// Access checks (trace sub-component 5): one request per object, sent together, and one result
// per object in request order. The decision is the server's; the library passes it through.
#include "adminapi/authz/access.h"

#include "adminapi/authz/protobj_call.h"
#include "adminapi/protocol/command_protocol.h"
#include "adminapi/protocol/encoded_reply.h"
#include "runtime/azn/attrlist.h"
#include "runtime/svc/statuses.h"
#include "wire/access_batch.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

// The base handle gets an empty record and an empty name. A result keeps only what the server
// decided, plus the permission list it shares with other results and the code set name that later
// responses are built in.
oxadmin_accessOutdata_s::oxadmin_accessOutdata_s(std::uint32_t statusCode, std::uint32_t outcomeValue,
                                                 std::shared_ptr<const AznAttrList> permInfo, const char* codesetName)
    : soxadmin_handle(RVObject(), ZUTF8String_6_0()),
      status(statusCode),
      outcome(outcomeValue),
      info(std::move(permInfo)),
      codeset(codesetName) {}

namespace {

// The request for one object in the record form: the name and the permission only when given,
// the application context when the caller passed one that resolves.
RVObject request(const OxApiCall& call, const char* objid, const char* permission, azn_attrlist_h_t* appcontext) {
    RVObject r;
    // An empty name or permission is left out of the record rather than sent as an empty value.
    // objid and permission are dereferenced here, so they come from arrays that multiAccess has
    // already passed through oxAllSet.
    if (*objid) r.addStringValue(oxattr::kObjResource, call.in(objid));
    if (*permission) r.addStringValue(oxattr::kObjAccessPerm, call.in(permission));
    // appcontext is a pointer to a handle and may be NULL. A handle that does not resolve to a
    // list is skipped, so that request is sent without a context rather than failing.
    if (appcontext)
        if (auto* list = static_cast<const AznAttrList*>(azn_handle_resolve(*appcontext)))
            r.addAttrListValue(oxattr::kObjAppContext, *list);
    return r;
}

// Frees the first built results and the array.
void releaseResults(oxadmin_accessOutdata* results, int built) {
    // Only the first built handles exist when building the next one failed, so just those are
    // freed before the array itself.
    for (int i = 0; i < built; ++i) oxadmin_free(results[i]);
    oxadmin_free(results);
}

// The results of a reply in the record form.
std::vector<oxaccess::Result> resultsOf(const RVObject& answer) {
    // One result for each kAccessObject value in the answer. Record i fills result i, so the order
    // of the results follows the order of the answer.
    std::vector<oxaccess::Result> results(answer.length(oxattr::kAccessObject));
    for (std::size_t i = 0; i < results.size(); ++i) {
        RVObject record;
        answer.objectValue(oxattr::kAccessObject, record, static_cast<unsigned>(i));
        auto info = std::make_shared<AznAttrList>();
        record.attrListValue(oxattr::kObjPermInfo, *info);
        results[i] = {record.integerValue(oxattr::kObjStatus), record.integerValue(oxattr::kObjAuthzOutcome),
                      std::move(info)};
    }
    return results;
}

// Whom a batch is decided for: the caller, or the user an administrator names (objectAccessAs),
// in UTF-8.
using ForUser = std::optional<ZUTF8String_6_0>;

// The batch sent in the record form.
void sendRecords(const OxApiCall& call, oxadmin_context ctx, const ForUser& user, const char** objids,
                 const char** permissions, azn_attrlist_h_t** appcontext, unsigned n,
                 std::vector<oxaccess::Result>& results, OXCmdResponse& reply) {
    // The list has capacity n and owns its elements (the default), so the RVObjects made with new
    // below are deleted when requests goes out of scope after the send.
    ZArrayList_6_0 requests(n);
    for (unsigned int i = 0; i < n; ++i)
        requests.add(new RVObject(request(call, objids[i], permissions[i], appcontext ? appcontext[i] : nullptr)));
    RVObject answer;
    if (user)
        ctx->protocol->objectAccessAs(*user, requests, answer, reply);
    else
        ctx->protocol->objectMultiAccess(requests, answer, reply);
    // results is filled only on a good reply. Otherwise it stays empty and multiAccess reports the
    // reply.
    if (reply.isOk()) results = resultsOf(answer);
}

// The batch written and read as bytes (wire/access_batch.h), the same command without a
// record per object; false when the protocol does not carry bytes.
bool sendEncoded(const OxApiCall& call, oxadmin_context ctx, const ForUser& user, const char** objids,
                 const char** permissions, azn_attrlist_h_t** appcontext, unsigned n,
                 std::vector<oxaccess::Result>& results, OXCmdResponse& reply) {
    // Names and permissions go as UTF-8 converted from the local code page: ASCII is the same in
    // both and is sent as it stands.
    std::deque<ZUTF8String_6_0> converted;
    // Returns a view of the caller's bytes when the text is pure ASCII, or a view of a UTF-8 copy
    // kept in converted. A deque keeps earlier copies in place on emplace_back, so the views
    // handed out before stay valid.
    auto utf8 = [&](const char* text) -> std::string_view {
        std::string_view v(text);
        for (unsigned char c : v)
            if (c >= 0x80) {
                // A single byte of 0x80 or above sends the whole text through call.in, not just
                // that byte.
                const ZUTF8String_6_0& s = converted.emplace_back(call.in(text));
                return {s.getChars(), s.length()};
            }
        return v;
    };
    // The requests hold views into the caller's arrays and into converted, which both live until
    // this function returns, past the send.
    std::vector<oxaccess::Request> requests(n);
    for (unsigned i = 0; i < n; ++i) {
        requests[i].object = utf8(objids[i]);
        requests[i].permission = utf8(permissions[i]);
        if (appcontext && appcontext[i])
            requests[i].context = static_cast<const AznAttrList*>(azn_handle_resolve(*appcontext[i]));
    }
    // named stays empty for the caller's own check. Otherwise it views the UTF-8 user that
    // multiAccess keeps alive.
    oxaccess::ForUser named;
    if (user) named = std::string_view(user->getChars(), user->length());
    std::vector<std::uint8_t> answer;
    std::uint32_t status = ctx->protocol->objectMultiAccessEncoded(named, requests, answer);
    // kNotSupported means this protocol has no byte form. Neither results nor reply was touched,
    // so multiAccess falls back to sendRecords.
    if (status == oxstatus::kNotSupported) return false;
    // The first reader decodes the byte answer and the second reads an answer carried as a record.
    // Both fill the same results, so the caller need not know which form came back.
    oxReadEncodedReply(
        status, answer, reply,
        [&](const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp, std::uint32_t& readStatus) {
            return oxaccess::decodeReply(data, size, rsp, results, readStatus);
        },
        [&](const RVObject& payload) { results = resultsOf(payload); });
    return true;
}

// Everything of oxadmin_protobj_multiaccess and oxadmin_protobj_multiaccessas after their ENTRY
// lines: userId is that of the second (which must not be NULL), or nullopt for the first.
oxadmin_boolean multiAccess(OxApiCall& call, oxadmin_context ctx, std::optional<const char*> userId,
                            const char** objids, const char** permissions, azn_attrlist_h_t** appcontext,
                            oxadmin_accessOutdata** outdata, int count) {
    // The checks are a context, a user id for the "as" variant (always met when userId is
    // nullopt), and an out-argument.
    if (!call.start({call.hasContext(), !userId || *userId != nullptr, outdata != nullptr})) return OXADMIN_FALSE;
    *outdata = nullptr;
    // Zero or a negative count is refused before anything is read from the arrays.
    if (count < 1) return call.failWith(oxstatus::kInvalidArgument, "count is <= 0");
    // count is at least 1 here, so the conversion to unsigned keeps its value.
    const auto n = static_cast<unsigned int>(count);
    // Only objids and permissions are checked. appcontext may be NULL, or hold NULL entries.
    if (!oxAllSet(objids, n) || !oxAllSet(permissions, n)) return call.fail();

    ForUser user;
    // The user id is converted once, and both senders use the same UTF-8 text.
    if (userId) user = call.in(*userId);
    std::vector<oxaccess::Result> answers;
    OXCmdResponse reply;
    // The byte form is tried first. The record form is sent only when the byte form is not
    // supported, so the batch goes to the server once.
    if (!sendEncoded(call, ctx, user, objids, permissions, appcontext, n, answers, reply))
        sendRecords(call, ctx, user, objids, permissions, appcontext, n, answers, reply);
    // A failed reply ends the call with *outdata still NULL.
    if (!reply.isOk()) {
        OX_TRACE_CALL(call, "API EXIT:%s()", call.name());
        return call.finish(reply);
    }

    // A result per request, or none: a shorter or longer answer cannot be matched to the objects.
    if (answers.size() != n) {
        OX_TRACE_CALL(call, "API EXIT: %s() returned length returned by server and count does not match.\n",
                      call.name());
        return OXADMIN_FALSE;
    }
    // One handle slot for each object. The caller frees the array and each handle with
    // oxadmin_free.
    auto* results =
        static_cast<oxadmin_accessOutdata*>(soxadmin_memory::new2(n * sizeof(oxadmin_accessOutdata), OX_CLASS_PLAIN));
    if (!results) {
        OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, *outdata is NULL\n", call.name());
        return OXADMIN_FALSE;
    }
    // The context's code set is copied into every result, so getResponseInfo can build messages
    // later without the context.
    const char* codeset = oxCodesetOf(ctx);
    for (unsigned int i = 0; i < n; ++i) {
        oxaccess::Result& a = answers[i];
        // The permission list is moved out of answers, which is not read again.
        results[i] = oxMakeHandle<oxadmin_accessOutdata_s>(oxadmin_accessOutdata_s::kClass, a.status, a.outcome,
                                                           std::move(a.permInfo), codeset);
        // Handles 0..i-1 were made, so releaseResults gets i, and handle i is not freed.
        if (!results[i]) {
            releaseResults(results, static_cast<int>(i));
            OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, (*outdata)[i] is NULL\n", call.name());
            return OXADMIN_FALSE;
        }
    }
    *outdata = results;
    OX_TRACE_CALL(call, "API EXIT:%s()", call.name());
    return call.finish(reply);
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_protobj_multiaccess(oxadmin_context ctx, const char** objids,
                                                        const char** permissions, azn_attrlist_h_t** appcontext,
                                                        oxadmin_accessOutdata** outdata, int count,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_multiaccess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_protobj_multiaccess -- ctx info=%s;", call.ctxDump());
    // nullopt asks for the caller's own access.
    return multiAccess(call, ctx, std::nullopt, objids, permissions, appcontext, outdata, count);
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_multiaccessas(oxadmin_context ctx, const char* user_id,
                                                          const char** objids, const char** permissions,
                                                          azn_attrlist_h_t** appcontext,
                                                          oxadmin_accessOutdata** outdata, int count,
                                                          oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_multiaccessas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_protobj_multiaccessas -- ctx info=%s; user_id = %s;", call.ctxDump(),
                  oxS(user_id));
    // A NULL user_id still reaches multiAccess inside the optional, where start refuses it.
    return multiAccess(call, ctx, user_id, objids, permissions, appcontext, outdata, count);
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_access(oxadmin_context ctx, const char* objid, const char* permission,
                                                   azn_attrlist_h_t* appcontext, oxadmin_accessOutdata* outdata,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_access", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_protobj_access -- ctx info=%s; objid = %s;", call.ctxDump(), oxS(objid));
    // One-element arrays turn the single check into a batch of 1.
    const char* objids[] = {objid};
    const char* permissions[] = {permission};
    azn_attrlist_h_t* appcontexts[] = {appcontext};
    oxadmin_accessOutdata* results = nullptr;
    // Cleared first, so every failure leaves *outdata NULL.
    if (outdata) *outdata = nullptr;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_access() returns/calls oxadmin_protobj_multiaccess()\n");
    // A missing out-argument is refused by multiaccess, in its order of checks.
    const oxadmin_boolean rc =
        oxadmin_protobj_multiaccess(ctx, objids, permissions, appcontexts, outdata ? &results : nullptr, 1, rsp);
    // The one handle is taken out and becomes the caller's. Only the array is freed next, not the
    // handle.
    if (rc && results) *outdata = results[0];
    oxadmin_free(results);
    return rc;
}

OXADMIN_API unsigned int oxadmin_accessOutdata_getAccessResult(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getAccessResult", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getAccessResult()");
    // A NULL result reads as denied, never as granted.
    return outdata ? outdata->outcome : OXADMIN_ACCESS_DENIED;
}

OXADMIN_API oxadmin_response oxadmin_accessOutdata_getResponseInfo(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getResponseInfo", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getResponseInfo()");
    if (!outdata) return nullptr;
    // A new response is built from the stored status, in the code set of the context that asked.
    return oxFailureResponse(outdata->status, outdata->codeset.getChars());
}

OXADMIN_API azn_attrlist_h_t oxadmin_accessOutdata_getPermInfo(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getPermInfo", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getPermInfo()");
    // The list handle is made on the first call and belongs to the result.
    return outdata ? outdata->permInfoHandle() : AZN_C_INVALID_HANDLE;
}

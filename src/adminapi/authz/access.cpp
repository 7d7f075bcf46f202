// Access checks (trace sub-component 5): one request per object, sent together, and one result
// per object in request order. The decision is the server's; the library passes it through.
#include "adminapi/authz/access.h"

#include "adminapi/authz/protobj_call.h"
#include "adminapi/commands/catalog.h"
#include "runtime/azn/attrlist.h"

#include <oxadmin/oxadmin.h>

#include <new>

oxadmin_accessOutdata_s::oxadmin_accessOutdata_s(const RVObject& result, const char* codesetName)
    : soxadmin_handle(result, ZUTF8String_6_0()), codeset(codesetName) {
    if (azn_attrlist_create(&permInfo) != AZN_S_COMPLETE) throw std::bad_alloc();
    try {
        if (auto* list = static_cast<AznAttrList*>(azn_handle_resolve(permInfo)))
            object.attrListValue(oxattr::kObjPermInfo, *list);
    } catch (...) {
        azn_attrlist_delete(&permInfo);  // the destructor will not run
        throw;
    }
}

oxadmin_accessOutdata_s::~oxadmin_accessOutdata_s() {
    if (permInfo != AZN_C_INVALID_HANDLE) azn_attrlist_delete(&permInfo);
}

namespace {

// The request for one object: the name and the permission only when given, the application
// context when the caller passed one that resolves.
RVObject request(const OxApiCall& call, const char* objid, const char* permission, azn_attrlist_h_t* appcontext) {
    RVObject r;
    if (*objid) r.addStringValue(oxattr::kObjResource, call.in(objid));
    if (*permission) r.addStringValue(oxattr::kObjAccessPerm, call.in(permission));
    if (appcontext)
        if (auto* list = static_cast<const AznAttrList*>(azn_handle_resolve(*appcontext)))
            r.addAttrListValue(oxattr::kObjAppContext, *list);
    return r;
}

// Frees the first built results and the array.
void releaseResults(oxadmin_accessOutdata* results, int built) {
    for (int i = 0; i < built; ++i) oxadmin_free(results[i]);
    oxadmin_free(results);
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_protobj_multiaccess(oxadmin_context ctx, const char** objids,
                                                        const char** permissions, azn_attrlist_h_t** appcontext,
                                                        oxadmin_accessOutdata** outdata, int count,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_multiaccess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_protobj_multiaccess -- ctx info=%s;", call.ctxDump());
    if (!call.start({call.hasContext(), outdata != nullptr})) return OXADMIN_FALSE;
    *outdata = nullptr;
    if (count < 1) return call.failWith(OX_STATUS_INVALID_ARGUMENT, "count is <= 0");
    const auto n = static_cast<unsigned int>(count);
    if (!oxAllSet(objids, n) || !oxAllSet(permissions, n)) return call.fail();

    ZArrayList_6_0 requests(n);
    for (unsigned int i = 0; i < n; ++i)
        requests.add(new RVObject(request(call, objids[i], permissions[i], appcontext ? appcontext[i] : nullptr)));
    RVObject answer;
    OXCmdResponse reply;
    ctx->protocol->objectMultiAccess(requests, answer, reply);
    if (!reply.isOk()) {
        OX_TRACE_CALL(call, "API EXIT:oxadmin_protobj_multiaccess()");
        return call.finish(reply);
    }

    // A result per request, or none: a shorter or longer answer cannot be matched to the objects.
    if (answer.length(oxattr::kAccessObject) != n) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_protobj_multiaccess() returned length returned by server and count does not "
                      "match.\n");
        return OXADMIN_FALSE;
    }
    auto* results =
        static_cast<oxadmin_accessOutdata*>(soxadmin_memory::new2(n * sizeof(oxadmin_accessOutdata), OX_CLASS_PLAIN));
    if (!results) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_multiaccess() returned OXADMIN_FALSE, *outdata is NULL\n");
        return OXADMIN_FALSE;
    }
    for (unsigned int i = 0; i < n; ++i) {
        RVObject result;
        answer.objectValue(oxattr::kAccessObject, result, i);
        results[i] = oxMakeHandle<oxadmin_accessOutdata_s>(oxadmin_accessOutdata_s::kClass, result, oxCodesetOf(ctx));
        if (!results[i]) {
            releaseResults(results, static_cast<int>(i));
            OX_TRACE_CALL(call,
                          "API EXIT: oxadmin_protobj_multiaccess() returned OXADMIN_FALSE, (*outdata)[i] is NULL\n");
            return OXADMIN_FALSE;
        }
    }
    *outdata = results;
    OX_TRACE_CALL(call, "API EXIT:oxadmin_protobj_multiaccess()");
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_access(oxadmin_context ctx, const char* objid, const char* permission,
                                                   azn_attrlist_h_t* appcontext, oxadmin_accessOutdata* outdata,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_access", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_protobj_access -- ctx info=%s; objid = %s;", call.ctxDump(), oxS(objid));
    const char* objids[] = {objid};
    const char* permissions[] = {permission};
    azn_attrlist_h_t* appcontexts[] = {appcontext};
    oxadmin_accessOutdata* results = nullptr;
    if (outdata) *outdata = nullptr;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_access() returns/calls oxadmin_protobj_multiaccess()\n");
    // A missing out-argument is refused by multiaccess, in its order of checks.
    const oxadmin_boolean rc =
        oxadmin_protobj_multiaccess(ctx, objids, permissions, appcontexts, outdata ? &results : nullptr, 1, rsp);
    if (rc && results) *outdata = results[0];
    oxadmin_free(results);
    return rc;
}

OXADMIN_API unsigned int oxadmin_accessOutdata_getAccessResult(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getAccessResult", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getAccessResult()");
    return outdata ? outdata->object.integerValue(oxattr::kObjAuthzOutcome) : OXADMIN_ACCESS_DENIED;
}

OXADMIN_API oxadmin_response oxadmin_accessOutdata_getResponseInfo(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getResponseInfo", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getResponseInfo()");
    if (!outdata) return nullptr;
    return oxFailureResponse(outdata->object.integerValue(oxattr::kObjStatus), outdata->codeset.getChars());
}

OXADMIN_API azn_attrlist_h_t oxadmin_accessOutdata_getPermInfo(oxadmin_accessOutdata outdata) {
    const OxApiCall call(OxFamily::ProtObj, "oxadmin_accessOutdata_getPermInfo", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT:                            oxadmin_accessOutdata_getPermInfo()");
    return outdata ? outdata->permInfo : AZN_C_INVALID_HANDLE;
}

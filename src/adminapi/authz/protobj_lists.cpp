// Listing protected objects (trace sub-component 5): the objects an ACL or a rule is attached to,
// and the children of an object, by full name (list3) or by last path component (list2).
#include "adminapi/authz/protobj_call.h"
#include "adminapi/protocol/command_protocol.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

#include <cstring>
#include <functional>

// Lists the objects an ACL is attached to. It sends aclFind and converts the values named objid in
// the returned record into the caller's code set. The rule variant below hands both steps to
// oxFetchList instead.
OXADMIN_API oxadmin_boolean oxadmin_protobj_listbyacl(oxadmin_context ctx, const char* aclid, unsigned int* count,
                                                      char*** objids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_listbyacl", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_listbyacl() -- ctx = %s; aclid = %s\n", call.ctxDump(), oxS(aclid));
    // Outputs are reset only after every pointer has been checked. A failed start therefore leaves
    // the caller's variables untouched, while any later failure still hands back count 0 and a
    // NULL array.
    if (!call.start({call.hasContext(), aclid != nullptr, count != nullptr, objids != nullptr})) return OXADMIN_FALSE;
    *count = 0;
    *objids = nullptr;
    RVObject found;
    OXCmdResponse reply;
    // found receives the record and reply the status. found is read only when the reply is OK.
    ctx->protocol->aclFind(call.in(aclid), found, reply);
    // On a failed reply nothing is converted: the outputs keep their reset values, and finish
    // below reports the reply's own status.
    if (reply.isOk() && !convertSelectedNamesToArray(oxCodesetOf(ctx), found, oxattr::kObjId, count, objids)) {
        *count = 0;
        call.traceFailure("can't convertSelectedNamesToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_listbyacl() returns count = %i; objids = %s\n", *count,
                  oxListDump(*objids, *count).c_str());
    // Reached on an OK reply whose names all converted, and on a failed reply, which then comes
    // back with an empty list.
    return call.finish(reply);
}

// Same contract as listbyacl, keyed by the rule's name.
OXADMIN_API oxadmin_boolean oxadmin_protobj_listbyauthzrule(oxadmin_context ctx, const char* authzruleid,
                                                            unsigned int* count, char*** objids,
                                                            oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_listbyauthzrule", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_listbyauthzrule() -- ctx = %s; authzruleid = %s\n", call.ctxDump(),
                  oxS(authzruleid));
    if (!call.start({call.hasContext(), authzruleid != nullptr, count != nullptr, objids != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // bind_front fixes this context's protocol and the rule name in the call's input form, so
    // oxFetchList only supplies the reply arguments. When oxFetchList fails, its false is returned
    // as is and the exit trace is skipped.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::authzruleFind, ctx->protocol, call.in(authzruleid)), count,
                     objids, "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_listbyauthzrule() returns count = %i; objids = %s\n", *count,
                  oxListDump(*objids, *count).c_str());
    return call.finish(reply);
}

// Lists the children of objid by full name, together with the plug-ins' result strings. indata and
// outdata are passed through to objectList untouched.
OXADMIN_API oxadmin_boolean oxadmin_protobj_list3(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                  unsigned int* objcount, char*** objs, azn_attrlist_h_t* outdata,
                                                  unsigned int* resultcount, char*** results, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_list3", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_list3() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    // resultcount and results are required even by callers that want only the children; list2
    // supplies its own pair.
    if (!call.start({call.hasContext(), objid != nullptr, objcount != nullptr, objs != nullptr, resultcount != nullptr,
                     results != nullptr}))
        return OXADMIN_FALSE;
    *objcount = *resultcount = 0;
    *objs = *results = nullptr;
    ZArrayList_6_0 children, strings;
    OXCmdResponse reply;
    // The catalogue's objectList row marks objindata optional, so a NULL indata is a request
    // without it.
    ctx->protocol->objectList(call.in(objid), indata, children, outdata, strings, reply);
    // The plug-ins' result strings may explain a failure, so they are handed back in any case.
    const char* codeset = oxCodesetOf(ctx);
    // Children are converted only from an OK reply, result strings always, and either conversion
    // failing fails the call. For example, a failed reply carrying two result strings returns the
    // reply's status with objcount 0 and those two strings.
    if ((reply.isOk() && !convertListToArray(codeset, children, objcount, objs)) ||
        !convertListToArray(codeset, strings, resultcount, results)) {
        // The children may already be converted when only the result conversion failed, so they
        // are freed before the outputs are reset.
        oxFreeArray(*objcount, *objs);
        *objcount = *resultcount = 0;
        *objs = *results = nullptr;
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(
        call, "API EXIT: oxadmin_protobj_list3() returns objcount = %i; objs = %s; resultcount = %i; results = %s\n",
        *objcount, oxListDump(*objs, *objcount).c_str(), *resultcount, oxListDump(*results, *resultcount).c_str());
    return call.finish(reply);
}

// Same listing as list3, but each child is given by its last path component, and the result
// strings are not returned.
OXADMIN_API oxadmin_boolean oxadmin_protobj_list2(oxadmin_context ctx, const char* objid, unsigned int* count,
                                                  char*** objs, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_list2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_list2() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    // Set here because list3 can fail before it touches them, and they are freed below whatever it
    // returns.
    unsigned int resultcount = 0;
    char** results = nullptr;
    // list3 checks the arguments; its result strings have no place here.
    const oxadmin_boolean rc =
        oxadmin_protobj_list3(ctx, objid, nullptr, count, objs, nullptr, &resultcount, &results, rsp);
    // Freed before rc is examined, because list3 hands results back even when the reply failed.
    oxFreeArray(resultcount, results);
    if (!rc) return rc;
    // An empty listing is a success with no array, so there is nothing to shorten.
    if (*count == 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_list2() returns OXADMIN_TRUE, *count is 0\n");
        return OXADMIN_TRUE;
    }
    // A non-zero count without an array is reported as a failure with an empty list.
    if (!*objs) {
        *count = 0;
        OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_list2() returns OXADMIN_FALSE, *objs is NULL\n");
        return OXADMIN_FALSE;
    }
    // Each child by the text after its last "/" (the whole name when it has none).
    for (unsigned int i = 0; i < *count; ++i) {
        // For "/Space/dir/leaf", strrchr finds the last slash and the short name is "leaf". For
        // "Space" there is no slash, so the short name is the whole string. A name ending in "/"
        // gives "".
        const char* full = (*objs)[i];
        const char* slash = std::strrchr(full, '/');
        const char* last = slash ? slash + 1 : full;
        // The tail is copied into a string of its own, so the full name can be freed without
        // leaving the short name dangling.
        char* shortName = oxNewString(last, std::strlen(last));
        if (!shortName) {
            // The whole array is freed, including the entries already shortened, because by now
            // they are all strings from oxNewString or from list3.
            oxFreeArray(*count, *objs);
            *count = 0;
            *objs = nullptr;
            // Nothing half-made goes back, the response included.
            oxadmin_free(*rsp);
            *rsp = nullptr;
            OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_list2() returns OXADMIN_FALSE, (*objs)[i] is NULL\n");
            return OXADMIN_FALSE;
        }
        // The full name is freed only once its replacement exists, so the array never holds a
        // freed pointer.
        oxadmin_free((*objs)[i]);
        (*objs)[i] = shortName;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_list2() returns count = %i; objs = %s rc = %i\n", *count,
                  oxListDump(*objs, *count).c_str(), rc);
    // rc is the true value list3 returned.
    return rc;
}

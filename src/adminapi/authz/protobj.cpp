// The protected-object operations that are one command each (trace sub-component 5): create,
// delete, the setters, extended-attribute writes, ACL and rule attachment, and exists. Listing is
// in protobj_lists.cpp, fetching in protobj_get.cpp.
#include "adminapi/authz/protobj_call.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <string>

OXADMIN_API oxadmin_boolean oxadmin_protobj_create(oxadmin_context ctx, const char* objid, unsigned int type,
                                                   const char* description, oxadmin_response* rsp) {
    // Each protected-object operation starts with its own OxApiCall; oxSendOne then runs the
    // checks, the command and the exit trace.
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_create() -- ctx = %s; objid = %s; type = %i; description = %s\n",
                  call.ctxDump(), oxS(objid), type, oxS(description));
    // A new object can always take a policy; setpolicyattachable changes that afterwards.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, description != nullptr}, [&](OXCmdResponse& r) {
        // The lambda captures by reference, which is sound because oxSendOne calls it before it
        // returns; type is passed without any range check, and the literal 1 is the
        // policy-attachable flag.
        ctx->protocol->objectCreate(call.in(objid), type, call.in(description), 1, r);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_delete(oxadmin_context ctx, const char* objid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_delete() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    // Delete needs only the object id; as in every oxSendOne call here, a failed check returns
    // FALSE without sending.
    return oxSendOne(call, {call.hasContext(), objid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objectDelete(call.in(objid), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_setname(oxadmin_context ctx, const char* old_objid, const char* new_objid,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_setname", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_setname() -- ctx = %s; old_objid = %s; new_objid = %s\n",
                  call.ctxDump(), oxS(old_objid), oxS(new_objid));
    // Both names must be given; the old name comes first, which is the order objectModSetName
    // takes them in.
    return oxSendOne(call, {call.hasContext(), old_objid != nullptr, new_objid != nullptr}, [&](OXCmdResponse& r) {
        ctx->protocol->objectModSetName(call.in(old_objid), call.in(new_objid), r);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_setdesc(oxadmin_context ctx, const char* objid, const char* description,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_setdesc", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_setdesc() -- ctx = %s; objid = %s; description = %s\n",
                  call.ctxDump(), oxS(objid), oxS(description));
    // The description must be non-NULL, so an empty string is what clears it, not NULL.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, description != nullptr}, [&](OXCmdResponse& r) {
        ctx->protocol->objectModSetDesc(call.in(objid), call.in(description), r);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_settype(oxadmin_context ctx, const char* objid, unsigned int type,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_settype", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_settype() -- ctx = %s; objid = %s; type = %i\n", call.ctxDump(),
                  oxS(objid), type);
    // type is unsigned and is not checked, so any value reaches objectModSetType as it stands.
    return oxSendOne(call, {call.hasContext(), objid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objectModSetType(call.in(objid), type, r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_setpolicyattachable(oxadmin_context ctx, const char* objid,
                                                                oxadmin_boolean flag, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_setpolicyattachable", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_setpolicyattachable() -- ctx = %s; objid = %s; flag = %i\n",
                  call.ctxDump(), oxS(objid), flag);
    // Any nonzero oxadmin_boolean becomes 1u and only zero becomes 0u; a flag of 5, for example,
    // sends 1.
    return oxSendOne(call, {call.hasContext(), objid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objectModSetIspol(call.in(objid), flag ? 1u : 0u, r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attrput(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                    const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_attrput", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_protobj_attrput() -- ctx = %s; objid = %s; attr_name = %s; attr_value = %s\n",
                  call.ctxDump(), oxS(objid), oxS(attr_key), oxS(attr_value));
    // All four arguments are checked in the order they are passed, so the first NULL among them
    // stops the call.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, attr_key != nullptr, attr_value != nullptr},
                     [&](OXCmdResponse& r) {
                         ctx->protocol->objectModSetAttr(call.in(objid), call.in(attr_key), call.in(attr_value), r);
                     });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attrdelkey(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_attrdelkey", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_attrdelkey() -- ctx = %s; objid = %s; attr_name = %s\n",
                  call.ctxDump(), oxS(objid), oxS(attr_key));
    // Only the key is needed to drop every value under it.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, attr_key != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objectModDelAttr(call.in(objid), call.in(attr_key), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attrdelval(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                       const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_attrdelval", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_protobj_attrdelval() -- ctx = %s; objid = %s; attr_key = %s; attr_value = %s\n",
                  call.ctxDump(), oxS(objid), oxS(attr_key), oxS(attr_value));
    // The value is required here so that only that one value is taken from the key.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, attr_key != nullptr, attr_value != nullptr},
                     [&](OXCmdResponse& r) {
                         ctx->protocol->objectModDelAttrval(call.in(objid), call.in(attr_key), call.in(attr_value), r);
                     });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attachacl(oxadmin_context ctx, const char* objid, const char* aclid,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_attachacl", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_attachacl() -- ctx = %s; objid = %s; aclid = %s\n", call.ctxDump(),
                  oxS(objid), oxS(aclid));
    // The object id comes first and the ACL id second, which is also the order aclAttach takes
    // them in.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, aclid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->aclAttach(call.in(objid), call.in(aclid), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_detachacl(oxadmin_context ctx, const char* objid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_detachacl", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_detachacl() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    // Detaching takes only the object id; no ACL id is sent to say which ACL is removed.
    return oxSendOne(call, {call.hasContext(), objid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->aclDetach(call.in(objid), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attachauthzrule(oxadmin_context ctx, const char* objid,
                                                            const char* authzruleid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_attachauthzrule", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_attachauthzrule() -- ctx = %s; objid = %s; authzruleid = %s\n",
                  call.ctxDump(), oxS(objid), oxS(authzruleid));
    // The rule id is checked like the object id; a NULL in either stops the call before anything
    // is sent.
    return oxSendOne(call, {call.hasContext(), objid != nullptr, authzruleid != nullptr}, [&](OXCmdResponse& r) {
        ctx->protocol->objectAuthzruleAttach(call.in(objid), call.in(authzruleid), r);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_detachauthzrule(oxadmin_context ctx, const char* objid,
                                                            oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_detachauthzrule", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_detachauthzrule() -- ctx = %s; objid = %s\n", call.ctxDump(),
                  oxS(objid));
    // Like detachacl, only the object is named.
    return oxSendOne(call, {call.hasContext(), objid != nullptr},
                     [&](OXCmdResponse& r) { ctx->protocol->objectAuthzruleDetach(call.in(objid), r); });
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_exists(oxadmin_context ctx, const char* objid, oxadmin_boolean* exists,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::ProtObj, "oxadmin_protobj_exists", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_exists() -- ctx = %s; objid = %s\n", call.ctxDump(), oxS(objid));
    // exists is checked as well, because the result is written through it after the command.
    if (!call.start({call.hasContext(), objid != nullptr, exists != nullptr})) return OXADMIN_FALSE;
    // "/a/b/" names "/a/b"; one slash is dropped, and a name of two bytes ("//") is sent as it is.
    std::string name = call.in(objid).str();
    // Only names longer than two bytes lose one trailing slash: "/" stays as it is, and "/a//"
    // becomes "/a/".
    if (name.size() > 2 && name.back() == '/') name.pop_back();
    // found starts at 0, and any nonzero value that objectExists writes is reported as TRUE.
    std::uint32_t found = 0;
    OXCmdResponse reply;
    ctx->protocol->objectExists(ZUTF8String_6_0(std::move(name)), found, reply);
    *exists = found ? OXADMIN_TRUE : OXADMIN_FALSE;
    // *exists has already been written before this trace, whatever the reply says; finish then
    // decides the return value from the reply.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_exists() returned value is exists = %i\n", *exists);
    return call.finish(reply);
}

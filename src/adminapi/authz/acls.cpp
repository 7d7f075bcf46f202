// The ACL operations (trace sub-component 4). Entry and description changes read the whole ACL,
// edit it and write it back; the record keeps the revision it was read with, so the server refuses
// the write when the ACL changed in between instead of losing the other change.
#include "adminapi/authz/acl_handle.h"
#include "adminapi/authz/record_rewrite.h"
#include "adminapi/frame/call_io.h"
#include "wire/acl_record.h"

#include <oxadmin/oxadmin.h>

namespace {

using oxacl::Entry;

// Reads the ACL, lets edit change the record (under its scope) and writes the whole record back.
// When edit finds nothing to change (it returns false), the read's reply is the answer and
// nothing is written.
template <class Edit>
oxadmin_boolean rewrite(const OxApiCall& call, const char* aclid, Edit edit) {
    // Show reads the record and set writes it back. The edit's bool picks between writing and
    // keeping. The last callback does nothing with the text it is given.
    return oxRewrite(
        call, aclid, &commandProtocol::aclShow, &commandProtocol::aclSet,
        [&](RVObject& record, const char* sc) { return edit(record, sc) ? OxEdit::Write : OxEdit::Keep; },
        [](const ZUTF8String_6_0&) {});
}

// Removes entry e; with actions, adds it again last with those permissions. false when there was
// nothing to remove and nothing to add.
bool editEntry(RVObject& record, const char* sc, const Entry& e, const char* actions) {
    // The entry is looked up in the record being rewritten, not in any handle the caller holds.
    const long found = oxacl::find(record, sc, e);
    // Removing an entry that is absent writes nothing, and the call answers with the read's reply.
    if (found < 0 && !actions) return false;
    // Id, type and actions each hold one value per entry at the same index. Deleting all three at
    // found keeps the other entries lined up.
    if (found >= 0)
        for (const char* name : {oxacl::kEntryId, oxacl::kEntryType, oxacl::kEntryActions})
            record.deleteName(name, static_cast<std::size_t>(found), sc);
    if (actions) {
        // Entries that are not named get an empty id, so the three value lists stay the same
        // length.
        record.addStringValue(oxacl::kEntryId, e.named() ? e.id : "", sc);
        record.addIntegerValue(oxacl::kEntryType, e.type, sc);
        record.addStringValue(oxacl::kEntryActions, actions, sc);  // the caller's bytes, unconverted
    }
    // The count is recomputed from the entry types. For example, replacing one of 3 entries
    // deletes down to 2, adds back to 3 and writes 3.
    oxReplace(record, sc, oxacl::kEntryCount, static_cast<std::uint32_t>(record.length(oxacl::kEntryType, sc)));
    return true;
}

// Sets (actions given) or removes (actions NULL) one entry; id is the caller's user or group name.
oxadmin_boolean changeEntry(const OxApiCall& call, const char* aclid, oxacl::EntryType type, const char* id,
                            const char* actions) {
    // The id is converted once, before the read. utf8Id outlives the edit that views its bytes.
    const ZUTF8String_6_0 utf8Id = call.in(id);
    return rewrite(call, aclid, [&](RVObject& record, const char* sc) {
        // Setting an entry that already exists moves it to the end of the entry order.
        return editEntry(record, sc, {type, utf8Id.getChars()}, actions);
    });
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_acl_create(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_create() -- ctx = %s; aclid = %s\n", call.ctxDump(), oxS(aclid));
    if (!call.start({call.hasContext(), aclid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The ACL name is converted with call.in before it is sent.
    ctx->protocol->aclCreate(call.in(aclid), reply);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_create() ()\n");
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_delete(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_delete() -- ctx = %s; aclid = %s\n", call.ctxDump(), oxS(aclid));
    if (!call.start({call.hasContext(), aclid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The delete is one command, with no read first.
    ctx->protocol->aclDelete(call.in(aclid), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_list(oxadmin_context ctx, unsigned int* count, char*** aclids,
                                             oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_list() -- ctx = %s\n", call.ctxDump());
    // The out-arguments are cleared only after they are known to be non-NULL.
    if (!call.start({call.hasContext(), count != nullptr, aclids != nullptr})) return OXADMIN_FALSE;
    *count = 0;
    *aclids = nullptr;
    RVObject names;
    OXCmdResponse reply;
    ctx->protocol->aclList(names, reply);
    // Names are converted only on a good reply. A failed conversion resets *count and ends with
    // OXADMIN_FALSE instead of the reply.
    if (reply.isOk() && !convertSelectedNamesToArray(oxCodesetOf(ctx), names, oxattr::kAclId, count, aclids)) {
        *count = 0;
        call.traceFailure("can't convertSelectedNamesToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_list() returns count = %i; aclids = %s\n", *count,
                  oxListDump(*aclids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_get(oxadmin_context ctx, const char* aclid, oxadmin_acl* acl,
                                            oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_get() -- ctx = %s; aclid = %s\n", call.ctxDump(), oxS(aclid));
    if (!call.start({call.hasContext(), aclid != nullptr, acl != nullptr})) return OXADMIN_FALSE;
    *acl = nullptr;
    OXCmdResponse reply;
    // oxFetch shows the ACL and builds the handle into *acl. A false return ends the call at once.
    if (!oxFetch(call, &commandProtocol::aclShow, aclid, acl, "*acl is NULL", reply)) return OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_get returns the acl = %s\n", oxHandleId(*acl));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_setdescription(oxadmin_context ctx, const char* aclid,
                                                       const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_setdescription() --  ctx = %s; aclid = %s; description = %s\n",
                  call.ctxDump(), oxS(aclid), oxS(description));
    if (!call.start({call.hasContext(), aclid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    // The description is converted before the read. The edit always returns true, so the record is
    // always written back.
    const ZUTF8String_6_0 text = call.in(description);
    return rewrite(call, aclid, [&](RVObject& record, const char* sc) {
        oxReplace(record, sc, oxacl::kDescription, text);
        return true;
    });
}

OXADMIN_API oxadmin_boolean oxadmin_acl_setuser(oxadmin_context ctx, const char* aclid, const char* userid,
                                                const char* actions, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_setuser", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_setuser() -- ctx = %s; aclid = %s; userid = %s; actions = %s\n",
                  call.ctxDump(), oxS(aclid), oxS(userid), oxS(actions));
    if (!call.start({call.hasContext(), aclid != nullptr, userid != nullptr, actions != nullptr})) return OXADMIN_FALSE;
    // A non-NULL actions makes changeEntry set the entry. NULL actions is refused by start above.
    return changeEntry(call, aclid, oxacl::User, userid, actions);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_setgroup(oxadmin_context ctx, const char* aclid, const char* groupid,
                                                 const char* actions, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_setgroup", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_setgroup() -- ctx = %s; aclid = %s; groupid = %s; actions = %s\n",
                  call.ctxDump(), oxS(aclid), oxS(groupid), oxS(actions));
    if (!call.start({call.hasContext(), aclid != nullptr, groupid != nullptr, actions != nullptr}))
        return OXADMIN_FALSE;
    return changeEntry(call, aclid, oxacl::Group, groupid, actions);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_setanyother(oxadmin_context ctx, const char* aclid, const char* actions,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_setanyother", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_setanyother() -- ctx = %s; aclid = %s actions = %s\n", call.ctxDump(),
                  oxS(aclid), oxS(actions));
    if (!call.start({call.hasContext(), aclid != nullptr, actions != nullptr})) return OXADMIN_FALSE;
    // AnyOther entries carry no id. Non-NULL actions sets the entry.
    return changeEntry(call, aclid, oxacl::AnyOther, nullptr, actions);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_setunauth(oxadmin_context ctx, const char* aclid, const char* actions,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_setunauth", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_setunauth() --  ctx = %s; aclid = %s; actions = %s\n", call.ctxDump(),
                  oxS(aclid), oxS(actions));
    if (!call.start({call.hasContext(), aclid != nullptr, actions != nullptr})) return OXADMIN_FALSE;
    // Unauthenticated entries carry no id either.
    return changeEntry(call, aclid, oxacl::Unauthenticated, nullptr, actions);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_removeuser(oxadmin_context ctx, const char* aclid, const char* userid,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_removeuser", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_removeuser() -- ctx = %s; aclid = %s; userid = %s\n", call.ctxDump(),
                  oxS(aclid), oxS(userid));
    if (!call.start({call.hasContext(), aclid != nullptr, userid != nullptr})) return OXADMIN_FALSE;
    // NULL actions makes changeEntry remove the entry only.
    return changeEntry(call, aclid, oxacl::User, userid, nullptr);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_removegroup(oxadmin_context ctx, const char* aclid, const char* groupid,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_removegroup", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_removegroup() -- ctx = %s; aclid = %s; groupid = %s\n",
                  call.ctxDump(), oxS(aclid), oxS(groupid));
    if (!call.start({call.hasContext(), aclid != nullptr, groupid != nullptr})) return OXADMIN_FALSE;
    return changeEntry(call, aclid, oxacl::Group, groupid, nullptr);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_removeanyother(oxadmin_context ctx, const char* aclid,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_removeanyother", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_removeanyother() -- ctx = %s; aclid = %s\n", call.ctxDump(),
                  oxS(aclid));
    if (!call.start({call.hasContext(), aclid != nullptr})) return OXADMIN_FALSE;
    // Removing with no id and no actions drops the AnyOther entry, if there is one.
    return changeEntry(call, aclid, oxacl::AnyOther, nullptr, nullptr);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_removeunauth(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_removeunauth", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_removeunauth() -- ctx = %s; aclid = %s\n", call.ctxDump(),
                  oxS(aclid));
    if (!call.start({call.hasContext(), aclid != nullptr})) return OXADMIN_FALSE;
    // The same removal for the Unauthenticated entry.
    return changeEntry(call, aclid, oxacl::Unauthenticated, nullptr, nullptr);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_attrput(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_attrput", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_attrput() -- ctx = %s; aclid = %s; attr_key= %s; attr_value = %s\n",
                  call.ctxDump(), oxS(aclid), oxS(attr_key), oxS(attr_value));
    if (!call.start({call.hasContext(), aclid != nullptr, attr_key != nullptr, attr_value != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Extended attributes go to the server as one command, with no read and no rewrite of the
    // record.
    ctx->protocol->aclModSetAttr(call.in(aclid), call.in(attr_key), call.in(attr_value), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_attrdelkey(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_attrdelkey", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_attrdelkey() -- ctx = %s; aclid = %s; attr_key= %s\n",
                  call.ctxDump(), oxS(aclid), oxS(attr_key));
    if (!call.start({call.hasContext(), aclid != nullptr, attr_key != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // The whole key is deleted on the server in one command.
    ctx->protocol->aclModDelAttr(call.in(aclid), call.in(attr_key), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_acl_attrdelval(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                   const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Acl, "oxadmin_acl_attrdelval", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_attrdelval() -- ctx = %s; aclid = %s; attr_key= %s; attr_value= %s\n",
                  call.ctxDump(), oxS(aclid), oxS(attr_key), oxS(attr_value));
    if (!call.start({call.hasContext(), aclid != nullptr, attr_key != nullptr, attr_value != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Only the given value of the key is deleted, in one command.
    ctx->protocol->aclModDelAttrval(call.in(aclid), call.in(attr_key), call.in(attr_value), reply);
    return call.finishTraced(reply);
}

// The ACL handle's local readers: no context, no server traffic. Their trace lines (sub-component
// 4) name the handle by its ACL name.
#include "adminapi/authz/acl_handle.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

#include <algorithm>
#include <cstring>

namespace {

using oxacl::Entry;

// Readers have no context and no response, so nothing is sent to the server.
OxApiCall reader(const char* name) { return OxApiCall(OxFamily::Acl, name, nullptr, nullptr); }

// "returned OXADMIN_FALSE, <what> is NULL" for a missing argument of a reader.
oxadmin_boolean missing(const OxApiCall& call, const char* what) {
    OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, %s is NULL\n", call.name(), what);
    return OXADMIN_FALSE;
}

// A new copy of the permission string of the first entry matching e; NULL without one.
char* permissions(const OxApiCall& call, oxadmin_acl acl, const Entry& e) {
    char* perms = nullptr;
    // A named entry (user or group) with no id, or a NULL acl, gives -1 without searching. Entries
    // that are not named are searched without an id.
    const long i = acl && (!e.named() || e.id) ? acl->find(e) : -1;
    if (i >= 0) {
        // The value at the found index of kEntryActions is the permission string of that same
        // entry, read under the handle's scope.
        const ZUTF8String_6_0 value = acl->object.getStringValue(oxacl::kEntryActions, i, acl->sc());
        // The copy is made with its explicit length and belongs to the caller.
        perms = oxNewString(value.getChars(), value.length());
    }
    if (perms)
        OX_TRACE_CALL(call, "API EXIT: %s() returns perms = %s\n", call.name(), perms);
    else
        OX_TRACE_CALL(call, "API EXIT: %s() returned NULL\n", call.name());
    return perms;
}

// Frees the first count strings and then the array. Slots past count are NULL or unused.
void release(char** ids, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) oxadmin_free(ids[i]);
    oxadmin_free(ids);
}

// The ids of the entries of one type (users or groups), in entry order. idsName names the out
// argument in the trace lines.
oxadmin_boolean listIds(const char* name, oxadmin_acl acl, oxacl::EntryType type, unsigned int* count, char*** ids,
                        const char* idsName) {
    const OxApiCall call = reader(name);
    OX_TRACE_CALL(call, "API ENTRY: %s() -- aclid = %s\n", name, oxHandleId(acl));
    if (!acl) return missing(call, "acl");
    if (!count) return missing(call, "count");
    if (!ids) return missing(call, idsName);
    *count = 0;
    *ids = nullptr;
    // Every read below is made under the ACL's scope.
    const char* sc = acl->sc();
    // Sized by the recorded count, but never past the entries the record really holds.
    const std::size_t n = std::min<std::size_t>(acl->object.integerValue(oxacl::kEntryCount, 0, sc),
                                                acl->object.length(oxacl::kEntryType, sc));
    char** out = nullptr;
    unsigned int found = 0;
    if (n > 0) {
        // The array is sized for all entries, not just those of the type, so found never passes n.
        out = static_cast<char**>(soxadmin_memory::new2(n * sizeof(char*), OX_CLASS_PLAIN));
        if (!out) {
            OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, *%s is NULL\n", name, idsName);
            return OXADMIN_FALSE;
        }
        // Zeroed so that slots never filled are NULL.
        std::memset(out, 0, n * sizeof(char*));
        for (std::size_t i = 0; i < n; ++i) {
            // Entries of the other types are skipped and leave no gap, since found counts only
            // matches.
            if (acl->object.integerValue(oxacl::kEntryType, i, sc) != type) continue;
            const ZUTF8String_6_0 id = acl->object.getStringValue(oxacl::kEntryId, i, sc);
            out[found] = oxNewString(id.getChars(), id.length());
            if (!out[found]) {
                // Only the strings made before this one are freed, together with the array.
                release(out, found);
                OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, %s[count] is NULL\n", name, idsName);
                return OXADMIN_FALSE;
            }
            ++found;
        }
        // No entry of the type: no array, so a caller that frees only what it counted leaks nothing.
        if (found == 0) {
            oxadmin_free(out);
            out = nullptr;
        }
    }
    *count = found;
    *ids = out;
    OX_TRACE_CALL(call, "API EXIT: %s() returns count = %i; %s = %s and OXADMIN_TRUE\n", name, found, idsName,
                  oxListDump(out, found).c_str());
    return OXADMIN_TRUE;
}

}  // namespace

OXADMIN_API const char* oxadmin_acl_getid(oxadmin_acl acl) {
    const OxApiCall call = reader("oxadmin_acl_getid");
    // No new string is made here. The text comes from the handle.
    const char* id = acl ? acl->text(oxadmin_acl_s::AclId) : nullptr;
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_acl_getid() returns the value = %s\n", oxS(id));
    return id;
}

OXADMIN_API const char* oxadmin_acl_getdescription(oxadmin_acl acl) {
    const OxApiCall call = reader("oxadmin_acl_getdescription");
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_acl_getdescription() -- aclid = %s\n", oxHandleId(acl));
    return acl ? acl->text(oxadmin_acl_s::Description) : nullptr;
}

OXADMIN_API oxadmin_boolean oxadmin_acl_listusers(oxadmin_acl acl, unsigned int* count, char*** userids) {
    return listIds("oxadmin_acl_listusers", acl, oxacl::User, count, userids, "userids");
}

OXADMIN_API oxadmin_boolean oxadmin_acl_listgroups(oxadmin_acl acl, unsigned int* count, char*** groupids) {
    return listIds("oxadmin_acl_listgroups", acl, oxacl::Group, count, groupids, "groupids");
}

OXADMIN_API char* oxadmin_acl_getuser(oxadmin_acl acl, const char* userid) {
    const OxApiCall call = reader("oxadmin_acl_getuser");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_getuser() -- aclid = %s; userid = %s\n", oxHandleId(acl), oxS(userid));
    // The user id is matched with the caller's bytes as given, with no conversion, against the
    // stored ids.
    return permissions(call, acl, {oxacl::User, userid});
}

OXADMIN_API char* oxadmin_acl_getgroup(oxadmin_acl acl, const char* groupid) {
    const OxApiCall call = reader("oxadmin_acl_getgroup");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_getgroup() -- aclid = %s; groupid = %s\n", oxHandleId(acl),
                  oxS(groupid));
    return permissions(call, acl, {oxacl::Group, groupid});
}

OXADMIN_API char* oxadmin_acl_getanyother(oxadmin_acl acl) {
    const OxApiCall call = reader("oxadmin_acl_getanyother");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_getanyother() -- aclid = %s\n", oxHandleId(acl));
    // No id is passed. permissions() searches without one only for entries that are not named().
    return permissions(call, acl, {oxacl::AnyOther, nullptr});
}

OXADMIN_API char* oxadmin_acl_getunauth(oxadmin_acl acl) {
    const OxApiCall call = reader("oxadmin_acl_getunauth");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_getunauth() -- acld= %s\n", oxHandleId(acl));
    return permissions(call, acl, {oxacl::Unauthenticated, nullptr});
}

OXADMIN_API oxadmin_boolean oxadmin_acl_attrlist(oxadmin_acl acl, unsigned int* count, char*** attr_list) {
    const OxApiCall call = reader("oxadmin_acl_attrlist");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_attrlist() -- aclid = %s\n", oxHandleId(acl));
    // A missing argument returns OXADMIN_FALSE without the "is NULL" trace lines that attrget
    // writes.
    if (!acl || !count || !attr_list) return OXADMIN_FALSE;
    // The extended attribute names are returned in the handle's code set.
    if (!oxExtAttrNames(*acl, acl->codeset.getChars(), count, attr_list)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_attrlist() returnsOXADMIN_FALSE, can't convertListToArray\n");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_attrlist() returns count = %i; attr_list= %s\n", *count,
                  oxListDump(*attr_list, *count).c_str());
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_acl_attrget(oxadmin_acl acl, const char* attr_key, unsigned int* count,
                                                char*** attr_value) {
    const OxApiCall call = reader("oxadmin_acl_attrget");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_acl_attrget() -- aclid = %s; attr_key= %s\n", oxHandleId(acl),
                  oxS(attr_key));
    if (!acl) return missing(call, "acl");
    if (!attr_key) return missing(call, "attr_key");
    if (!count) return missing(call, "count");
    if (!attr_value) return missing(call, "attr_value");
    // The values of attr_key are returned in the handle's code set.
    if (!oxExtAttrValues(*acl, acl->codeset.getChars(), attr_key, count, attr_value)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_attrget() returnsOXADMIN_FALSE, can't convertListToArray\n");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_acl_attrget() returns count = %i; attr_value= %s\n", *count,
                  oxListDump(*attr_value, *count).c_str());
    return OXADMIN_TRUE;
}

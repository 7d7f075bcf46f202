// The protected-object handle's local readers: no context, no server traffic; NULL, 0 or FALSE
// for a NULL handle or out pointer. Their trace lines (sub-component 5) name the handle by its id.
#include "adminapi/authz/acl_handle.h"
#include "adminapi/authz/pop_handle.h"
#include "adminapi/authz/protobj_handle.h"
#include "adminapi/authz/rule_handle.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

#include <initializer_list>
#include <utility>

namespace {

using Text = oxadmin_protobj_s::Text;

// Reader calls carry no context and no response; they exist only so that the trace lines have a
// family and a name.
OxApiCall reader(const char* name) { return OxApiCall(OxFamily::ProtObj, name, nullptr, nullptr); }

void traceReader(const char* name, oxadmin_protobj obj) {
    const OxApiCall call = reader(name);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: %s() protobjid = %s\n", name, oxHandleId(obj));
}

const char* heldText(const char* name, oxadmin_protobj obj, Text text) {
    traceReader(name, obj);
    // A NULL handle gives NULL, after the trace line has already been written.
    return obj ? obj->text(text) : nullptr;
}

// A new handle H of what is attached to the object, built from the object's own snapshot: the
// attached record travels in the same reply under the attached name. NULL when nothing is
// attached: an inherited ACL, POP or rule is not the object's to hand out.
template <class H>
H* attached(const char* name, oxadmin_protobj obj, const char* attachedName) {
    traceReader(name, obj);
    // All three kinds (ACL, POP and rule) are gated first on the effective-ACL field being present
    // in the snapshot, and then on their own attached field.
    if (!obj || obj->raw(oxobj::kEffectiveAcl).isEmpty()) return nullptr;
    const ZUTF8String_6_0 scope = obj->raw(attachedName);
    if (scope.isEmpty()) return nullptr;
    // The new handle shares the object's record and codeset, and it is scoped by the attached
    // name.
    return oxMakeHandle<H>(H::kClass, obj->object, scope, obj->codeset);
}

// The name of the first argument that is NULL, or NULL when all are set.
const char* firstMissing(std::initializer_list<std::pair<const char*, const void*>> args) {
    // Arguments are tested in list order, so with attr_key and count both NULL the name returned
    // is "attr_key".
    for (const auto& [name, value] : args)
        if (!value) return name;
    return nullptr;
}

// Clears the caller's count and array when both are given; false (with nothing written to the
// missing one) otherwise.
bool clearOut(unsigned int* count, char*** array) {
    // For example, if count is given but array is NULL, the result is false and *count is left as
    // it was.
    if (!count || !array) return false;
    *count = 0;
    *array = nullptr;
    return true;
}

}  // namespace

OXADMIN_API const char* oxadmin_protobj_getid(oxadmin_protobj obj) {
    const OxApiCall call = reader("oxadmin_protobj_getid");
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_protobj_getid() -- returns the value = %s\n", oxHandleId(obj));
    // This works like heldText but traces the id it returns instead of writing the plain reader
    // line.
    return obj ? obj->text(Text::Id) : nullptr;
}

OXADMIN_API const char* oxadmin_protobj_getdesc(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_getdesc", obj, Text::Description);
}

OXADMIN_API unsigned int oxadmin_protobj_gettype(oxadmin_protobj obj) {
    traceReader("oxadmin_protobj_gettype", obj);
    // 0 is both the default for a missing type and the result for a NULL handle.
    return obj ? obj->object.integerValue(oxobj::kType, 0, obj->sc()) : 0;
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_getpolicyattachable(oxadmin_protobj obj) {
    traceReader("oxadmin_protobj_getpolicyattachable", obj);
    // A NULL handle gives FALSE before the record is read.
    return obj && obj->object.booleanValue(oxobj::kPolicyAttachable, 0, obj->sc()) ? OXADMIN_TRUE : OXADMIN_FALSE;
}

OXADMIN_API const char* oxadmin_protobj_getaclid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_getaclid", obj, Text::Acl);
}

OXADMIN_API const char* oxadmin_protobj_getpopid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_getpopid", obj, Text::Pop);
}

OXADMIN_API const char* oxadmin_protobj_getauthzruleid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_getauthzruleid", obj, Text::Rule);
}

OXADMIN_API const char* oxadmin_protobj_geteffaclid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_geteffaclid", obj, Text::EffAcl);
}

OXADMIN_API const char* oxadmin_protobj_geteffpopid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_geteffpopid", obj, Text::EffPop);
}

OXADMIN_API const char* oxadmin_protobj_geteffauthzruleid(oxadmin_protobj obj) {
    return heldText("oxadmin_protobj_geteffauthzruleid", obj, Text::EffRule);
}

OXADMIN_API oxadmin_acl oxadmin_protobj_getacl(oxadmin_protobj obj) {
    return attached<oxadmin_acl_s>("oxadmin_protobj_getacl", obj, oxobj::kAttachedAcl);
}

OXADMIN_API oxadmin_pop oxadmin_protobj_getpop(oxadmin_protobj obj) {
    return attached<oxadmin_pop_s>("oxadmin_protobj_getpop", obj, oxobj::kAttachedPop);
}

OXADMIN_API oxadmin_authzrule oxadmin_protobj_getauthzrule(oxadmin_protobj obj) {
    return attached<oxadmin_authzrule_s>("oxadmin_protobj_getauthzrule", obj, oxobj::kAttachedRule);
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attrlist(oxadmin_protobj obj, unsigned int* count, char*** attr_list) {
    const OxApiCall call = reader("oxadmin_protobj_attrlist");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_attrlist() -- protobj  = %s", oxHandleId(obj));
    // The outs are cleared before obj is tested, so a NULL handle still leaves the caller with 0
    // and NULL when both pointers are given.
    if (!clearOut(count, attr_list) || !obj) return OXADMIN_FALSE;
    // Inherited attributes are not listed here: the result is FALSE, with the outs already zeroed;
    // effattrlist is the reader that lists them.
    if (obj->inheritsAttributes()) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_protobj_attrlist() returned OXADMIN_FALSE, attributes for this object are "
                      "effective\n");
        return OXADMIN_FALSE;
    }
    // Names are converted into the handle's own codeset.
    if (!oxExtAttrNames(*obj, obj->codeset.getChars(), count, attr_list)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_attrlist() returns count = %i; attrs_list = %s and OXADMIN_TRUE\n",
                  *count, oxListDump(*attr_list, *count).c_str());
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_attrget(oxadmin_protobj obj, const char* attr_key, unsigned int* count,
                                                    char*** attr_value) {
    const OxApiCall call = reader("oxadmin_protobj_attrget");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_attrget() -- protobj = %s; attr_key = %s\n", oxHandleId(obj),
                  oxS(attr_key));
    if (const char* missing =
            firstMissing({{"protobj", obj}, {"attr_key", attr_key}, {"count", count}, {"attr_value", attr_value}})) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_attrget() returned OXADMIN_FALSE, input parameter %s is NULL\n",
                      missing);
        return OXADMIN_FALSE;
    }
    // The result of clearOut is ignored because firstMissing has already shown that both pointers
    // are non-NULL.
    clearOut(count, attr_value);
    // Unlike attrlist, the inherited case here returns TRUE with a count of 0.
    if (obj->inheritsAttributes()) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_protobj_attrget() returned OXADMIN_TRUE (but attributes for this object are "
                      "inherited)\n");
        return OXADMIN_TRUE;
    }
    if (!oxExtAttrValues(*obj, obj->codeset.getChars(), attr_key, count, attr_value)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_attrget() returned OXADMIN_TRUE & local attr count = %i\n", *count);
    return OXADMIN_TRUE;
}

OXADMIN_API const char* oxadmin_protobj_effattrlist(oxadmin_protobj obj, unsigned int* count, char*** attr_list) {
    const OxApiCall call = reader("oxadmin_protobj_effattrlist");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_effattrlist() -- protobj  = %s", oxHandleId(obj));
    // NULL is returned both for bad arguments and for a failed conversion; the caller cannot tell
    // these apart.
    if (!clearOut(count, attr_list) || !obj) return nullptr;
    // The names are listed whether or not they are inherited; what this returns says where they
    // come from.
    if (!oxExtAttrNames(*obj, obj->codeset.getChars(), count, attr_list)) return nullptr;
    OX_TRACE_CALL(call, "API EXIT LINE1: oxadmin_protobj_effattrlist() returns count = %i; attrs_list = %s \n", *count,
                  oxListDump(*attr_list, *count).c_str());
    if (obj->inheritsAttributes()) {
        OX_TRACE_CALL(call, "API EXIT LINE2: oxadmin_protobj_effattrlist() returns effprotobjloc (inherited) = %s\n",
                      obj->attrSource.c_str());
        // The pointer comes from the handle's attrSource and stays valid only while that string is
        // neither changed nor freed.
        return obj->attrSource.c_str();
    }
    OX_TRACE_CALL(call, "API EXIT LINE2: oxadmin_protobj_effattrlist() returns effprotobjloc (not inherited) = %s\n",
                  obj->text(Text::Id));
    return obj->text(Text::Id);
}

OXADMIN_API oxadmin_boolean oxadmin_protobj_effattrget(oxadmin_protobj obj, const char* effattr_key,
                                                       unsigned int* count, char*** attr_value) {
    const OxApiCall call = reader("oxadmin_protobj_effattrget");
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_protobj_effattrget() -- protobj = %s; effattr_key = %s\n", oxHandleId(obj),
                  oxS(effattr_key));
    if (const char* missing = firstMissing(
            {{"protobj", obj}, {"effattr_key", effattr_key}, {"count", count}, {"attr_value", attr_value}})) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_effattrget() returned OXADMIN_FALSE, %s is NULL\n", missing);
        return OXADMIN_FALSE;
    }
    // No inheritance test is made, so the values are returned whether they are the object's own or
    // inherited.
    if (!oxExtAttrValues(*obj, obj->codeset.getChars(), effattr_key, count, attr_value)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_protobj_effattrget() returned OXADMIN_TRUE\n");
    return OXADMIN_TRUE;
}

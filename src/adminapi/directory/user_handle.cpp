// The user handle's accessors: no context, no server traffic, NULL or 0 for a NULL handle. Their
// trace lines (sub-component 1) name the handle by its user id.
#include "adminapi/directory/user_handle.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

#include <cstring>

namespace {

using Text = oxadmin_user_s::Text;

const char* idOf(oxadmin_user user) { return oxHandleId(user); }

// One held text, with the ENTRY and EXIT lines the text accessors share.
const char* heldText(const char* name, oxadmin_user user, Text text) {
    // Like every accessor here the frame has no context and no response; it exists only for the
    // ENTRY and EXIT lines on the users sub-component.
    OxApiCall call(OxFamily::Users, name, nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: %s() userid = %s\n", name, idOf(user));
    // The Text index selects a slot in kTexts order: LoginId 0, Description 1, Dn 2, Cn 3, Sn 4,
    // so Text::Dn reads the kDn attribute's text.
    const char* value = user ? user->text(text) : nullptr;
    OX_TRACE_CALL(call, "API EXIT: %s() returns the value = %s\n", name, oxS(value));
    return value;
}

// One boolean of the record.
oxadmin_boolean heldFlag(const char* name, oxadmin_user user, const char* attribute) {
    OxApiCall call(OxFamily::Users, name, nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: %s() userid = %s\n", name, idOf(user));
    // A NULL handle gives OXADMIN_FALSE without touching the record; any true boolean from the
    // record becomes exactly OXADMIN_TRUE.
    const oxadmin_boolean value = user && user->boolean(attribute) ? OXADMIN_TRUE : OXADMIN_FALSE;
    OX_TRACE_CALL(call, "API EXIT: %s() returns the boolean = %i\n", name, value);
    return value;
}

}  // namespace

OXADMIN_API const char* oxadmin_user_getid(oxadmin_user user) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_getid", nullptr, nullptr);
    // Unlike the other accessors this line names no id, only whether the handle was NULL.
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_user_getid() -- %s\n",
                  user ? "user is NOT NULL, user id was returned" : "user is NULL");
    return user ? user->text(Text::LoginId) : nullptr;
}

OXADMIN_API const char* oxadmin_user_getdescription(oxadmin_user user) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_getdescription", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_user_getdescription() userid = %s; ", idOf(user));
    return user ? user->text(Text::Description) : nullptr;
}

// The dn, cn and sn accessors share heldText, which writes both the ENTRY and the EXIT line.
OXADMIN_API const char* oxadmin_user_getdn(oxadmin_user user) { return heldText("oxadmin_user_getdn", user, Text::Dn); }
OXADMIN_API const char* oxadmin_user_getcn(oxadmin_user user) { return heldText("oxadmin_user_getcn", user, Text::Cn); }
OXADMIN_API const char* oxadmin_user_getsn(oxadmin_user user) { return heldText("oxadmin_user_getsn", user, Text::Sn); }

OXADMIN_API oxadmin_boolean oxadmin_user_getaccountvalid(oxadmin_user user) {
    return heldFlag("oxadmin_user_getaccountvalid", user, oxattr::kAccountValid);
}

OXADMIN_API oxadmin_boolean oxadmin_user_getpasswordvalid(oxadmin_user user) {
    return heldFlag("oxadmin_user_getpasswordvalid", user, oxattr::kPasswordValid);
}

OXADMIN_API oxadmin_boolean oxadmin_user_getssouser(oxadmin_user user) {
    // The SSO flag is read from the kGsoUser attribute.
    return heldFlag("oxadmin_user_getssouser", user, oxattr::kGsoUser);
}

OXADMIN_API unsigned int oxadmin_user_getauthmech(oxadmin_user user) {
    OxApiCall call(OxFamily::Users, "oxadmin_user_getauthmech", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getauthmech() userid = %s\n", idOf(user));
    // Only the first value (index 0) of the mechanism attribute is read; a NULL handle gives an
    // empty text without reading anything.
    const ZUTF8String_6_0 mech = user ? user->object.getStringValue(oxattr::kAuthMech, 0, nullptr) : ZUTF8String_6_0();
    // For a NULL handle the EXIT line shows "NULL (0)", matching the 0 returned.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getauthmech() returns the auth mech = %s\n",
                  user ? mech.getChars() : "NULL (0)");
    // Any mechanism text naming LDAP is LDAP (1); everything else is DCE (0).
    return user && std::strstr(mech.getChars(), "LDAP") ? 1u : 0u;
}

// The rule handle's accessors: no context, no server traffic, NULL for a NULL handle (trace
// sub-component 15).
#include "adminapi/authz/rule_handle.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

namespace {

using Text = oxadmin_authzrule_s::Text;

// Shared body of the four getters. The call is built with no context and no response, so tracing
// is its only effect before the read.
const char* heldText(const char* name, oxadmin_authzrule rule, Text text) {
    OxApiCall call(OxFamily::AuthzRule, name, nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: %s() ruleid = %s\n", name, oxHandleId(rule));
    // A NULL handle gives NULL rather than being dereferenced. Text::Name is index 0, and
    // kTexts[0] is oxattr::kName. The other getters follow the same order: Description, RuleText
    // (attribute text) and FailReason (attribute reason).
    return rule ? rule->text(text) : nullptr;
}

}  // namespace

OXADMIN_API const char* oxadmin_authzrule_getid(oxadmin_authzrule rule) {
    return heldText("oxadmin_authzrule_getid", rule, Text::Name);
}

OXADMIN_API const char* oxadmin_authzrule_getdescription(oxadmin_authzrule rule) {
    return heldText("oxadmin_authzrule_getdescription", rule, Text::Description);
}

OXADMIN_API const char* oxadmin_authzrule_getruletext(oxadmin_authzrule rule) {
    return heldText("oxadmin_authzrule_getruletext", rule, Text::RuleText);
}

OXADMIN_API const char* oxadmin_authzrule_getfailreason(oxadmin_authzrule rule) {
    return heldText("oxadmin_authzrule_getfailreason", rule, Text::FailReason);
}

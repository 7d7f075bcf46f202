// The group handle's accessors: no context, no server traffic, NULL for a NULL handle. Their
// trace lines (sub-component 2) name the handle by its group id.
#include "adminapi/directory/group_handle.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

namespace {

using Text = oxadmin_group_s::Text;

const char* heldText(const char* name, oxadmin_group group, Text text) {
    OxApiCall call(OxFamily::Groups, name, nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: %s() -- groupid = %s\n", name, oxHandleId(group));
    return group ? group->text(text) : nullptr;
}

}  // namespace

OXADMIN_API const char* oxadmin_group_getid(oxadmin_group group) {
    OxApiCall call(OxFamily::Groups, "oxadmin_group_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_group_getid() -- %s\n",
                  group ? "Group is NOT NULL, group id was returned" : "Group is NULL");
    return group ? group->text(Text::GroupId) : nullptr;
}

OXADMIN_API const char* oxadmin_group_getdescription(oxadmin_group group) {
    return heldText("oxadmin_group_getdescription", group, Text::Description);
}

OXADMIN_API const char* oxadmin_group_getdn(oxadmin_group group) {
    return heldText("oxadmin_group_getdn", group, Text::Dn);
}

OXADMIN_API const char* oxadmin_group_getcn(oxadmin_group group) {
    return heldText("oxadmin_group_getcn", group, Text::Cn);
}

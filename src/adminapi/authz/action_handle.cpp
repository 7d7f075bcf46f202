// The action handle's accessors: no context, no server traffic, NULL for a NULL handle (trace
// sub-component 11).
#include "adminapi/authz/action_handle.h"
#include "adminapi/frame/api_call.h"

#include <oxadmin/oxadmin.h>

namespace {

// A NULL handle prints as the literal "NULL" so the trace's %s never receives a null pointer,
// while the getters themselves return nullptr for it.
const char* idOf(oxadmin_action action) { return action ? action->id() : "NULL"; }

}  // namespace

OXADMIN_API const char* oxadmin_action_getid(oxadmin_action action) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_action_getid() returns the value = %s\n", idOf(action));
    // The id is the handle's scope text, which is the action's name as held in the group record;
    // unlike description and type, it is not converted into the caller's code set.
    return action ? action->id() : nullptr;
}

OXADMIN_API const char* oxadmin_action_getdescription(oxadmin_action action) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_getdescription", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_action_getdescription() -- actionid = %s\n", idOf(action));
    // The pointer refers into the handle's own std::string, so it is valid only while that handle
    // lives.
    return action ? action->description.c_str() : nullptr;
}

OXADMIN_API const char* oxadmin_action_gettype(oxadmin_action action) {
    OxApiCall call(OxFamily::Action, "oxadmin_action_gettype", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_action_gettype() -- actionid = %s\n", idOf(action));
    return action ? action->type.c_str() : nullptr;
}

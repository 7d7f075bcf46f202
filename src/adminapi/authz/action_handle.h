// The action handle (memory class 7): one action of a listed group. It holds the whole group
// record, the action's name (UTF-8, also the scope of its attributes in the record) and its
// description and type in the caller's code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

#include <string>

struct oxadmin_action_s : soxadmin_handle {
    static constexpr std::uint32_t kClass = OX_CLASS_ACTION;

    oxadmin_action_s(const RVObject& group, const ZUTF8String_6_0& actionid, const soxadmin_context& ctx)
        : soxadmin_handle(group, actionid),
          description(ctx.output(object.getStringValue(oxattr::kDescription, 0, scope.getChars()).str())),
          type(ctx.output(object.getStringValue(oxattr::kActionType, 0, scope.getChars()).str())) {}

    const char* id() const { return scope.getChars(); }

    std::string description;
    std::string type;
};

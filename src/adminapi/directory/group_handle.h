// The group handle (memory class 4): a snapshot of one group record with its four texts in the
// caller's code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

struct oxadmin_group_s : soxadmin_text_handle<4> {
    static constexpr std::uint32_t kClass = OX_CLASS_GROUP;
    enum Text : std::size_t { GroupId, Description, Dn, Cn };
    static constexpr std::array<const char*, 4> kTexts = {oxattr::kGroupId, oxattr::kDescription, oxattr::kDn,
                                                          oxattr::kCn};

    oxadmin_group_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<4>(record, scopeName, ctx, kTexts) {}
};

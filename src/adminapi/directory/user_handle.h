// The user handle (memory class 3): a snapshot of one user record with its five texts in the
// caller's code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

struct oxadmin_user_s : soxadmin_text_handle<5> {
    static constexpr std::uint32_t kClass = OX_CLASS_USER;
    enum Text : std::size_t { LoginId, Description, Dn, Cn, Sn };
    static constexpr std::array<const char*, 5> kTexts = {oxattr::kLoginId, oxattr::kDescription, oxattr::kDn,
                                                          oxattr::kCn, oxattr::kSn};

    oxadmin_user_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<5>(record, scopeName, ctx, kTexts) {}
};

// The domain handle (memory class 12): a snapshot of one domain record with its id and
// description in the caller's code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

struct oxadmin_domain_s : soxadmin_text_handle<2> {
    static constexpr std::uint32_t kClass = OX_CLASS_DOMAIN;
    enum Text : std::size_t { Id, Description };
    static constexpr std::array<const char*, 2> kTexts = {oxattr::kPobjId, oxattr::kPobjDesc};

    oxadmin_domain_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<2>(record, scopeName, ctx, kTexts) {}
};

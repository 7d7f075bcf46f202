// The single sign-on handles: web resource (memory class 8), resource group (9) and credential
// (10). Each is a snapshot of one record with its texts in the caller's code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>

struct oxadmin_ssoweb_s : soxadmin_text_handle<2> {
    static constexpr std::uint32_t kClass = OX_CLASS_SSOWEB;
    enum Text : std::size_t { Id, Description };
    static constexpr std::array<const char*, 2> kTexts = {oxattr::kResourceId, oxattr::kDescription};

    oxadmin_ssoweb_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<2>(record, scopeName, ctx, kTexts) {}
};

// The members stay in the record (multi-valued resourceid) and are converted when asked for, in
// the code set the context had when the group was read.
struct oxadmin_ssogroup_s : soxadmin_text_handle<2> {
    static constexpr std::uint32_t kClass = OX_CLASS_SSOGROUP;
    enum Text : std::size_t { Id, Description };
    static constexpr std::array<const char*, 2> kTexts = {oxattr::kResourceGroupId, oxattr::kDescription};

    oxadmin_ssogroup_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<2>(record, scopeName, ctx, kTexts), codeset(ctx.codesetName) {}

    ZUTF8String_6_0 codeset;
};

struct oxadmin_ssocred_s : soxadmin_text_handle<5> {
    static constexpr std::uint32_t kClass = OX_CLASS_SSOCRED;
    enum Text : std::size_t { ResourceId, Type, UserId, ResourceUserId, ResourcePassword };
    static constexpr std::array<const char*, 5> kTexts = {oxattr::kResourceId, oxattr::kResourceType,
                                                          oxattr::kUserId, oxattr::kResourceUserId,
                                                          oxattr::kResourcePassword};

    oxadmin_ssocred_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<5>(record, scopeName, ctx, kTexts) {}
};

// A handle's address as the number the fetch operations' EXIT lines print.
inline int oxTraceAddress(const void* handle) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle)); }

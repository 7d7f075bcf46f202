// The POP handle (memory class 11): a snapshot of one POP record under its scope, with its name
// and description held in the caller's code set. Its readers (pop_handle.cpp) never reach the
// server.
#pragma once

#include "adminapi/authz/scoped_handle.h"
#include "wire/catalog.h"
#include "wire/pop_record.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>

struct oxadmin_pop_s : soxadmin_scoped_handle<2> {
    static constexpr std::uint32_t kClass = OX_CLASS_POP;
    enum Text : std::size_t { PopId, Description };
    static constexpr std::array<const char*, 2> kTexts = {oxattr::kPopId, oxpop::kDescription};

    oxadmin_pop_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_scoped_handle<2>(record, scopeName, ctx, kTexts) {}
    // From another handle's record (a protected object's attached POP), in that handle's code set.
    oxadmin_pop_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const ZUTF8String_6_0& codesetName)
        : soxadmin_scoped_handle<2>(record, scopeName, codesetName, kTexts) {}

    std::uint32_t integer(const char* name, std::size_t index = 0) const {
        return object.integerValue(name, index, sc());
    }
    bool flag(const char* name) const { return object.booleanValue(name, 0, sc()); }
};

// The protected-object handle (memory class 5): a snapshot of the whole reply, the object's scope
// and eight texts read under it in the caller's code set. The ACL, POP and rule handles made from
// it (protobj_handle.cpp) come from the same snapshot, never from the server.
#pragma once

#include "adminapi/authz/scoped_handle.h"
#include "wire/protobj_record.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>
#include <string>

struct oxadmin_protobj_s : soxadmin_scoped_handle<8> {
    static constexpr std::uint32_t kClass = OX_CLASS_PROTOBJ;
    enum Text : std::size_t { Id, Description, Acl, Pop, Rule, EffAcl, EffPop, EffRule };
    static constexpr std::array<const char*, 8> kTexts = {
        oxobj::kId,           oxobj::kDescription,  oxobj::kAttachedAcl,  oxobj::kAttachedPop,
        oxobj::kAttachedRule, oxobj::kEffectiveAcl, oxobj::kEffectivePop, oxobj::kEffectiveRule};

    oxadmin_protobj_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_scoped_handle<8>(record, scopeName, ctx, kTexts),
          attrSource(ctx.output(raw(oxobj::kExtAttrSource).str())) {}

    // A UTF-8 string attribute read under the object's scope.
    ZUTF8String_6_0 raw(const char* name) const { return object.getStringValue(name, 0, sc()); }
    // True when the effective extended attributes are an ancestor's, not the object's own.
    bool inheritsAttributes() const { return !attrSource.empty(); }

    // Where the effective extended attributes come from, in the caller's code set (empty: here).
    std::string attrSource;
};

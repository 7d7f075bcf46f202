// The authorization rule handle (memory class 13): the rule's own attributes, copied out of the
// scope they were returned under and held without one, the scope name, and the name, description,
// rule text and fail reason in the caller's code set. Unlike the ACL handle it keeps no code-set
// name: nothing is read from it after it is made.
#pragma once

#include "adminapi/frame/handle.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

struct oxadmin_authzrule_s : soxadmin_text_handle<4> {
    static constexpr std::uint32_t kClass = OX_CLASS_AUTHZRULE;
    enum Text : std::size_t { Name, Description, RuleText, FailReason };
    static constexpr std::array<const char*, 4> kTexts = {oxattr::kName, oxattr::kDescription, oxattr::kText,
                                                          oxattr::kReason};

    // record holds the rule under scopeName: a rule reply, or any reply that carries a rule.
    oxadmin_authzrule_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_text_handle<4>(ownAttributes(record, scopeName), scopeName, ctx, kTexts) {}
    // From another handle's record (a protected object's attached rule), in that code set.
    oxadmin_authzrule_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const ZUTF8String_6_0& codesetName)
        : soxadmin_text_handle<4>(ownAttributes(record, scopeName), scopeName, codesetName, kTexts) {}

    static RVObject ownAttributes(const RVObject& record, const ZUTF8String_6_0& scopeName) {
        RVObject own;
        record.getAllScope(own, scopeName.getChars());
        return own;
    }
};

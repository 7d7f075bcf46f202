// The ACL handle (memory class 6): a snapshot of one ACL record, held under the scope of the ACL
// name as sent, with its name and description in the caller's code set. The modifying operations
// never touch it; they work on the server's copy.
#pragma once

#include "adminapi/authz/scoped_handle.h"
#include "wire/acl_record.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

struct oxadmin_acl_s : soxadmin_scoped_handle<2> {
    static constexpr std::uint32_t kClass = OX_CLASS_ACL;
    enum Text : std::size_t { AclId, Description };
    static constexpr std::array<const char*, 2> kTexts = {oxattr::kAclId, oxacl::kDescription};

    oxadmin_acl_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx)
        : soxadmin_scoped_handle<2>(record, scopeName, ctx, kTexts) {}
    // From another handle's record (a protected object's attached ACL), in that handle's code set.
    oxadmin_acl_s(const RVObject& record, const ZUTF8String_6_0& scopeName, const ZUTF8String_6_0& codesetName)
        : soxadmin_scoped_handle<2>(record, scopeName, codesetName, kTexts) {}

    // Index of the first user (group) entry whose id is name byte for byte, or -1.
    long findUser(const char* name) const { return find({oxacl::User, name}); }
    long findGroup(const char* name) const { return find({oxacl::Group, name}); }
    long find(const oxacl::Entry& e) const { return oxacl::find(object, sc(), e); }
};

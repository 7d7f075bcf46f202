// The ACL record as the server returns it: every attribute under a scope named by the ACL as sent.
// Entries are three parallel arrays; entry i is (type[i], id[i], actions[i]).
#pragma once

#include "runtime/names/rvobject.h"

#include <cstdint>

namespace oxacl {

inline constexpr const char* kDescription = "acldesc";
inline constexpr const char* kEntryCount = "aclentrycount";
inline constexpr const char* kEntryType = "aclentrytype";
inline constexpr const char* kEntryId = "aclentryid";
inline constexpr const char* kEntryActions = "aclentryactions";

enum EntryType : std::uint32_t { Unauthenticated = 0, AnyOther = 1, Group = 2, User = 3 };

// The entry an operation addresses: users and groups by id, the other two by type alone.
struct Entry {
    EntryType type;
    const char* id;  // UTF-8; ignored (empty on the wire) for any-other and unauthenticated

    bool named() const { return type == User || type == Group; }
};

// Index of the first entry matching e (ids compared byte for byte), or -1.
long find(const RVObject& record, const char* scope, const Entry& e);

}  // namespace oxacl

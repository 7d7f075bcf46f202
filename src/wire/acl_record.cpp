/*
 * Scans the entries in order, up to the number of entry types under scope. A null id in e is
 * compared as empty text.
 */
#include "wire/acl_record.h"

namespace oxacl {

long find(const RVObject& record, const char* scope, const Entry& e) {
    const std::size_t n = record.length(kEntryType, scope);
    for (std::size_t i = 0; i < n; ++i) {
        if (record.integerValue(kEntryType, i, scope) != e.type) continue;
        if (e.named() && record.getStringValue(kEntryId, i, scope).str() != (e.id ? e.id : "")) continue;
        return static_cast<long>(i);
    }
    return -1;
}

}  // namespace oxacl

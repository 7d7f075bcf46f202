// Policy rows and changes decoding of arbitrary bytes. Whatever decodes must encode back to the
// very same bytes (the encoding has one form per value) and decode again to an equal value. Decoded
// changes are applied to empty rows of their base generation: applied, or refused with the rows
// untouched. Decoded rows diffed against empty rows come back whole when the diff is applied.
#include "policy/policy_rows_codec.h"
#include "runtime/svc/statuses.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace {

bool knownStatus(std::uint32_t s) {
    return s == oxstatus::kDecodeTruncated || s == oxstatus::kDecodeTooLarge || s == oxstatus::kDecodeBadVersion ||
           s == oxstatus::kDecodeInvalid;
}

void check(bool condition) {
    if (!condition) std::abort();
}

template <typename T, typename Decode, typename Encode>
bool roundTrip(std::string_view bytes, T& value, Decode decode, Encode encode) {
    const std::uint32_t status = decode(bytes, value);
    if (status != 0) {
        check(knownStatus(status));
        return false;
    }
    const std::vector<std::uint8_t> again = encode(value);
    check(std::string_view(reinterpret_cast<const char*>(again.data()), again.size()) == bytes);
    T second;
    check(decode(bytes, second) == 0 && second == value);
    return true;
}

// Rows in the order applyChanges leaves them, with unique keys: what a diff from nothing rebuilds.
bool canonicalWithUniqueKeys(const oxpolicy::PolicyRows& r) {
    auto byId = [](const auto& table) {
        return std::adjacent_find(table.begin(), table.end(),
                                  [](const auto& a, const auto& b) { return !(a.id < b.id); }) == table.end();
    };
    const bool objects = std::adjacent_find(r.objects.begin(), r.objects.end(), [](const auto& a, const auto& b) {
                             return !(a.name < b.name);
                         }) == r.objects.end();
    const bool entries = std::is_sorted(r.entries.begin(), r.entries.end(),
                                        [](const auto& a, const auto& b) { return a.acl < b.acl; });
    return objects && entries && byId(r.acls) && byId(r.actionGroups) && byId(r.actions) && byId(r.pops) &&
           byId(r.rules) && byId(r.users) && byId(r.groups) && byId(r.servers) &&
           std::adjacent_find(r.memberships.begin(), r.memberships.end(),
                              [](const auto& a, const auto& b) { return !(a < b); }) == r.memberships.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    oxpolicy::PolicyRows rows;
    const bool decoded = roundTrip(bytes, rows, oxpolicy::decodeRows, oxpolicy::encodeRows);
    if (decoded && rows.generation < std::numeric_limits<std::int64_t>::max()) {
        oxpolicy::PolicyRows empty;
        empty.generation = rows.generation;
        empty.domain = rows.domain;
        oxpolicy::PolicyRows next = rows;
        next.generation = rows.generation + 1;
        const oxpolicy::PolicyChanges all = oxpolicy::diffRows(empty, next);
        const std::uint32_t status = oxpolicy::applyChanges(empty, all);
        // Rows with a key twice make changes that name it twice, which apply refuses.
        if (canonicalWithUniqueKeys(rows)) check(status == 0 && empty == next);
        else check(status == 0 || status == oxstatus::kDecodeInvalid);
    }

    oxpolicy::PolicyChanges changes;
    if (roundTrip(bytes, changes, oxpolicy::decodeChanges, oxpolicy::encodeChanges)) {
        oxpolicy::PolicyRows base;
        base.generation = changes.from;
        base.domain = changes.domain;
        const oxpolicy::PolicyRows before = base;
        const std::uint32_t status = oxpolicy::applyChanges(base, changes);
        check(status == 0 || (status == oxstatus::kDecodeInvalid && base == before));
    }
    return 0;
}

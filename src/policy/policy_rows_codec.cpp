/*
 * Encodes PolicyRows and PolicyChanges in a binary format, computes the changes between two sets
 * of rows, and applies changes to rows. Each format starts with a four-byte magic and a u32
 * version, then the fields in declaration order, with each list written as a u32 count and its
 * elements. Decoding mirrors encoding and refuses counts the remaining bytes cannot hold, bad
 * flags, unknown entry types and leftover bytes. diffRows compares keyed tables row by row and
 * child tables (ACL entries, memberships) as whole lists per parent. applyChanges needs rows at
 * the changes' from generation and builds the result aside.
 */
#include "policy/policy_rows_codec.h"

#include "runtime/names/wire.h"
#include "runtime/svc/statuses.h"

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace oxpolicy {

namespace {

constexpr std::string_view kRowsMagic = "OXPR";
constexpr std::string_view kChangesMagic = "OXPC";
// Decoders accept only this version; any other value gives kDecodeBadVersion.
constexpr std::uint32_t kVersion = 1;

using Membership = std::pair<std::int64_t, std::int64_t>;

// The fewest bytes one element of each kind takes encoded: Reader::count refuses a count the bytes
// left cannot hold before a vector is sized by it. Every element type read in a list needs one.
template <typename T>
inline constexpr std::size_t kMinBytes = 0;
template <>
inline constexpr std::size_t kMinBytes<std::int64_t> = 8;
template <>
inline constexpr std::size_t kMinBytes<std::string> = 4;
template <>
inline constexpr std::size_t kMinBytes<Membership> = 8 + 8;
// An Object is a name (at least 4 bytes) and three 8-byte ids, so at least 28 bytes; a count of
// 1000 objects needs 28000 bytes left.
template <>
inline constexpr std::size_t kMinBytes<PolicyRows::Object> = 4 + 3 * 8;
template <>
inline constexpr std::size_t kMinBytes<PolicyRows::Named> = 8 + 4;
// Acl, type, subject and the grants count: 24 bytes at least.
template <>
inline constexpr std::size_t kMinBytes<PolicyRows::Entry> = 8 + 4 + 8 + 4;
template <>
inline constexpr std::size_t kMinBytes<PolicyRows::ActionRow> = 8 + 8 + 1;
template <>
inline constexpr std::size_t kMinBytes<PopNetwork> = 4 + 4 + 4;
// Id 8, name and description 4 each, flag 1, seven u32 fields, networks count 4 and revision 8: 57
// bytes at least.
template <>
inline constexpr std::size_t kMinBytes<Pop> = 8 + 4 + 4 + 1 + 7 * 4 + 4 + 8;
template <>
inline constexpr std::size_t kMinBytes<AuthzRule> = 8 + 4 * 4;

// Writing: one put per element kind, fields in declaration order.

void put(wire::Writer& w, std::int64_t v) { w.u64(static_cast<std::uint64_t>(v)); }
void put(wire::Writer& w, const std::string& v) { w.text(v); }
void put(wire::Writer& w, const Membership& m) {
    put(w, m.first);
    put(w, m.second);
}

// Declared ahead because Entry and Pop contain lists.
template <typename T>
void putList(wire::Writer& w, const std::vector<T>& list);

void put(wire::Writer& w, const PolicyRows::Object& o) {
    w.text(o.name);
    put(w, o.acl);
    put(w, o.pop);
    put(w, o.rule);
}
void put(wire::Writer& w, const PolicyRows::Named& n) {
    put(w, n.id);
    w.text(n.name);
}
void put(wire::Writer& w, const PolicyRows::Entry& e) {
    put(w, e.acl);
    w.u32(e.type);
    put(w, e.subjectRef);
    putList(w, e.grants);
}
void put(wire::Writer& w, const PolicyRows::ActionRow& a) {
    put(w, a.id);
    put(w, a.group);
    // The letter is one raw byte; get casts it back to char without checking it.
    w.u8(static_cast<std::uint8_t>(a.letter));
}
void put(wire::Writer& w, const PopNetwork& n) {
    w.text(n.network);
    w.text(n.mask);
    w.u32(n.level);
}
void put(wire::Writer& w, const Pop& p) {
    put(w, p.id);
    w.text(p.name);
    w.text(p.description);
    w.u8(p.warnMode ? 1 : 0);
    w.u32(p.auditLevel);
    w.u32(p.qop);
    w.u32(p.dayAccess);
    w.u32(p.startAccess);
    w.u32(p.endAccess);
    w.u32(p.timeReference);
    w.u32(p.anyOtherLevel);
    putList(w, p.networks);
    put(w, p.revision);
}
void put(wire::Writer& w, const AuthzRule& r) {
    put(w, r.id);
    w.text(r.name);
    w.text(r.description);
    w.text(r.text);
    w.text(r.reason);
}

// The magic goes out as raw bytes with no length prefix, then the version.
void putHeader(wire::Writer& w, std::string_view magic) {
    w.bytes(magic);
    w.u32(kVersion);
}

// Reading: the mirror of the above. A failed read leaves zeros behind and the reader failed, so
// the values read after it do not matter.

void get(wire::Reader& r, std::int64_t& v) { v = static_cast<std::int64_t>(r.u64()); }
void get(wire::Reader& r, std::string& v) { v = r.text(); }
void get(wire::Reader& r, Membership& m) {
    get(r, m.first);
    get(r, m.second);
}

bool getFlag(wire::Reader& r) {
    const std::uint8_t v = r.u8();
    // Only 0 and 1 are flags; any other byte fails the reader.
    if (v > 1) r.fail(oxstatus::kDecodeInvalid);
    return v == 1;
}

template <typename T>
void getList(wire::Reader& r, std::vector<T>& list);

void get(wire::Reader& r, PolicyRows::Object& o) {
    get(r, o.name);
    get(r, o.acl);
    get(r, o.pop);
    get(r, o.rule);
}
void get(wire::Reader& r, PolicyRows::Named& n) {
    get(r, n.id);
    get(r, n.name);
}
void get(wire::Reader& r, PolicyRows::Entry& e) {
    get(r, e.acl);
    e.type = r.u32();
    // Types above kEntryUser's value are refused, so kEntryUser must stay the highest entry type.
    if (e.type > kEntryUser) r.fail(oxstatus::kDecodeInvalid);
    get(r, e.subjectRef);
    getList(r, e.grants);
}
void get(wire::Reader& r, PolicyRows::ActionRow& a) {
    get(r, a.id);
    get(r, a.group);
    a.letter = static_cast<char>(r.u8());
}
void get(wire::Reader& r, PopNetwork& n) {
    get(r, n.network);
    get(r, n.mask);
    n.level = r.u32();
}
void get(wire::Reader& r, Pop& p) {
    get(r, p.id);
    get(r, p.name);
    get(r, p.description);
    p.warnMode = getFlag(r);
    p.auditLevel = r.u32();
    p.qop = r.u32();
    p.dayAccess = r.u32();
    p.startAccess = r.u32();
    p.endAccess = r.u32();
    p.timeReference = r.u32();
    p.anyOtherLevel = r.u32();
    getList(r, p.networks);
    get(r, p.revision);
}
void get(wire::Reader& r, AuthzRule& a) {
    get(r, a.id);
    get(r, a.name);
    get(r, a.description);
    get(r, a.text);
    get(r, a.reason);
}

// Lists: a u32 count and the elements; defined after every element kind's put and get.

template <typename T>
void putList(wire::Writer& w, const std::vector<T>& list) {
    w.u32(static_cast<std::uint32_t>(list.size()));
    for (const T& v : list) put(w, v);
}

template <typename T>
void getList(wire::Reader& r, std::vector<T>& list) {
    static_assert(kMinBytes<T> > 0, "every element kind read in a list needs its least size");
    // The count has already been checked against the bytes left, so a forged count cannot drive
    // reserve to an arbitrary size.
    const std::uint32_t n = r.count(kMinBytes<T>);
    // Cleared first, so decoding into used rows replaces each list instead of appending to it.
    list.clear();
    list.reserve(n);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) get(r, list.emplace_back());
}

// Checks magic and version, reads the body, refuses bytes after it. A buffer too short for the
// header but agreeing with the magic so far is truncated; one that disagrees is another format.
template <typename Body>
std::uint32_t decodeWith(std::string_view magic, std::string_view bytes, Body body) noexcept {
    return wire::guarded([&]() -> std::uint32_t {
        // Compares only as much of the magic as bytes holds: "OX" goes on and fails as truncated,
        // while "AB" is refused as another format.
        if (bytes.substr(0, magic.size()) != magic.substr(0, std::min(magic.size(), bytes.size())))
            return oxstatus::kDecodeBadVersion;
        wire::Reader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        r.bytes(magic.size());
        const std::uint32_t version = r.u32();
        // When the version itself could not be read, the check is skipped and the failed reader's
        // status is returned instead.
        if (r.ok() && version != kVersion) return oxstatus::kDecodeBadVersion;
        body(r);
        r.finish();
        return r.status();
    });
}

// Keys: objects by name, everything else by id.
std::string_view keyOf(const PolicyRows::Object& o) { return o.name; }
std::int64_t keyOf(const PolicyRows::Named& n) { return n.id; }
std::int64_t keyOf(const PolicyRows::ActionRow& a) { return a.id; }
std::int64_t keyOf(const Pop& p) { return p.id; }
std::int64_t keyOf(const AuthzRule& r) { return r.id; }

template <typename Row>
using KeyOf = decltype(keyOf(std::declval<const Row&>()));

// One keyed table's upserts (newer's rows that older lacks or holds otherwise, in newer's order)
// and removals (older's keys newer lacks, in older's order).
template <typename Row, typename Removed>
void diffTable(const std::vector<Row>& older, const std::vector<Row>& newer, std::vector<Row>& upserts,
               std::vector<Removed>& removed) {
    // Keys and pointers refer into older and newer, which must stay unchanged while this runs.
    std::unordered_map<KeyOf<Row>, const Row*> before;
    before.reserve(older.size());
    for (const Row& row : older) before.emplace(keyOf(row), &row);
    std::unordered_set<KeyOf<Row>> after;
    after.reserve(newer.size());
    for (const Row& row : newer) {
        after.insert(keyOf(row));
        const auto it = before.find(keyOf(row));
        // Rows compare with their defaulted ==, so any changed field, such as a POP's revision or
        // one of its networks, makes an upsert.
        if (it == before.end() || !(*it->second == row)) upserts.push_back(row);
    }
    // Inserting into after finds the keys newer lacks, and also keeps a key that older holds twice
    // from being removed twice.
    for (const Row& row : older)
        if (after.insert(keyOf(row)).second) removed.emplace_back(keyOf(row));
}

// The rows of a child table by their parent's id, each parent's in the order met.
template <typename Row, typename ParentOf>
std::unordered_map<std::int64_t, std::vector<const Row*>> groupBy(const std::vector<Row>& rows, ParentOf parentOf) {
    std::unordered_map<std::int64_t, std::vector<const Row*>> groups;
    // Each parent's children keep the order met, which for entries is their position order.
    for (const Row& row : rows) groups[parentOf(row)].push_back(&row);
    return groups;
}

// The parents whose child rows differ between older and newer, ascending. A parent newer lacks
// children of and that is removed anyway is left out: its removal takes its children with it.
template <typename Row>
std::vector<std::int64_t> changedParents(const std::unordered_map<std::int64_t, std::vector<const Row*>>& older,
                                         const std::unordered_map<std::int64_t, std::vector<const Row*>>& newer,
                                         const std::unordered_set<std::int64_t>& removed) {
    auto same = [](const std::vector<const Row*>& a, const std::vector<const Row*>& b) {
        // Length and order both count, so reordered entries are a change.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Row* x, const Row* y) { return *x == *y; });
    };
    std::vector<std::int64_t> changed;
    for (const auto& [parent, rows] : newer) {
        const auto it = older.find(parent);
        if (it == older.end() || !same(it->second, rows)) changed.push_back(parent);
    }
    for (const auto& [parent, rows] : older)
        if (!newer.contains(parent) && !removed.contains(parent)) changed.push_back(parent);
    // Sorted so the output does not depend on hash iteration order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

// A principal's groups as a set: the order the store hands them in carries no meaning.
std::unordered_map<std::int64_t, std::vector<const std::int64_t*>> groupsByPrincipal(
    const std::vector<Membership>& memberships) {
    std::unordered_map<std::int64_t, std::vector<const std::int64_t*>> groups;
    // Sorting by group id makes the same groups in another order compare equal, and yields each
    // principal's groups in ascending order.
    for (const Membership& m : memberships) groups[m.first].push_back(&m.second);
    for (auto& [principal, list] : groups)
        std::sort(list.begin(), list.end(), [](const std::int64_t* a, const std::int64_t* b) { return *a < *b; });
    return groups;
}

// Sorts rows whose first `sorted` rows are probably in order already (what the base rows kept)
// and whose tail is the few rows the changes brought: stable, and linear when the head is sorted.
template <typename Row, typename Less>
void sortKeeping(std::vector<Row>& rows, std::size_t sorted, Less less) {
    const auto mid = rows.begin() + static_cast<std::ptrdiff_t>(sorted);
    // A head that is already in order costs one linear check; the stable merge then keeps head
    // rows ahead of equal tail rows.
    if (!std::is_sorted(rows.begin(), mid, less)) std::stable_sort(rows.begin(), mid, less);
    std::stable_sort(mid, rows.end(), less);
    std::inplace_merge(rows.begin(), mid, rows.end(), less);
}

// The base rows with one table's changes applied, in key order; false when the changes name a
// key twice or remove a row the base lacks (they were made from other rows).
template <typename Row, typename Removed>
bool applyTable(const std::vector<Row>& base, const std::vector<Row>& upserts, const std::vector<Removed>& removed,
                std::vector<Row>& out) {
    std::unordered_set<KeyOf<Row>> upserted;
    upserted.reserve(upserts.size());
    for (const Row& row : upserts)
        if (!upserted.insert(keyOf(row)).second) return false;
    std::unordered_map<KeyOf<Row>, bool> removing;  // key, found in base
    removing.reserve(removed.size());
    for (const Removed& key : removed)
        if (upserted.contains(key) || !removing.emplace(key, false).second) return false;

    out.clear();
    out.reserve(base.size() + upserts.size());
    for (const Row& row : base) {
        // Removed rows are marked found and dropped; upserted rows are dropped here and come back
        // from upserts.
        if (const auto it = removing.find(keyOf(row)); it != removing.end()) {
            it->second = true;
        } else if (!upserted.contains(keyOf(row))) {
            out.push_back(row);
        }
    }
    for (const auto& [key, found] : removing)
        if (!found) return false;
    const std::size_t kept = out.size();
    out.insert(out.end(), upserts.begin(), upserts.end());
    // Objects sort by name, and a prefix sorts first, so "/a" precedes "/a/b" and parents stay
    // before children.
    sortKeeping(out, kept, [](const Row& a, const Row& b) { return keyOf(a) < keyOf(b); });
    return true;
}

// The set of ids a list holds; false when one is there twice.
bool idSet(const std::vector<std::int64_t>& ids, std::unordered_set<std::int64_t>& set) {
    set.reserve(set.size() + ids.size());
    for (std::int64_t id : ids)
        if (!set.insert(id).second) return false;
    return true;
}

// A child table (entries by ACL, memberships by principal) with the changes' whole lists in place
// of the base's for the parents listed, and without the children of removed parents left unlisted.
template <typename Row, typename ParentOf, typename Less>
bool applyChildren(const std::vector<Row>& base, const std::vector<std::int64_t>& listed, const std::vector<Row>& rows,
                   const std::unordered_set<std::int64_t>& removed, ParentOf parentOf, Less less,
                   std::vector<Row>& out) {
    std::unordered_set<std::int64_t> replaced;
    // Each listed parent may appear only once.
    if (!idSet(listed, replaced)) return false;
    for (const Row& row : rows)
        if (!replaced.contains(parentOf(row))) return false;
    out.clear();
    out.reserve(base.size() + rows.size());
    for (const Row& row : base)
        if (!replaced.contains(parentOf(row)) && !removed.contains(parentOf(row))) out.push_back(row);
    const std::size_t kept = out.size();
    out.insert(out.end(), rows.begin(), rows.end());
    // The entries comparator looks only at acl, so the stable sort keeps each ACL's entries in
    // position order; memberships sort by (principal, group).
    sortKeeping(out, kept, less);
    return true;
}

std::int64_t aclOf(const PolicyRows::Entry& e) { return e.acl; }
std::int64_t principalOf(const Membership& m) { return m.first; }

}  // namespace

bool PolicyChanges::empty() const {
    // Checks the tables only: from, to and domain are not considered.
    return objects.empty() && removedObjects.empty() && acls.empty() && removedAcls.empty() && entryAcls.empty() &&
           entries.empty() && actionGroups.empty() && removedActionGroups.empty() && actions.empty() &&
           removedActions.empty() && pops.empty() && removedPops.empty() && rules.empty() && removedRules.empty() &&
           users.empty() && removedUsers.empty() && groups.empty() && removedGroups.empty() && servers.empty() &&
           removedServers.empty() && membershipPrincipals.empty() && memberships.empty();
}

PolicyChanges diffRows(const PolicyRows& older, const PolicyRows& newer) {
    PolicyChanges c;
    c.from = older.generation;
    c.to = newer.generation;
    // The changes carry newer's domain, and applyChanges insists that it equal the rows' domain.
    c.domain = newer.domain;
    diffTable(older.objects, newer.objects, c.objects, c.removedObjects);
    diffTable(older.acls, newer.acls, c.acls, c.removedAcls);
    diffTable(older.actionGroups, newer.actionGroups, c.actionGroups, c.removedActionGroups);
    diffTable(older.actions, newer.actions, c.actions, c.removedActions);
    diffTable(older.pops, newer.pops, c.pops, c.removedPops);
    diffTable(older.rules, newer.rules, c.rules, c.removedRules);
    diffTable(older.users, newer.users, c.users, c.removedUsers);
    diffTable(older.groups, newer.groups, c.groups, c.removedGroups);
    diffTable(older.servers, newer.servers, c.servers, c.removedServers);

    {
        const auto before = groupBy(older.entries, aclOf);
        const auto after = groupBy(newer.entries, aclOf);
        // Removed ACLs take their entries with them, so they are not listed.
        const std::unordered_set<std::int64_t> removed(c.removedAcls.begin(), c.removedAcls.end());
        c.entryAcls = changedParents(before, after, removed);
        for (std::int64_t acl : c.entryAcls)
            if (const auto it = after.find(acl); it != after.end())
                for (const PolicyRows::Entry* e : it->second) c.entries.push_back(*e);
    }
    {
        const auto before = groupsByPrincipal(older.memberships);
        const auto after = groupsByPrincipal(newer.memberships);
        std::unordered_set<std::int64_t> removed(c.removedUsers.begin(), c.removedUsers.end());
        // Memberships are keyed by principal, and both removed users and removed groups count as
        // removed principals.
        removed.insert(c.removedGroups.begin(), c.removedGroups.end());
        c.membershipPrincipals = changedParents(before, after, removed);
        for (std::int64_t principal : c.membershipPrincipals)
            if (const auto it = after.find(principal); it != after.end())
                for (const std::int64_t* group : it->second) c.memberships.emplace_back(principal, *group);
    }
    return c;
}

std::uint32_t applyChanges(PolicyRows& rows, const PolicyChanges& c) {
    // Rows at generation 7 accept changes from 7 to 9, but not from 6 to 9 or from 7 to 7.
    if (rows.generation != c.from || c.to <= c.from || rows.domain != c.domain) return oxstatus::kDecodeInvalid;
    // Built aside and moved in only when every table applied, so a refusal leaves rows as they were.
    PolicyRows next;
    next.generation = c.to;
    next.domain = rows.domain;
    // Stops at the first table that refuses; next is then discarded.
    const bool tables = applyTable(rows.objects, c.objects, c.removedObjects, next.objects) &&
                        applyTable(rows.acls, c.acls, c.removedAcls, next.acls) &&
                        applyTable(rows.actionGroups, c.actionGroups, c.removedActionGroups, next.actionGroups) &&
                        applyTable(rows.actions, c.actions, c.removedActions, next.actions) &&
                        applyTable(rows.pops, c.pops, c.removedPops, next.pops) &&
                        applyTable(rows.rules, c.rules, c.removedRules, next.rules) &&
                        applyTable(rows.users, c.users, c.removedUsers, next.users) &&
                        applyTable(rows.groups, c.groups, c.removedGroups, next.groups) &&
                        applyTable(rows.servers, c.servers, c.removedServers, next.servers);
    if (!tables) return oxstatus::kDecodeInvalid;

    // Children of removed parents are dropped even when the changes do not list them.
    const std::unordered_set<std::int64_t> removedAcls(c.removedAcls.begin(), c.removedAcls.end());
    std::unordered_set<std::int64_t> removedPrincipals(c.removedUsers.begin(), c.removedUsers.end());
    removedPrincipals.insert(c.removedGroups.begin(), c.removedGroups.end());
    const bool children =
        applyChildren(
            rows.entries, c.entryAcls, c.entries, removedAcls, aclOf,
            [](const PolicyRows::Entry& a, const PolicyRows::Entry& b) { return a.acl < b.acl; }, next.entries) &&
        applyChildren(rows.memberships, c.membershipPrincipals, c.memberships, removedPrincipals, principalOf,
                      std::less<Membership>(), next.memberships);
    if (!children) return oxstatus::kDecodeInvalid;
    rows = std::move(next);
    return 0;
}

// Tables go out in a fixed order that decodeRows reads back, so the two must change together.
std::vector<std::uint8_t> encodeRows(const PolicyRows& rows) {
    std::vector<std::uint8_t> out;
    wire::Writer w(out);
    putHeader(w, kRowsMagic);
    put(w, rows.generation);
    w.text(rows.domain);
    putList(w, rows.objects);
    putList(w, rows.acls);
    putList(w, rows.entries);
    putList(w, rows.actionGroups);
    putList(w, rows.actions);
    putList(w, rows.pops);
    putList(w, rows.rules);
    putList(w, rows.users);
    putList(w, rows.groups);
    putList(w, rows.memberships);
    putList(w, rows.servers);
    return out;
}

// On failure out may be partly filled; only the returned status tells whether it is usable.
std::uint32_t decodeRows(std::string_view bytes, PolicyRows& out) {
    return decodeWith(kRowsMagic, bytes, [&](wire::Reader& r) {
        get(r, out.generation);
        get(r, out.domain);
        getList(r, out.objects);
        getList(r, out.acls);
        getList(r, out.entries);
        getList(r, out.actionGroups);
        getList(r, out.actions);
        getList(r, out.pops);
        getList(r, out.rules);
        getList(r, out.users);
        getList(r, out.groups);
        getList(r, out.memberships);
        getList(r, out.servers);
    });
}

// The field order here must match decodeChanges exactly.
std::vector<std::uint8_t> encodeChanges(const PolicyChanges& c) {
    std::vector<std::uint8_t> out;
    wire::Writer w(out);
    putHeader(w, kChangesMagic);
    put(w, c.from);
    put(w, c.to);
    w.text(c.domain);
    putList(w, c.objects);
    putList(w, c.removedObjects);
    putList(w, c.acls);
    putList(w, c.removedAcls);
    putList(w, c.entryAcls);
    putList(w, c.entries);
    putList(w, c.actionGroups);
    putList(w, c.removedActionGroups);
    putList(w, c.actions);
    putList(w, c.removedActions);
    putList(w, c.pops);
    putList(w, c.removedPops);
    putList(w, c.rules);
    putList(w, c.removedRules);
    putList(w, c.users);
    putList(w, c.removedUsers);
    putList(w, c.groups);
    putList(w, c.removedGroups);
    putList(w, c.servers);
    putList(w, c.removedServers);
    putList(w, c.membershipPrincipals);
    putList(w, c.memberships);
    return out;
}

std::uint32_t decodeChanges(std::string_view bytes, PolicyChanges& out) {
    return decodeWith(kChangesMagic, bytes, [&](wire::Reader& r) {
        get(r, out.from);
        get(r, out.to);
        get(r, out.domain);
        getList(r, out.objects);
        getList(r, out.removedObjects);
        getList(r, out.acls);
        getList(r, out.removedAcls);
        getList(r, out.entryAcls);
        getList(r, out.entries);
        getList(r, out.actionGroups);
        getList(r, out.removedActionGroups);
        getList(r, out.actions);
        getList(r, out.removedActions);
        getList(r, out.pops);
        getList(r, out.removedPops);
        getList(r, out.rules);
        getList(r, out.removedRules);
        getList(r, out.users);
        getList(r, out.removedUsers);
        getList(r, out.groups);
        getList(r, out.removedGroups);
        getList(r, out.servers);
        getList(r, out.removedServers);
        getList(r, out.membershipPrincipals);
        getList(r, out.memberships);
    });
}

}  // namespace oxpolicy

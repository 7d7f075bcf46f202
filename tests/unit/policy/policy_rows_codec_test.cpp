/*
 * Tests the binary codec for policy rows and policy changes, and the diff and apply functions
 * built on them. fullRows and fullChanges fill every field, so round trips, the exact byte layout,
 * decode statuses and survival of every truncation and bit flip can be checked. canonical puts
 * rows in the order applyChanges produces. expectApplies checks that changes give the newer rows
 * both when applied directly and after an encode and decode. RandomRows makes seeded random rows
 * and changes them with the store's cascades, for a randomized diff and apply test in both
 * directions.
 */
#include "policy/policy_rows_codec.h"

#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace oxpolicy;

namespace {

// Reinterprets the bytes as characters without copying; the view is valid only while the vector
// lives and is not resized.
std::string_view view(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A domain's rows with every field of every table set (letter 0 included: loadPolicy gives it
// for a letter it cannot read), in the order loadPolicy gives them.
PolicyRows fullRows() {
    PolicyRows rows;
    // Generation 41 is the `from` that the diff tests expect.
    rows.generation = 41;
    rows.domain = "Default";
    // Fields are name, ACL, POP and rule. Names are already in sorted order; one name carries a
    // two-byte UTF-8 character, and 1<<40 puts a rule id beyond 32 bits.
    rows.objects = {{"/", 1, 0, 0},
                    {"/App", 2, 5, std::int64_t{1} << 40},
                    {"/App/web/caf\xc3\xa9", 0, 0, std::int64_t{1} << 40},
                    {"/Mgmt", 0, 5, 0},
                    {"/Mgmt/Users", 2, 0, 0}};
    rows.acls = {{1, "default-root"}, {2, "admins"}};
    // Fields are ACL, type, subject reference and granted action ids. ACL 1's first entry grants
    // nothing, and ACL 2 refers to group 300 and user 200 from the tables below.
    rows.entries = {{1, kEntryUnauthenticated, 0, {}},
                    {1, kEntryAnyOther, 0, {11}},
                    {2, kEntryGroup, 300, {10, 11, 12}},
                    {2, kEntryUser, 200, {11}}};
    rows.actionGroups = {{1, "primary"}, {2, "printing"}};
    // Action 13 has the letter 0 that the comment above the function mentions.
    rows.actions = {{10, 1, 'T'}, {11, 1, 'r'}, {12, 2, 'p'}, {13, 2, '\0'}};
    Pop pop;
    pop.id = 5;
    pop.name = "office-hours";
    pop.description = "weekdays only";
    pop.warnMode = true;
    pop.auditLevel = 3;
    // The largest 32-bit qop checks the top of the range.
    pop.qop = std::numeric_limits<std::uint32_t>::max();
    pop.dayAccess = 0x3e;
    // Times are seconds into the day: 9 * 3600 = 32400 and 17 * 3600 = 61200.
    pop.startAccess = 9 * 3600;
    pop.endAccess = 17 * 3600;
    pop.timeReference = 1;
    pop.anyOtherLevel = 2;
    // One IPv4 and one IPv6 network, each with a mask and a level.
    pop.networks = {{"10.0.0.0", "255.0.0.0", 1}, {"fe80::", "ffff::", 3}};
    // A negative revision checks that signed values survive.
    pop.revision = -5;
    rows.pops = {pop};
    rows.rules = {{9, "small-amounts", "limits payments", "ctx.amount < 1000", "the amount is too large"}};
    rows.users = {{200, "alice"}, {201, "bob"}};
    rows.groups = {{300, "staff"}, {301, "ops"}};
    // Pairs are (principal, group); (301, 300) makes group ops a member of group staff.
    rows.memberships = {{200, 300}, {200, 301}, {201, 300}, {301, 300}};
    rows.servers = {{400, "authz-a"}};
    return rows;
}

// Changes with every list filled (not changes any diff would make: they only have to travel).
PolicyChanges fullChanges() {
    const PolicyRows r = fullRows();
    PolicyChanges c;
    c.from = 41;
    // 2^33 does not fit in 32 bits.
    c.to = std::int64_t{1} << 33;
    c.domain = r.domain;
    c.objects = r.objects;
    // An empty name and a negative id are not removals a diff would make; they only have to encode
    // and decode.
    c.removedObjects = {"/old", ""};
    c.acls = r.acls;
    c.removedAcls = {3, -1};
    c.entryAcls = {1, 2};
    c.entries = r.entries;
    c.actionGroups = r.actionGroups;
    c.removedActionGroups = {4};
    c.actions = r.actions;
    c.removedActions = {14};
    c.pops = r.pops;
    c.removedPops = {6};
    c.rules = r.rules;
    c.removedRules = {8};
    c.users = r.users;
    c.removedUsers = {202};
    c.groups = r.groups;
    c.removedGroups = {302};
    c.servers = r.servers;
    c.removedServers = {401};
    c.membershipPrincipals = {200, 201, 301};
    c.memberships = r.memberships;
    return c;
}

// The order applyChanges promises (and loadPolicy gives): what a test's newer rows are put in.
void canonical(PolicyRows& rows) {
    // Sorts any table whose rows have an id, in ascending id order.
    auto byId = [](auto& table) {
        std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    };
    std::sort(rows.objects.begin(), rows.objects.end(),
              [](const PolicyRows::Object& a, const PolicyRows::Object& b) { return a.name < b.name; });
    byId(rows.acls);
    // stable_sort keeps each ACL's entries in their given order, which matters because reordering
    // an ACL's entries counts as a change.
    std::stable_sort(rows.entries.begin(), rows.entries.end(),
                     [](const PolicyRows::Entry& a, const PolicyRows::Entry& b) { return a.acl < b.acl; });
    byId(rows.actionGroups);
    byId(rows.actions);
    byId(rows.pops);
    byId(rows.rules);
    byId(rows.users);
    byId(rows.groups);
    // Pairs sort by principal, then by group.
    std::sort(rows.memberships.begin(), rows.memberships.end());
    byId(rows.servers);
}

template <typename T, typename Pred>
void eraseIf(std::vector<T>& v, Pred pred) {
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// changes applied to a copy of older, straight and after a trip through the encoding, must give
// newer field by field.
void expectApplies(const PolicyRows& older, const PolicyChanges& changes, const PolicyRows& newer) {
    PolicyRows straight = older;
    // A status of 0 means success; any other value is a decode status.
    ASSERT_EQ(applyChanges(straight, changes), 0u);
    EXPECT_TRUE(straight == newer);

    PolicyChanges decoded;
    ASSERT_EQ(decodeChanges(view(encodeChanges(changes)), decoded), 0u);
    // The decoded changes must equal the originals before they are applied.
    EXPECT_TRUE(decoded == changes);
    PolicyRows travelled = older;
    ASSERT_EQ(applyChanges(travelled, decoded), 0u);
    EXPECT_TRUE(travelled == newer);
}

// The four statuses a decoder may return for a bad buffer.
bool knownStatus(std::uint32_t s) {
    return s == oxstatus::kDecodeTruncated || s == oxstatus::kDecodeTooLarge || s == oxstatus::kDecodeBadVersion ||
           s == oxstatus::kDecodeInvalid;
}

// Every strict prefix of a valid encoding is truncated; every byte flipped gives a status, or a
// value that encodes back to exactly the flipped bytes (the encoding has one form per value).
template <typename Value>
void expectRobust(const std::vector<std::uint8_t>& valid,
                  std::function<std::uint32_t(std::string_view, Value&)> decode,
                  std::function<std::vector<std::uint8_t>(const Value&)> encode) {
    // n runs from 0 to size - 1, so the empty buffer is included and the whole buffer is not.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        Value v;
        EXPECT_EQ(decode(view(valid).substr(0, n), v), oxstatus::kDecodeTruncated) << "prefix of " << n << " bytes";
    }
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // Masks flip the lowest bit, the highest bit and all bits of each byte in turn.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> flipped = valid;
            flipped[i] ^= mask;
            Value v;
            const std::uint32_t status = decode(view(flipped), v);
            // A flip may still decode if it lands on another valid value, such as a changed id.
            // Since each value has one encoding, re-encoding must then give the flipped bytes
            // exactly.
            if (status == 0) {
                EXPECT_EQ(encode(v), flipped) << "byte " << i << " ^ " << int(mask);
            } else {
                EXPECT_TRUE(knownStatus(status)) << "byte " << i << " ^ " << int(mask) << ": " << status;
            }
        }
    }
}

TEST(PolicyRowsCodec, RowsTravelWhole) {
    const PolicyRows rows = fullRows();
    const std::vector<std::uint8_t> bytes = encodeRows(rows);
    PolicyRows back;
    ASSERT_EQ(decodeRows(view(bytes), back), 0u);
    EXPECT_TRUE(back == rows);
    // Re-encoding the decoded rows gives the same bytes again.
    EXPECT_EQ(encodeRows(back), bytes);

    // A decoder's output is replaced, not added to.
    ASSERT_EQ(decodeRows(view(bytes), back), 0u);
    EXPECT_TRUE(back == rows);
}

// The layout docs/replication.md gives, byte for byte: magic, version, little-endian fixed-width
// integers, u32-counted texts and lists, tables in their order.
TEST(PolicyRowsCodec, RowsLayout) {
    PolicyRows rows;
    // The eight bytes appear lowest first: 8, 7, ... 1.
    rows.generation = 0x0102030405060708;
    rows.domain = "d";
    // -2 as a signed 64-bit value is FE followed by seven FF bytes.
    rows.users = {{-2, "u"}};
    const std::vector<std::uint8_t> expected = {
        'O', 'X', 'P', 'R', 1, 0, 0, 0,                           // magic, version
        8, 7, 6, 5, 4, 3, 2, 1,                                   // generation
        1, 0, 0, 0, 'd',                                          // domain
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // objects, acls, entries, action groups
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                       // actions, pops, rules
        1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'u',  // users
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                       // groups, memberships, servers
    };
    EXPECT_EQ(encodeRows(rows), expected);

    PolicyChanges changes;
    changes.from = 1;
    changes.to = 2;
    const std::vector<std::uint8_t> empty = encodeChanges(changes);
    const std::vector<std::uint8_t> head = {'O', 'X', 'P', 'C', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    // 8 + 16 + 4 + 88 = 116 bytes. The empty domain costs only its 4-byte length, and each of the
    // 22 empty lists costs its 4-byte count.
    ASSERT_EQ(empty.size(), 8u + 16u + 4u + 22u * 4u);  // header, from and to, domain, 22 lists
    // Only the first 20 bytes are compared: magic, version, from and to.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), empty.begin()));
}

TEST(PolicyRowsCodec, ChangesTravelWhole) {
    const PolicyChanges changes = fullChanges();
    const std::vector<std::uint8_t> bytes = encodeChanges(changes);
    PolicyChanges back;
    ASSERT_EQ(decodeChanges(view(bytes), back), 0u);
    EXPECT_TRUE(back == changes);
    EXPECT_EQ(encodeChanges(back), bytes);
}

TEST(PolicyRowsCodec, BadBuffersAreStatuses) {
    const std::vector<std::uint8_t> valid = encodeRows(fullRows());
    // The byte after a marker text inside valid.
    auto after = [&](std::string_view marker) {
        // Finds the first occurrence of marker in the encoding.
        const auto it = std::search(valid.begin(), valid.end(), marker.begin(), marker.end());
        EXPECT_NE(it, valid.end()) << marker;
        return static_cast<std::size_t>(it - valid.begin()) + marker.size();
    };
    auto with = [&](std::size_t at, std::uint8_t byte) {
        std::vector<std::uint8_t> b = valid;
        b.at(at) = byte;
        return b;
    };
    std::vector<std::uint8_t> trailing = valid;
    trailing.push_back(0);
    // Magic and version, 8 zero bytes of generation and a 4-byte empty domain, after which the
    // object count is put.
    std::vector<std::uint8_t> forged = {'O', 'X', 'P', 'R', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    forged.insert(forged.end(), {0xFF, 0xFF, 0xFF, 0x0F});  // 2^28 objects, none there
    // The first entry of ACL 2 is its third: acl 2, then its type.
    const std::size_t secondAcl = after("admins");
    // "admins" is the last ACL name, so the entries count follows it. An entry is an 8-byte ACL, a
    // 4-byte type, an 8-byte subject, a 4-byte grant count and 8 bytes per grant. ACL 1's entries
    // take 24 and 32 bytes, then 8 more skip ACL 2's ACL field.
    const std::size_t groupEntry = secondAcl + 4 + 24 + 32 + 8;  // entries count, two entries, acl
    // Guards the offset arithmetic: the byte found must be ACL 2's first entry type.
    ASSERT_EQ(valid.at(groupEntry), kEntryGroup);

    // In order, the cases cover a short buffer and a foreign magic, the changes magic and a raised
    // version byte, and a trailing byte. They then cover an out-of-range warn mode after the POP
    // description, an unknown entry type, and a count larger than the bytes left.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t status;
    } cases[] = {
        {"a buffer too short for the magic", {'O', 'X'}, oxstatus::kDecodeTruncated},
        {"another format", {'N', 'O'}, oxstatus::kDecodeBadVersion},
        {"the changes' magic", encodeChanges(PolicyChanges{}), oxstatus::kDecodeBadVersion},
        {"version 2", with(4, 2), oxstatus::kDecodeBadVersion},
        {"a byte after the end", trailing, oxstatus::kDecodeInvalid},
        {"a warn mode of 2", with(after("weekdays only"), 2), oxstatus::kDecodeInvalid},
        {"an entry type the wire lacks", with(groupEntry, 4), oxstatus::kDecodeInvalid},
        {"a count the bytes cannot hold", forged, oxstatus::kDecodeTruncated},
    };
    for (const auto& c : cases) {
        PolicyRows out;
        EXPECT_EQ(decodeRows(view(c.bytes), out), c.status) << c.what;
    }
    PolicyChanges out;
    // The rows encoding carries the rows magic, which the changes decoder rejects.
    EXPECT_EQ(decodeChanges(view(valid), out), oxstatus::kDecodeBadVersion);
}

TEST(PolicyRowsCodec, DecodersSurviveEveryTruncationAndFlippedBytes) {
    // The template argument is given explicitly because a function name cannot be deduced through
    // std::function.
    expectRobust<PolicyRows>(encodeRows(fullRows()), decodeRows, encodeRows);
    expectRobust<PolicyChanges>(encodeChanges(fullChanges()), decodeChanges, encodeChanges);
}

// One change of the store at a time: the diff it makes, exactly, and that applying it gives the
// newer rows.
TEST(PolicyRowsCodec, DiffAndApplyCase) {
    using Rows = PolicyRows;
    using Changes = PolicyChanges;
    // Each case alters a copy of fullRows and describes the exact changes expected, with the
    // canonical newer rows passed in to copy changed rows from.
    const struct {
        const char* what;
        std::function<void(Rows&)> change;
        std::function<void(const Rows&, Changes&)> expect;  // given newer
    } cases[] = {
        {"nothing but the generation", [](Rows&) {}, [](const Rows&, Changes&) {}},
        {"object added", [](Rows& r) { r.objects.push_back({"/Mgmt/Groups", 2, 0, 0}); },
         [](const Rows&, Changes& c) { c.objects = {{"/Mgmt/Groups", 2, 0, 0}}; }},
        {"object removed", [](Rows& r) { r.objects.pop_back(); },
         [](const Rows&, Changes& c) { c.removedObjects = {"/Mgmt/Users"}; }},
        {"object re-attached", [](Rows& r) { r.objects[3].acl = 1; },
         [](const Rows& n, Changes& c) { c.objects = {n.objects[3]}; }},
        {"ACL entry changed", [](Rows& r) { r.entries[2].grants = {10}; },
         [](const Rows& n, Changes& c) {
             // Any change to an ACL's entries lists the ACL once and sends all of its entries in
             // their new order, not just the changed one.
             c.entryAcls = {2};
             c.entries = {n.entries[2], n.entries[3]};
         }},
        {"ACL entries reordered", [](Rows& r) { std::swap(r.entries[2], r.entries[3]); },
         [](const Rows& n, Changes& c) {
             c.entryAcls = {2};
             c.entries = {n.entries[2], n.entries[3]};
         }},
        {"ACL left without entries", [](Rows& r) { r.entries.erase(r.entries.begin(), r.entries.begin() + 2); },
         [](const Rows&, Changes& c) { c.entryAcls = {1}; }},
        {"ACL removed with its entries",
         [](Rows& r) {
             // Only removedAcls appears: the entries of a removed ACL are not sent separately.
             r.acls.pop_back();
             r.entries.resize(2);
         },
         [](const Rows&, Changes& c) { c.removedAcls = {2}; }},
        {"POP network changed", [](Rows& r) { r.pops[0].networks[1].mask = "ffff:ffff::"; },
         [](const Rows& n, Changes& c) { c.pops = n.pops; }},
        {"POP revision moved", [](Rows& r) { r.pops[0].revision = 1; },
         [](const Rows& n, Changes& c) { c.pops = n.pops; }},
        {"rule text changed", [](Rows& r) { r.rules[0].text = "ctx.amount < 500"; },
         [](const Rows& n, Changes& c) { c.rules = n.rules; }},
        {"action letter changed", [](Rows& r) { r.actions[3].letter = 'q'; },
         [](const Rows& n, Changes& c) { c.actions = {n.actions[3]}; }},
        {"user removed with memberships",
         [](Rows& r) {
             r.users.pop_back();
             // Removes bob's single membership (201, 300); the diff sends only removedUsers.
             eraseIf(r.memberships, [](const auto& m) { return m.first == 201; });
         },
         [](const Rows&, Changes& c) { c.removedUsers = {201}; }},
        {"group removed with the memberships in it and its own",
         [](Rows& r) {
             r.groups.pop_back();
             // This drops (200, 301) and (301, 300). Alice survives, so she is listed with her
             // remaining membership, while group 301 itself appears only in removedGroups.
             eraseIf(r.memberships, [](const auto& m) { return m.first == 301 || m.second == 301; });
         },
         [](const Rows&, Changes& c) {
             c.removedGroups = {301};
             c.membershipPrincipals = {200};
             c.memberships = {{200, 300}};
         }},
        {"membership added", [](Rows& r) { r.memberships.push_back({201, 301}); },
         [](const Rows&, Changes& c) {
             // Principal 201 is listed with its full new set, which is both the old and the added
             // membership.
             c.membershipPrincipals = {201};
             c.memberships = {{201, 300}, {201, 301}};
         }},
        {"a principal's last membership gone", [](Rows& r) { r.memberships.pop_back(); },
         [](const Rows&, Changes& c) { c.membershipPrincipals = {301}; }},
        {"server added", [](Rows& r) { r.servers.push_back({401, "authz-b"}); },
         [](const Rows&, Changes& c) { c.servers = {{401, "authz-b"}}; }},
        {"server renamed", [](Rows& r) { r.servers[0].name = "authz-z"; },
         [](const Rows&, Changes& c) { c.servers = {{400, "authz-z"}}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PolicyRows older = fullRows();
        PolicyRows newer = older;
        // Generation 42 becomes the expected `to`.
        newer.generation = 42;
        c.change(newer);
        // The expected rows must be in the order applyChanges produces.
        canonical(newer);
        PolicyChanges expected;
        expected.from = 41;
        expected.to = 42;
        expected.domain = "Default";
        c.expect(newer, expected);
        const PolicyChanges changes = diffRows(older, newer);
        EXPECT_TRUE(changes == expected);
        // Only the first case, with nothing but a new generation, counts as empty. Cases are told
        // apart by address.
        EXPECT_EQ(changes.empty(), &c == &cases[0]);
        expectApplies(older, changes, newer);
    }
}

// loadPolicy hands a principal's groups over in no particular order: the same set is no change.
TEST(PolicyRowsCodec, GroupsCompareAsASet) {
    PolicyRows older = fullRows();
    // Both swapped pairs belong to principal 200, so only their order changes.
    std::swap(older.memberships[0], older.memberships[1]);
    PolicyRows newer = fullRows();
    newer.generation = 42;
    // empty() is true here even though the generation moved from 41 to 42.
    EXPECT_TRUE(diffRows(older, newer).empty());
}

TEST(PolicyRowsCodec, ApplyRefusesChangesNotMadeFromTheRows) {
    PolicyRows newer = fullRows();
    newer.generation = 42;
    newer.objects.push_back({"/Mgmt/Groups", 0, 0, 0});
    canonical(newer);
    // The good changes carry just the one added object.
    const PolicyChanges good = diffRows(fullRows(), newer);
    ASSERT_EQ(good.objects.size(), 1u);

    // Past the header checks, each breaks a table applied after the objects: applying in place
    // would already have added the object.
    const struct {
        const char* what;
        std::function<void(PolicyChanges&)> spoil;
    } cases[] = {
        {"another base generation", [](PolicyChanges& c) { c.from = 40; }},
        {"another domain", [](PolicyChanges& c) { c.domain = "Other"; }},
        {"no step forward", [](PolicyChanges& c) { c.to = c.from; }},
        {"a removed row the rows lack", [](PolicyChanges& c) { c.removedServers = {499}; }},
        {"a key upserted twice", [](PolicyChanges& c) { c.servers = {{402, "a"}, {402, "b"}}; }},
        {"a key upserted and removed", [](PolicyChanges& c) {
             // The same key appears both as an upsert and as a removal.
             c.users = {{201, "bob"}};
             c.removedUsers = {201};
         }},
        {"entries of an ACL not listed", [](PolicyChanges& c) { c.entries = {{1, kEntryAnyOther, 0, {}}}; }},
        {"an ACL listed twice", [](PolicyChanges& c) { c.entryAcls = {1, 1}; }},
        {"memberships of a principal not listed", [](PolicyChanges& c) { c.memberships = {{201, 301}}; }},
    };
    for (const auto& c : cases) {
        PolicyChanges bad = good;
        c.spoil(bad);
        PolicyRows rows = fullRows();
        EXPECT_EQ(applyChanges(rows, bad), oxstatus::kDecodeInvalid) << c.what;
        // Equality with fresh rows shows that a refused change leaves the rows untouched.
        EXPECT_TRUE(rows == fullRows()) << c.what;
    }
    PolicyRows rows = fullRows();
    EXPECT_EQ(applyChanges(rows, good), 0u);
    EXPECT_TRUE(rows == newer);
}

// Random rows of a few hundred objects, changed at random the ways the store changes them.
class RandomRows {
public:
    // A fixed seed gives the same rows and changes on every run.
    explicit RandomRows(std::uint32_t seed) : rng_(seed) {}

    PolicyRows make(int objects) {
        PolicyRows r;
        r.generation = 100;
        r.domain = "Default";
        // Every id comes from one counter that grows by 1 to 3 per call, so ids are unique across
        // all tables.
        for (int i = 0; i < 3; ++i) r.actionGroups.push_back({id(), "group" + std::to_string(i)});
        for (int i = 0; i < 12; ++i) r.actions.push_back(action(r));
        for (int i = 0; i < 20; ++i) r.acls.push_back({id(), "acl" + std::to_string(i)});
        for (int i = 0; i < 5; ++i) r.pops.push_back(pop());
        for (int i = 0; i < 5; ++i) r.rules.push_back(rule());
        for (int i = 0; i < 50; ++i) r.users.push_back({id(), "user" + std::to_string(i)});
        for (int i = 0; i < 10; ++i) r.groups.push_back({id(), "g" + std::to_string(i)});
        for (int i = 0; i < 3; ++i) r.servers.push_back({id(), "server" + std::to_string(i)});
        // Entries are made after users and groups exist, so they can refer to them.
        for (const auto& acl : r.acls) entriesOf(r, acl.id);
        for (const auto& u : r.users) membershipsOf(r, u.id);
        // About 1 group in 5 also gets memberships in other groups.
        for (const auto& g : r.groups)
            if (chance(20)) membershipsOf(r, g.id);
        // The set removes duplicate random names, and the loop keeps drawing until it holds the
        // requested count.
        std::set<std::string> names;
        while (names.size() < static_cast<std::size_t>(objects)) names.insert(objectName());
        for (const std::string& name : names) r.objects.push_back(object(r, name));
        canonical(r);
        return r;
    }

    // The next generation: rows of every table removed, changed and added.
    PolicyRows change(const PolicyRows& older) {
        PolicyRows r = older;
        // The generation advances by 1, 2 or 3.
        r.generation = older.generation + 1 + pick(3);
        std::set<std::int64_t> goneAcls, gonePrincipals;
        // Each row is dropped with a 5 in 100 chance, and its id is recorded when gone is given.
        // About 5 in 100 of the rest are altered, then 0 to 2 new rows are appended.
        auto churn = [&](auto& table, auto alter, auto add, std::set<std::int64_t>* gone) {
            eraseIf(table, [&](const auto& row) {
                const bool drop = chance(5);
                if (drop && gone) gone->insert(row.id);
                return drop;
            });
            for (auto& row : table)
                if (chance(5)) alter(row);
            for (int n = pick(3); n > 0; --n) table.push_back(add());
        };
        auto rename = [&](PolicyRows::Named& n) { n.name += "-" + std::to_string(pick(1000)); };
        // Only ACLs, users and groups record removed ids, because only those trigger cascades
        // below.
        churn(r.actionGroups, rename, [&] { return PolicyRows::Named{id(), "new-group"}; }, nullptr);
        churn(r.actions, [&](PolicyRows::ActionRow& a) { a.letter = static_cast<char>('a' + pick(26)); },
              [&] { return action(r); }, nullptr);
        churn(r.acls, rename, [&] { return PolicyRows::Named{id(), "new-acl"}; }, &goneAcls);
        churn(r.pops, [&](Pop& p) { p.networks.at(0).level = static_cast<std::uint32_t>(pick(4)); },
              [&] { return pop(); }, nullptr);
        churn(r.rules, [&](AuthzRule& a) { a.text += " && true"; }, [&] { return rule(); }, nullptr);
        churn(r.users, rename, [&] { return PolicyRows::Named{id(), "new-user"}; }, &gonePrincipals);
        churn(r.groups, rename, [&] { return PolicyRows::Named{id(), "new-group"}; }, &gonePrincipals);
        churn(r.servers, rename, [&] { return PolicyRows::Named{id(), "new-server"}; }, nullptr);

        // The store's cascades: a removed ACL's entries, a removed principal's memberships.
        eraseIf(r.entries, [&](const auto& e) { return goneAcls.contains(e.acl); });
        // A removed user or group loses memberships on both sides of each pair.
        eraseIf(r.memberships,
                [&](const auto& m) { return gonePrincipals.contains(m.first) || gonePrincipals.contains(m.second); });
        // About 1 ACL in 10 gets a fresh set of entries, and below, about 1 user in 10 a fresh set
        // of memberships.
        for (const auto& acl : r.acls) {
            if (!chance(10)) continue;
            eraseIf(r.entries, [&](const auto& e) { return e.acl == acl.id; });
            entriesOf(r, acl.id);
        }
        for (const auto& u : r.users) {
            if (!chance(10)) continue;
            eraseIf(r.memberships, [&](const auto& m) { return m.first == u.id; });
            membershipsOf(r, u.id);
        }

        // Objects are removed or reassigned with a 5 in 100 chance each, then up to 19 names not
        // already present are added.
        eraseIf(r.objects, [&](const auto&) { return chance(5); });
        for (auto& o : r.objects)
            if (chance(5)) o = object(r, o.name);
        std::set<std::string> names;
        for (const auto& o : r.objects) names.insert(o.name);
        // insert reports false for a name already present, so object names stay unique.
        for (int n = pick(20); n > 0; --n)
            if (std::string name = objectName(); names.insert(name).second) r.objects.push_back(object(r, name));
        canonical(r);
        return r;
    }

    // Rows as loadPolicy may give them: users, groups and memberships in no particular order.
    void scramble(PolicyRows& r) {
        // Only users, groups and memberships are shuffled, the tables whose order the diff must
        // ignore.
        std::shuffle(r.users.begin(), r.users.end(), rng_);
        std::shuffle(r.groups.begin(), r.groups.end(), rng_);
        std::shuffle(r.memberships.begin(), r.memberships.end(), rng_);
    }

private:
    // Uniform over 0 to n - 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    // Returns the incremented counter, so every id is larger than the last.
    std::int64_t id() { return nextId_ += 1 + pick(3); }
    template <typename Table>
    std::int64_t anyOf(const Table& table) {
        // || binds tighter than ?:, so an empty table, or a coin flip, gives 0 (no reference); an
        // empty table never reaches pick.
        return table.empty() || chance(50) ? 0 : table[static_cast<std::size_t>(pick(int(table.size())))].id;
    }

    // 1 to 4 levels, each a letter from a to f, such as "/c/a/f".
    std::string objectName() {
        std::string name;
        for (int depth = 1 + pick(4); depth > 0; --depth)
            name += "/" + std::string(1, static_cast<char>('a' + pick(6)));
        return name;
    }
    PolicyRows::Object object(const PolicyRows& r, const std::string& name) {
        return {name, anyOf(r.acls), anyOf(r.pops), anyOf(r.rules)};
    }
    PolicyRows::ActionRow action(const PolicyRows& r) {
        const std::int64_t group = r.actionGroups.empty() ? 0 : r.actionGroups.front().id;
        // Half the actions use the first action group, and the rest a random one or 0.
        return {id(), chance(50) ? group : anyOf(r.actionGroups), static_cast<char>('a' + pick(26))};
    }
    Pop pop() {
        Pop p;
        p.id = id();
        p.name = "pop" + std::to_string(p.id);
        p.warnMode = chance(50);
        p.dayAccess = static_cast<std::uint32_t>(pick(128));
        for (int n = 1 + pick(3); n > 0; --n) p.networks.push_back({"10.0.0.0", "255.0.0.0", 1});
        p.revision = pick(10);
        return p;
    }
    AuthzRule rule() {
        const std::int64_t i = id();
        return {i, "rule" + std::to_string(i), "", "ctx.n < " + std::to_string(pick(100)), "no"};
    }
    void entriesOf(PolicyRows& r, std::int64_t acl) {
        for (int n = pick(5); n > 0; --n) {
            // Type is 0 to 3; only user and group entries get a subject reference, and that may
            // still be 0.
            PolicyRows::Entry e{acl, static_cast<std::uint32_t>(pick(4)), 0, {}};
            if (e.type == kEntryUser) e.subjectRef = anyOf(r.users);
            if (e.type == kEntryGroup) e.subjectRef = anyOf(r.groups);
            for (const auto& a : r.actions)
                if (chance(20)) e.grants.push_back(a.id);
            r.entries.push_back(std::move(e));
        }
    }
    void membershipsOf(PolicyRows& r, std::int64_t principal) {
        // A group never joins itself; principal may be a user or a group.
        for (const auto& g : r.groups)
            if (g.id != principal && chance(15)) r.memberships.emplace_back(principal, g.id);
    }

    std::mt19937 rng_;
    std::int64_t nextId_ = 1000;
};

TEST(PolicyRowsCodec, ApplyingTheDiffGivesTheNewerRows) {
    RandomRows random(20261214);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        PolicyRows older = random.make(300);
        const PolicyRows newer = random.change(older);
        // Guards that the objects changed, so the diff is never trivial.
        ASSERT_FALSE(older.objects == newer.objects);
        // Scrambling older after newer was derived checks that the diff ignores the order of
        // users, groups and memberships.
        random.scramble(older);
        const PolicyChanges changes = diffRows(older, newer);
        expectApplies(older, changes, newer);

        // Backwards too, from the scrambled rows' canonical form.
        PolicyRows back = older;
        // back is older in canonical order with a generation above newer's, so diffing newer
        // against it undoes the change.
        canonical(back);
        back.generation = newer.generation + 1;
        expectApplies(newer, diffRows(newer, back), back);
    }
}

}  // namespace

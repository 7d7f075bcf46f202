// The policy rows as they travel from the management server to the processes that hold a replica
// of the policy (authorization servers, applications deciding in their own process), and as a
// replica saves them: a whole generation (a snapshot) or the changes from one generation to
// another. Both are versioned binary encodings (docs/replication.md): every count and length is
// checked against the bytes left before anything is allocated, a bad buffer is a status, never a
// crash. What travels is only what decisions read: no password hash, no single sign-on secret.
#pragma once

#include "policy/policy_rows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxpolicy {

// The rows a generation has that another lacks or holds otherwise, table by table. Rows are
// keyed as the store keys them: objects by name, ACLs, POPs, rules, action groups, actions, users,
// groups and servers by id; an ACL's entries travel whole with their ACL's id, a principal's
// memberships whole with the principal's id. A removed ACL takes its entries with it, a removed
// user or group the memberships it is the principal of: neither is listed again for that.
struct PolicyChanges {
    std::int64_t from = 0;  // the generation the changes apply to
    std::int64_t to = 0;    // the generation they make
    std::string domain;     // the domain both belong to

    std::vector<PolicyRows::Object> objects;  // added or changed
    std::vector<std::string> removedObjects;
    std::vector<PolicyRows::Named> acls;
    std::vector<std::int64_t> removedAcls;
    // The whole entry list (in position order) of every ACL listed; an ACL whose entries are all
    // gone is listed with none.
    std::vector<std::int64_t> entryAcls;
    std::vector<PolicyRows::Entry> entries;
    std::vector<PolicyRows::Named> actionGroups;
    std::vector<std::int64_t> removedActionGroups;
    std::vector<PolicyRows::ActionRow> actions;
    std::vector<std::int64_t> removedActions;
    std::vector<Pop> pops;
    std::vector<std::int64_t> removedPops;
    std::vector<AuthzRule> rules;
    std::vector<std::int64_t> removedRules;
    std::vector<PolicyRows::Named> users;
    std::vector<std::int64_t> removedUsers;
    std::vector<PolicyRows::Named> groups;
    std::vector<std::int64_t> removedGroups;
    std::vector<PolicyRows::Named> servers;
    std::vector<std::int64_t> removedServers;
    // The whole group list of every principal listed (none: it left every group).
    std::vector<std::int64_t> membershipPrincipals;
    std::vector<std::pair<std::int64_t, std::int64_t>> memberships;  // (principal, group), by principal

    // Nothing changed but the generation.
    bool empty() const;

    bool operator==(const PolicyChanges&) const = default;
};

// What older and newer differ by (newer.generation > older.generation, same domain). A
// principal's groups compare as a set.
PolicyChanges diffRows(const PolicyRows& older, const PolicyRows& newer);

// Applies changes to rows, whose generation must be changes.from and domain changes.domain: 0,
// or kDecodeInvalid with rows unchanged. Changes that cannot have been made from rows are refused
// alike: a key upserted or removed twice, or both; a removal of a row rows lack; entries or
// memberships of an ACL or principal not listed. Afterwards rows keep the order loadPolicy gives
// them (objects by name, bytewise; tables by id; entries by ACL then position; memberships by
// principal then group), so a snapshot built from them equals one built from the store at
// changes.to.
std::uint32_t applyChanges(PolicyRows& rows, const PolicyChanges& changes);

// The encodings. Decoders return 0 or a kDecode* status (statuses.h), out then unspecified: a
// wrong magic or version is kDecodeBadVersion, a buffer that ends early kDecodeTruncated, bytes
// after the end, a flag byte other than 0 or 1 or an ACL entry type the wire lacks kDecodeInvalid.
std::vector<std::uint8_t> encodeRows(const PolicyRows& rows);
std::uint32_t decodeRows(std::string_view bytes, PolicyRows& out);
std::vector<std::uint8_t> encodeChanges(const PolicyChanges& changes);
std::uint32_t decodeChanges(std::string_view bytes, PolicyChanges& out);

}  // namespace oxpolicy

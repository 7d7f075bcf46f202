// The rows of a domain's authorization policy as its store hands them over: what a policy
// snapshot is built from, whichever process reads them (the management server, an authorization
// server, an application deciding locally).
#pragma once

#include "wire/acl_record.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxpolicy {

// ACL entry types are the wire's: stored and sent as they are.
using AclEntryType = oxacl::EntryType;
inline constexpr AclEntryType kEntryUnauthenticated = oxacl::Unauthenticated;
inline constexpr AclEntryType kEntryAnyOther = oxacl::AnyOther;
inline constexpr AclEntryType kEntryGroup = oxacl::Group;
inline constexpr AclEntryType kEntryUser = oxacl::User;

// An IP table entry after entry 0: a masked network address and its mask as texts.
struct PopNetwork {
    std::string network;
    std::string mask;
    std::uint32_t level = 0;

    bool operator==(const PopNetwork&) const = default;
};

struct Pop {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    bool warnMode = false;
    std::uint32_t auditLevel = 0;
    std::uint32_t qop = 0;
    std::uint32_t dayAccess = 0;
    std::uint32_t startAccess = 0;  // seconds after midnight
    std::uint32_t endAccess = 0;
    std::uint32_t timeReference = 0;
    std::uint32_t anyOtherLevel = 0;   // entry 0 of the IP table
    std::vector<PopNetwork> networks;  // entries 1.. in order
    std::int64_t revision = 0;

    bool operator==(const Pop&) const = default;
};

struct AuthzRule {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string text;
    std::string reason;

    bool operator==(const AuthzRule&) const = default;
};

// Everything an access decision reads, from one read transaction (policy_snapshot.h builds its
// in-memory form from it). Ids are the store's.
struct PolicyRows {
    std::int64_t generation = 0;
    std::string domain;  // the secure domain the rows are of
    struct Object {
        std::string name;
        std::int64_t acl = 0, pop = 0, rule = 0;  // 0: none attached

        bool operator==(const Object&) const = default;
    };
    struct Entry {
        std::int64_t acl = 0;
        std::uint32_t type = kEntryUnauthenticated;
        std::int64_t subjectRef = 0;  // the user or group; 0 for the other types
        std::vector<std::int64_t> grants;

        bool operator==(const Entry&) const = default;
    };
    struct ActionRow {
        std::int64_t id = 0;
        std::int64_t group = 0;
        char letter = 0;

        bool operator==(const ActionRow&) const = default;
    };
    struct Named {
        std::int64_t id = 0;
        std::string name;

        bool operator==(const Named&) const = default;
    };
    std::vector<Object> objects;  // in name order: parents before children
    std::vector<Named> acls;
    std::vector<Entry> entries;  // in ACL and position order
    std::vector<Named> actionGroups;
    std::vector<ActionRow> actions;
    std::vector<Pop> pops;
    std::vector<AuthzRule> rules;
    std::vector<Named> users;  // login ids of the users of the domain
    std::vector<Named> groups;
    std::vector<std::pair<std::int64_t, std::int64_t>> memberships;  // (principal, group), by principal
    // The accounts of the servers configured into the domain (login ids): they may read the
    // policy and ask for decisions on any principal's behalf.
    std::vector<Named> servers;

    // Field by field, in order: equal rows build equal snapshots.
    bool operator==(const PolicyRows&) const = default;
};

}  // namespace oxpolicy

// The authorization policy in memory, as access decisions read it: the object tree with the
// policy in effect at every object worked out once, ACLs with their entries as action sets, POPs
// with their networks parsed, rules parsed, and the users' groups. A snapshot is immutable and
// belongs to one policy generation of the store (schema version 4): the server's PolicyCache
// (oxmgrd/domain/policy_cache.h) hands out the snapshot of the generation a transaction sees and
// builds a new one only when the generation moved, so writes by this process or by any other
// process over the same store take effect with the next access command, and decisions cost no SQL
// per object.
#pragma once

#include "policy/policy_rows.h"
#include "policy/rule_language.h"
#include "runtime/net/address.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oxpolicy {

// A set of actions: one bit per action of a snapshot.
class ActionSet {
public:
    void add(std::uint32_t action) {
        if (action / 64 >= words_.size()) words_.resize(action / 64 + 1);
        words_[action / 64] |= std::uint64_t{1} << (action % 64);
    }
    bool has(std::uint32_t action) const {
        return action / 64 < words_.size() && (words_[action / 64] >> (action % 64)) & 1;
    }
    void merge(const ActionSet& other);
    // Every action of other is in this set.
    bool covers(const ActionSet& other) const;
    // The actions of this set that other lacks.
    ActionSet without(const ActionSet& other) const;
    const std::vector<std::uint64_t>& words() const { return words_; }

private:
    std::vector<std::uint64_t> words_;
};

struct SnapshotAcl {
    std::string name;
    struct Entry {
        std::uint32_t type = kEntryUnauthenticated;
        std::int64_t subject = 0;  // the user or group
        ActionSet grants;
    };
    std::vector<Entry> entries;
};

struct SnapshotPop {
    std::string name;
    bool warnMode = false;
    std::uint32_t auditLevel = 0;
    std::uint32_t dayAccess = 0;  // 0: no time-of-day restriction
    std::uint32_t startMinute = 0, endMinute = 0;
    bool utc = false;
    std::uint32_t anyOtherLevel = 0;
    struct Network {
        OXNetwork network;
        unsigned prefixBits = 0;
        std::uint32_t level = 0;
    };
    std::vector<Network> networks;
};

struct SnapshotRule {
    std::string name;
    std::string reason;
    std::optional<rules::Rule> rule;  // none when the stored text no longer parses: it then denies
};

struct SnapshotUser {
    std::string loginId;
    std::vector<std::int64_t> groups;  // ascending
    std::vector<std::string> groupNames;
};

// The policy in effect at an object: indexes into the snapshot's tables, -1 for none.
struct EffectivePolicy {
    std::int32_t acl = -1, pop = -1, rule = -1;
    // The ACLs attached above the object that holds the effective ACL, nearest first, each of
    // which must grant traverse: a chain in PolicySnapshot::traverseChain, -1 when empty.
    std::int32_t traverse = -1;
};

class PolicySnapshot {
public:
    static constexpr std::uint32_t kNoAction = 0xFFFFFFFFu;

    // source names the store the rows come from (its file), generation says when.
    PolicySnapshot(PolicyRows&& rows, std::string source = {});
    PolicySnapshot(const PolicySnapshot&) = delete;
    PolicySnapshot& operator=(const PolicySnapshot&) = delete;

    std::int64_t generation() const { return generation_; }
    const std::string& source() const { return source_; }
    std::size_t objectCount() const { return offsets_.size() - 1; }

    // The index of the object at or nearest above name (a valid object name); -1 when there is
    // none (a store without the root).
    std::int32_t nearestObject(std::string_view name) const;
    std::string_view objectName(std::int32_t object) const {
        const auto i = static_cast<std::size_t>(object);
        return std::string_view(names_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    const EffectivePolicy& effective(std::int32_t object) const { return effective_[object]; }

    const SnapshotAcl& acl(std::int32_t i) const { return acls_[i]; }
    const SnapshotPop& pop(std::int32_t i) const { return pops_[i]; }
    const SnapshotRule& rule(std::int32_t i) const { return rules_[i]; }
    std::size_t aclCount() const { return acls_.size(); }
    std::size_t popCount() const { return pops_.size(); }
    struct ChainLink {
        std::int32_t acl = -1;
        std::int32_t next = -1;
    };
    const ChainLink& traverseChain(std::int32_t link) const { return chain_[link]; }

    // The user by principal id; NULL when the principal is not a user of the domain.
    const SnapshotUser* user(std::int64_t principalRef) const;
    // The principal id of the user with that login id (ASCII case ignored, as binds do); 0 when
    // there is none.
    std::int64_t userByLogin(std::string_view loginId) const;
    // Whether the principal is the account of a server configured into the domain.
    bool isServerAccount(std::int64_t principalRef) const;

    // The actions a permission string names; false with the reason in *why when it is not a
    // permission string or names an action that does not exist.
    bool parsePermission(std::string_view text, ActionSet& out, std::string* why) const;
    // A permission string naming the actions of set ("rx[printing]p").
    std::string permissionText(const ActionSet& set) const;

    // The primary group's Traverse, Bypass time-of-day and Bypass rule; kNoAction when deleted.
    std::uint32_t traverseAction() const { return traverse_; }
    std::uint32_t bypassTimeAction() const { return bypassTime_; }
    std::uint32_t bypassRuleAction() const { return bypassRule_; }

private:
    // Objects by name: open addressing with the hash and the name's place in the slot, so that a
    // lookup touches one slot and, on a hash match, one name (the tree is large, lookups random).
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;  // of the name in names_
        std::uint32_t size = 0;
        std::int32_t object = -1;
    };
    static std::uint64_t hashOf(std::string_view name);
    std::int32_t find(std::string_view name) const;
    void insert(std::int32_t object);

    std::int64_t generation_ = 0;
    std::string source_;
    std::string names_;                   // every object name, one after another, in name order
    std::vector<std::uint32_t> offsets_;  // where each begins, and the end
    std::vector<Slot> slots_;             // a power of two, at most half full
    std::uint64_t mask_ = 0;
    std::vector<EffectivePolicy> effective_;
    std::vector<ChainLink> chain_;
    std::vector<SnapshotAcl> acls_;
    std::vector<SnapshotPop> pops_;
    std::vector<SnapshotRule> rules_;
    std::unordered_map<std::int64_t, SnapshotUser> users_;
    static std::string foldedLogin(std::string_view loginId);
    std::unordered_map<std::string, std::int64_t> byLogin_;  // folded login id -> principal
    std::vector<std::int64_t> serverAccounts_;                // ascending
    // Action groups by lower-case name, each with its actions by letter.
    struct ActionGroup {
        std::string name;
        std::unordered_map<char, std::uint32_t> actions;
    };
    std::unordered_map<std::string, ActionGroup> groups_;
    std::vector<std::pair<const ActionGroup*, char>> actionNames_;  // by action bit
    std::uint32_t traverse_ = kNoAction, bypassTime_ = kNoAction, bypassRule_ = kNoAction;
};

}  // namespace oxpolicy

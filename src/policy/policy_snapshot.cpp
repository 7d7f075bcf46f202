/*
 * Turns one generation's policy rows into a read-only structure for decisions. Each action gets a
 * bit in an ActionSet, ACLs, POPs and rules become vectors indexed densely, users get sorted group
 * lists and a case-folded login index, and object names go into one shared buffer with an
 * open-addressing hash table over it. The constructor moves strings out of the rows it is given.
 * It walks objects in name order, so each object copies its parent's effective ACL, POP and rule
 * and then overrides them with its own. The find, nearestObject, user and permission calls only
 * read what the constructor built.
 */
#include "policy/policy_snapshot.h"

#include "policy/object_names.h"
#include "policy/permission_string.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace oxpolicy {

namespace {

// Folds only the ASCII letters A to Z. Other bytes are left as they are, so group names match
// case-insensitively only in ASCII.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

unsigned prefixBits(const OXAddress& mask) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) bits += static_cast<unsigned>(std::popcount(mask.bytes()[i]));
    return bits;
}

// Store ids to dense indexes.
template <class Rows>
std::unordered_map<std::int64_t, std::int32_t> indexById(const Rows& rows) {
    // If two rows share an id, emplace keeps the first row's index.
    std::unordered_map<std::int64_t, std::int32_t> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out.emplace(rows[i].id, static_cast<std::int32_t>(i));
    return out;
}

std::int32_t indexOf(const std::unordered_map<std::int64_t, std::int32_t>& index, std::int64_t id) {
    // Id 0 means none and maps to -1, even if a row carries id 0.
    if (id == 0) return -1;
    auto it = index.find(id);
    return it == index.end() ? -1 : it->second;
}

}  // namespace

// --- ActionSet ---

void ActionSet::merge(const ActionSet& other) {
    // Grows to the longer word vector (the new words start at zero) before ORing, so a bit in
    // other's second word survives when this set has only one word.
    if (other.words_.size() > words_.size()) words_.resize(other.words_.size());
    for (std::size_t i = 0; i < other.words_.size(); ++i) words_[i] |= other.words_[i];
}

bool ActionSet::covers(const ActionSet& other) const {
    // Words past this set's size count as zero, and words past other's size are never examined.
    for (std::size_t i = 0; i < other.words_.size(); ++i) {
        const std::uint64_t mine = i < words_.size() ? words_[i] : 0;
        if (other.words_[i] & ~mine) return false;
    }
    return true;
}

ActionSet ActionSet::without(const ActionSet& other) const {
    ActionSet out = *this;
    // Clears bits only where both sets have words; this set's extra words are kept as they are.
    for (std::size_t i = 0; i < out.words_.size() && i < other.words_.size(); ++i) out.words_[i] &= ~other.words_[i];
    return out;
}

// --- PolicySnapshot ---

PolicySnapshot::PolicySnapshot(PolicyRows&& rows, std::string source)
    : generation_(rows.generation), source_(std::move(source)) {
    // Actions: one bit each, in store order.
    std::unordered_map<std::int64_t, std::uint32_t> actionBit;
    {
        std::unordered_map<std::int64_t, ActionGroup*> groupById;
        for (const PolicyRows::Named& g : rows.actionGroups) {
            // Two groups whose names differ only in ASCII case share one entry, and the later name
            // is the one kept.
            ActionGroup& group = groups_[asciiLower(g.name)];
            group.name = g.name;
            groupById[g.id] = &group;
        }
        for (const PolicyRows::ActionRow& a : rows.actions) {
            auto group = groupById.find(a.group);
            // An action whose group is unknown, or whose letter is 0, gets no bit, so any grant
            // that names it is dropped below.
            if (group == groupById.end() || a.letter == 0) continue;
            // Bits are dense, from 0 to count-1, in rows.actions order, and actionNames_[bit] maps
            // each bit back to its group and letter.
            const auto bit = static_cast<std::uint32_t>(actionNames_.size());
            group->second->actions[a.letter] = bit;
            actionNames_.emplace_back(group->second, a.letter);
            actionBit[a.id] = bit;
        }
        // If the primary group is absent, traverse_, bypassTime_ and bypassRule_ keep their
        // initial values.
        if (auto primary = groups_.find(kPrimaryActionGroup); primary != groups_.end()) {
            auto bitOf = [&](char letter) {
                auto it = primary->second.actions.find(letter);
                return it == primary->second.actions.end() ? kNoAction : it->second;
            };
            traverse_ = bitOf('T');
            bypassTime_ = bitOf('B');
            bypassRule_ = bitOf('R');
        }
    }

    const auto aclIndex = indexById(rows.acls);
    acls_.resize(rows.acls.size());
    // Every acls_[i] lines up with rows.acls[i], which is why aclIndex values can index acls_
    // directly.
    for (std::size_t i = 0; i < rows.acls.size(); ++i) acls_[i].name = std::move(rows.acls[i].name);
    // Entries are appended in rows.entries order, which is ACL then position, so each ACL keeps
    // its entries in position order. An entry whose ACL id is unknown is skipped.
    for (PolicyRows::Entry& e : rows.entries) {
        const std::int32_t acl = indexOf(aclIndex, e.acl);
        if (acl < 0) continue;
        SnapshotAcl::Entry entry;
        entry.type = e.type;
        entry.subject = e.subjectRef;
        for (std::int64_t grant : e.grants)
            if (auto bit = actionBit.find(grant); bit != actionBit.end()) entry.grants.add(bit->second);
        acls_[acl].entries.push_back(std::move(entry));
    }

    std::unordered_map<std::int64_t, std::int32_t> popIndex;
    pops_.reserve(rows.pops.size());
    for (Pop& p : rows.pops) {
        SnapshotPop pop;
        pop.name = std::move(p.name);
        pop.warnMode = p.warnMode;
        pop.auditLevel = p.auditLevel;
        pop.dayAccess = p.dayAccess;
        // Seconds are truncated to minutes, so 32459 becomes 540.
        pop.startMinute = p.startAccess / 60;
        pop.endMinute = p.endAccess / 60;
        // Only a timeReference of 1 means UTC; any other value means local time.
        pop.utc = p.timeReference == 1;
        pop.anyOtherLevel = p.anyOtherLevel;
        for (const PopNetwork& n : p.networks) {
            const OXAddress address(n.network.c_str()), mask(n.mask.c_str());
            OXNetwork network(address, mask);
            if (!network.valid()) continue;  // popModify admits none such
            pop.networks.push_back({network, prefixBits(mask), n.level});
        }
        popIndex.emplace(p.id, static_cast<std::int32_t>(pops_.size()));
        pops_.push_back(std::move(pop));
    }

    const auto ruleIndex = indexById(rows.rules);
    rules_.reserve(rows.rules.size());
    // One entry is pushed per row whatever the parse gives, so ruleIndex values stay valid indexes
    // into rules_.
    for (AuthzRule& r : rows.rules) {
        rules::ParseResult parsed = rules::parseRule(r.text);
        rules_.push_back({std::move(r.name), std::move(r.reason), std::move(parsed.rule)});
    }

    std::unordered_map<std::int64_t, std::string> groupNames;
    for (PolicyRows::Named& g : rows.groups) groupNames.emplace(g.id, std::move(g.name));
    users_.reserve(rows.users.size());
    for (PolicyRows::Named& u : rows.users) users_[u.id].loginId = std::move(u.name);
    // A membership is kept only if its principal is a user and its group has a name, so
    // memberships of servers and of groups are dropped.
    for (const auto& [principal, group] : rows.memberships) {
        auto user = users_.find(principal);
        auto name = groupNames.find(group);
        if (user == users_.end() || name == groupNames.end()) continue;
        user->second.groups.push_back(group);
    }
    // Groups are sorted by id, and groupNames is filled in parallel with them. If two logins fold
    // to the same key, emplace keeps whichever user is reached first.
    for (auto& [id, user] : users_) {
        std::sort(user.groups.begin(), user.groups.end());
        for (std::int64_t g : user.groups) user.groupNames.push_back(groupNames[g]);
        byLogin_.emplace(foldedLogin(user.loginId), id);
    }
    // Sorted so that isServerAccount can use binary_search.
    for (const PolicyRows::Named& s : rows.servers) serverAccounts_.push_back(s.id);
    std::sort(serverAccounts_.begin(), serverAccounts_.end());

    // The tree, parents before children (name order); the names stay put once all are in.
    std::size_t bytes = 0;
    for (const PolicyRows::Object& o : rows.objects) bytes += o.name.size();
    // Offsets are 32-bit, so the total length of all names must fit in them.
    if (bytes >= UINT32_MAX) throw std::length_error("the object names exceed 4 GiB");
    names_.reserve(bytes);
    offsets_.reserve(rows.objects.size() + 1);
    for (const PolicyRows::Object& o : rows.objects) {
        // Name i occupies the range from offsets_[i] to offsets_[i+1]; the final push supplies the
        // end of the last name.
        offsets_.push_back(static_cast<std::uint32_t>(names_.size()));
        names_ += o.name;
    }
    offsets_.push_back(static_cast<std::uint32_t>(names_.size()));
    const std::size_t n = rows.objects.size();
    // The table is a power of two holding at least 2n slots and never fewer than 16: n = 10 gives
    // 32, n = 3 gives 16. Because the load stays at or under one half, every probe reaches an
    // empty slot, and mask_ can replace the modulo.
    slots_.resize(std::bit_ceil(std::max<std::size_t>(n * 2, 16)));
    mask_ = slots_.size() - 1;
    effective_.resize(n);
    // Each value is an index into chain_, whose entries are (acl, previous chain index), forming a
    // list from an object up to the root.
    std::vector<std::int32_t> aclsOnPath(n, -1);  // chain of every ACL at or above
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view name = objectName(static_cast<std::int32_t>(i));
        // The nearest existing ancestor becomes the parent, because intermediate names may have no
        // row. A parent name sorts before its child, so the parent is already inserted when the
        // child looks it up.
        const std::int32_t parent = name == kRootObject ? -1 : nearestObject(parentObjectName(name));
        insert(static_cast<std::int32_t>(i));
        const EffectivePolicy inherited = parent >= 0 ? effective_[parent] : EffectivePolicy{};
        const std::int32_t parentPath = parent >= 0 ? aclsOnPath[parent] : -1;
        const PolicyRows::Object& o = rows.objects[i];
        EffectivePolicy& eff = effective_[i];
        eff = inherited;
        aclsOnPath[i] = parentPath;
        // The object's own ACL replaces the inherited one, and traverse points at the chain above
        // it, which excludes this ACL.
        if (const std::int32_t acl = indexOf(aclIndex, o.acl); acl >= 0) {
            eff.acl = acl;
            eff.traverse = parentPath;
            chain_.push_back({acl, parentPath});
            aclsOnPath[i] = static_cast<std::int32_t>(chain_.size() - 1);
        }
        // Pop 0, or a pop id that is unknown, leaves the inherited POP in place.
        if (o.pop != 0)
            if (auto pop = popIndex.find(o.pop); pop != popIndex.end()) eff.pop = pop->second;
        if (const std::int32_t rule = indexOf(ruleIndex, o.rule); rule >= 0) eff.rule = rule;
    }
}

// FNV-1a, then a 64-bit finaliser so that the low bits (the slot) depend on every byte.
std::uint64_t PolicySnapshot::hashOf(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

std::int32_t PolicySnapshot::find(std::string_view name) const {
    const std::uint64_t h = hashOf(name);
    // The high 32 bits are stored as a tag, which serves as a cheap filter before the length and
    // memcmp checks; the low bits choose the slot.
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::uint64_t i = h & mask_;; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        // Reaching a slot with a negative object ends the probe as a miss.
        if (s.object < 0) return -1;
        if (s.hash == tag && s.size == name.size() && std::memcmp(names_.data() + s.offset, name.data(), s.size) == 0)
            return s.object;
    }
}

// Names are unique (the store's key), so an insert never meets its own name.
void PolicySnapshot::insert(std::int32_t object) {
    const std::string_view name = objectName(object);
    const std::uint64_t h = hashOf(name);
    std::uint64_t i = h & mask_;
    while (slots_[i].object >= 0) i = (i + 1) & mask_;
    // The slot stores the offset and size, so find can compare against names_ directly.
    slots_[i] = {static_cast<std::uint32_t>(h >> 32), offsets_[static_cast<std::size_t>(object)],
                 static_cast<std::uint32_t>(name.size()), object};
}

// Tries the name itself, then each successive parent name. Once the name is one byte or shorter
// and still unmatched, the result is -1.
std::int32_t PolicySnapshot::nearestObject(std::string_view name) const {
    while (true) {
        if (const std::int32_t object = find(name); object >= 0) return object;
        if (name.size() <= 1) return -1;
        name = parentObjectName(name);
    }
}

// Lookups and byLogin_ keys are both folded by this function, so the two always agree.
std::string PolicySnapshot::foldedLogin(std::string_view loginId) {
    std::string out(loginId);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::int64_t PolicySnapshot::userByLogin(std::string_view loginId) const {
    auto it = byLogin_.find(foldedLogin(loginId));
    // 0 means the login is unknown.
    return it == byLogin_.end() ? 0 : it->second;
}

bool PolicySnapshot::isServerAccount(std::int64_t principalRef) const {
    return std::binary_search(serverAccounts_.begin(), serverAccounts_.end(), principalRef);
}

const SnapshotUser* PolicySnapshot::user(std::int64_t principalRef) const {
    auto it = users_.find(principalRef);
    return it == users_.end() ? nullptr : &it->second;
}

// Adds bits to out without clearing it, so on failure out may already hold bits from earlier
// segments. A segment with no letters is skipped even if its group is unknown. Group names match
// case-insensitively, but letters are compared exactly.
bool PolicySnapshot::parsePermission(std::string_view text, ActionSet& out, std::string* why) const {
    std::optional<std::vector<PermissionSegment>> segments = parsePermissions(text, why);
    if (!segments) return false;
    for (const PermissionSegment& s : *segments) {
        if (s.letters.empty()) continue;
        auto group = groups_.find(asciiLower(s.group));
        if (group == groups_.end()) {
            if (why) *why = "there is no action group \"" + s.group + "\"";
            return false;
        }
        for (char letter : s.letters) {
            auto action = group->second.actions.find(letter);
            if (action == group->second.actions.end()) {
                if (why) *why = "the action group \"" + group->second.name + "\" has no action \"" + letter + "\"";
                return false;
            }
            out.add(action->second);
        }
    }
    return true;
}

std::string PolicySnapshot::permissionText(const ActionSet& set) const {
    // Primary letters lead without a group; the others follow under their group's name.
    std::string primary, others;
    const ActionGroup* open = nullptr;
    // Walks bits in action order and reopens a bracket whenever the group changes, so a group
    // whose actions are not adjacent appears twice. For example, primary T and R plus group x
    // letter a give "TR[x]a".
    for (std::uint32_t bit = 0; bit < actionNames_.size(); ++bit) {
        if (!set.has(bit)) continue;
        const auto& [group, letter] = actionNames_[bit];
        if (asciiLower(group->name) == kPrimaryActionGroup) {
            primary += letter;
            continue;
        }
        if (group != open) {
            others += "[" + group->name + "]";
            open = group;
        }
        others += letter;
    }
    return primary + others;
}

}  // namespace oxpolicy

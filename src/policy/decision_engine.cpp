/*
 * Decides whether one subject may use a permission on a named object under a PolicySnapshot, and
 * turns each decision into explanation attributes. The constructor fixes the caller, its client
 * address and the current UTC and local time. decide checks the name, parses the permission, then
 * tests the effective ACL, the traverse ACLs above it, the POP's time window and required level,
 * and finally the rule. The caller's standing in each ACL and POP, and each parsed permission, are
 * worked out on first use and cached in the engine.
 */
#include "policy/decision_engine.h"

#include "policy/object_names.h"
#include "runtime/azn/attrlist.h"
#include "runtime/svc/statuses.h"

#include <algorithm>

namespace oxpolicy {

namespace {

// Distinct permission strings remembered per engine; a batch asking for more parses the rest
// each time (bounding the memory one request can make the server hold).
constexpr std::size_t kMaxCachedPermissions = 256;

// The client's address for matching networks: an IPv4 address carried in IPv6 (::ffff:a.b.c.d)
// is matched as the IPv4 address it is.
OXAddress clientAddress(const std::string& text) {
    OXAddress address(text.c_str());
    if (address.family() == OXAddress::kIPv6) {
        static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::equal(kMapped, kMapped + 12, address.bytes())) return OXAddress(address.bytes() + 12, 4);
    }
    return address;
}

std::string contextText(const AznAttrValue& v) {
    return v.type == AznValueType::ULong ? std::to_string(v.ulong) : v.bytes;
}

}  // namespace

// user_ stays null for principalRef 0 or a principal the snapshot does not return; grants_ and
// pops_ get one unfilled slot per snapshot ACL and POP and are never resized, so references into
// them last as long as the engine.
DecisionEngine::DecisionEngine(const PolicySnapshot& snapshot, const Subject& subject, std::time_t now)
    : snapshot_(snapshot),
      subject_(subject),
      user_(subject.principalRef ? snapshot.user(subject.principalRef) : nullptr),
      address_(clientAddress(subject.address)),
      grants_(snapshot.aclCount()),
      pops_(snapshot.popCount()) {
    // Each moment is a weekday (0 Sunday) and minutes after midnight, so 14:35 becomes 14 * 60 +
    // 35 = 875; POPs may use either clock, but rule inputs always get UTC.
    std::tm utc{}, local{};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    utc_ = {static_cast<std::uint32_t>(utc.tm_wday), static_cast<std::uint32_t>(utc.tm_hour * 60 + utc.tm_min)};
    local_ = {static_cast<std::uint32_t>(local.tm_wday),
              static_cast<std::uint32_t>(local.tm_hour * 60 + local.tm_min)};

    if (user_) {
        inputs_.userId = user_->loginId;
        inputs_.userGroups = user_->groupNames;
    }
    inputs_.userAuthLevel = user_ ? subject.authLevel : 0;
    inputs_.envTime = utc_.minute;
    inputs_.envWeekday = utc_.weekday;
    if (address_.valid()) inputs_.envIp = address_.text();
}

// A failed parse is cached as well, so repeating a bad string returns its status without parsing
// it again.
const DecisionEngine::Permission& DecisionEngine::permission(std::string_view text) {
    if (auto it = permissions_.find(text); it != permissions_.end()) return it->second;
    Permission parsed;
    if (!snapshot_.parsePermission(text, parsed.actions, &parsed.why)) parsed.status = oxstatus::kPermissionInvalid;
    // Past the cap the result goes to overflow_, which the next uncached parse overwrites: the
    // reference holds only until the next call, and decide reads it before making one.
    if (permissions_.size() >= kMaxCachedPermissions) {
        overflow_ = std::move(parsed);
        return overflow_;
    }
    return permissions_.emplace(std::string(text), std::move(parsed)).first->second;
}

// The user's own entry; else the union of the entries of the user's groups; else any-other. An
// unauthenticated caller has the unauthenticated entry alone.
const AclGrant& DecisionEngine::grant(std::int32_t index) {
    AclGrant& g = grants_[index];
    if (g.ready) return g;
    g.ready = true;
    const SnapshotAcl& acl = snapshot_.acl(index);
    const SnapshotAcl::Entry* anyOther = nullptr;
    // Without a user only unauthenticated entries count; if there are several, the last one
    // scanned sets the grant.
    if (!user_) {
        for (const SnapshotAcl::Entry& e : acl.entries)
            if (e.type == kEntryUnauthenticated) {
                g.kind = EntryKind::Unauthenticated;
                g.granted = e.grants;
                g.entries = {"unauthenticated"};
            }
        if (g.kind == EntryKind::None) g.entries = {"none"};
        return g;
    }
    // The first entry naming this user wins outright; the same pass remembers an any-other entry
    // for the fallback.
    for (const SnapshotAcl::Entry& e : acl.entries) {
        if (e.type == kEntryUser && e.subject == subject_.principalRef) {
            g.kind = EntryKind::User;
            g.granted = e.grants;
            g.entries = {"user " + user_->loginId};
            return g;
        }
        if (e.type == kEntryAnyOther) anyOther = &e;
    }
    for (const SnapshotAcl::Entry& e : acl.entries) {
        if (e.type != kEntryGroup) continue;
        // lower_bound needs user_->groups ascending, and groupNames is read at the same index, so
        // the two must run in parallel.
        auto at = std::lower_bound(user_->groups.begin(), user_->groups.end(), e.subject);
        if (at == user_->groups.end() || *at != e.subject) continue;
        g.kind = EntryKind::Groups;
        // Matching groups add up, so groups granting "r" and "w" give the user both.
        g.granted.merge(e.grants);
        g.entries.push_back("group " + user_->groupNames[static_cast<std::size_t>(at - user_->groups.begin())]);
    }
    if (g.kind == EntryKind::None && anyOther) {
        g.kind = EntryKind::AnyOther;
        g.granted = anyOther->grants;
        g.entries = {"any-other"};
    }
    if (g.kind == EntryKind::None) g.entries = {"none"};
    return g;
}

const DecisionEngine::PopStanding& DecisionEngine::standing(std::int32_t index) {
    PopStanding& s = pops_[index];
    if (s.ready) return s;
    s.ready = true;
    const SnapshotPop& pop = snapshot_.pop(index);
    // A dayAccess of 0 leaves inWindow true, so there is no time limit; otherwise bit N allows
    // weekday N.
    if (pop.dayAccess != 0) {
        const Moment& at = pop.utc ? utc_ : local_;
        // Both 0 means the whole day; otherwise both bounds are inclusive, so 540 to 1020 admits
        // 9:00 through 17:00.
        const bool allDay = pop.startMinute == 0 && pop.endMinute == 0;
        s.inWindow = ((pop.dayAccess >> at.weekday) & 1) &&
                     (allDay || (at.minute >= pop.startMinute && at.minute <= pop.endMinute));
    }
    // The most specific network holding the client's address sets the level; else entry 0.
    s.requiredLevel = pop.anyOtherLevel;
    // The longest prefix wins, and at equal length the first network listed keeps it; for example,
    // a /16 at level 1 and a /24 at level 2 that both hold the address give level 2.
    unsigned best = 0;
    bool matched = false;
    for (const SnapshotPop::Network& n : pop.networks) {
        if ((matched && n.prefixBits <= best) || !n.network.contains(address_)) continue;
        matched = true;
        best = n.prefixBits;
        s.requiredLevel = n.level;
    }
    return s;
}

bool DecisionEngine::ruleHolds(const SnapshotRule& rule, std::string_view object, std::string_view permission,
                               const AznAttrList* context) {
    if (!rule.rule) return false;
    // inputs_ is shared across calls: the object, permission and context are rewritten here, while
    // the caller fields set at construction stay.
    inputs_.objectName = std::string(object);
    inputs_.requestPermission = std::string(permission);
    inputs_.context.clear();
    if (context)
        for (const AznAttrEntry& entry : context->entries()) {
            // Entries with the same name pool their values; one whose values are all Pobj still
            // leaves an empty list under its name.
            std::vector<std::string>& values = inputs_.context[entry.name];
            for (const AznAttrValue& v : entry.values)
                if (v.type != AznValueType::Pobj) values.push_back(contextText(v));
        }
    return rules::evaluate(*rule.rule, inputs_);
}

Decision DecisionEngine::decide(std::string_view object, std::string_view permissionText,
                                const AznAttrList* context) {
    Decision d;
    // Returns a copy of d as filled so far, so an error carries the acl, pop and rule already set;
    // error returns skip the warning-mode step.
    auto fail = [&d](std::uint32_t status, std::string why) {
        d.status = status;
        d.deniedBy = DeniedBy::Error;
        d.error = std::move(why);
        return d;
    };
    if (object.empty()) return fail(oxstatus::kInvalidArgument, "no object named");
    std::string why;
    if (!isValidObjectName(object, &why)) return fail(oxstatus::kNameInvalid, why);
    const std::int32_t node = snapshot_.nearestObject(object);
    const EffectivePolicy eff = node >= 0 ? snapshot_.effective(node) : EffectivePolicy{};
    d.acl = eff.acl;
    d.pop = eff.pop;  // known from here on, so that the POP can audit a request it cannot decide
    d.rule = eff.rule;
    // Parsed after the effective policy is known, so a malformed permission still reports the
    // object's ACL, POP and rule.
    const Permission& asked = permission(permissionText);
    if (asked.status) return fail(asked.status, asked.why);

    DeniedBy denial = DeniedBy::Nothing;
    const AclGrant* g = nullptr;
    if (eff.acl < 0) {
        denial = DeniedBy::NoAcl;
    } else {
        g = &grant(eff.acl);
        d.grant = g;
        if (!g->granted.covers(asked.actions)) {
            denial = DeniedBy::Acl;
            // Asked "rw" with "r" granted reports "w".
            d.missing = snapshot_.permissionText(asked.actions.without(g->granted));
        } else {
            // Followed through next until a negative link; the first ACL that does not grant the
            // traverse action is recorded.
            for (std::int32_t link = eff.traverse; link >= 0; link = snapshot_.traverseChain(link).next) {
                const std::int32_t above = snapshot_.traverseChain(link).acl;
                if (!grant(above).granted.has(snapshot_.traverseAction())) {
                    denial = DeniedBy::Traverse;
                    d.traverseAcl = above;
                    break;
                }
            }
        }
    }
    // Nothing here implies that an effective ACL existed, so g is non-null below.
    if (denial == DeniedBy::Nothing && eff.pop >= 0) {
        const PopStanding& s = standing(eff.pop);
        const std::uint32_t level = user_ ? subject_.authLevel : 0;
        // The bypass-time action lifts the window but not the level requirement.
        if (!s.inWindow && !g->granted.has(snapshot_.bypassTimeAction())) {
            denial = DeniedBy::TimeOfDay;
        } else if (s.requiredLevel >= kForbiddenLevel || level < s.requiredLevel) {
            denial = DeniedBy::AuthLevel;
            d.requiredLevel = s.requiredLevel;
        }
    }
    // The rule runs last, and not at all when the effective ACL grants the bypass-rule action.
    if (denial == DeniedBy::Nothing && eff.rule >= 0 && !g->granted.has(snapshot_.bypassRuleAction()) &&
        !ruleHolds(snapshot_.rule(eff.rule), object, permissionText, context))
        denial = DeniedBy::Rule;

    d.deniedBy = denial;
    d.permitted = denial == DeniedBy::Nothing;
    // Under a POP in warning mode, any denial, including one by the ACL, becomes a permit flagged
    // as a warning, while deniedBy still says what would have denied.
    if (!d.permitted && eff.pop >= 0 && snapshot_.pop(eff.pop).warnMode) d.permitted = d.warning = true;
    return d;
}

const char* deniedByName(DeniedBy why) {
    switch (why) {
        case DeniedBy::Nothing: return "";
        case DeniedBy::Error: return "error";
        case DeniedBy::NoAcl: return "no-acl";
        case DeniedBy::Acl: return "acl";
        case DeniedBy::Traverse: return "traverse";
        case DeniedBy::TimeOfDay: return "time-of-day";
        case DeniedBy::AuthLevel: return "authentication-level";
        case DeniedBy::Rule: return "rule";
    }
    return "";
}

// Permitted: the outcome, the ACL and the entry that granted it. Denied or warned: also what
// denied it and its particulars. Kept this small on purpose: a batch carries one per object.
void explainDecision(const DecisionEngine& engine, const Decision& d, AznAttrList& out) {
    // d.grant points into the engine's cache, so d must be explained with the engine that made it,
    // while that engine lives.
    const PolicySnapshot& s = engine.snapshot();
    std::vector<AznAttrEntry> e;
    // Six fits the largest case: decision, denied-by, acl, acl-entry and two particulars for a
    // level or rule denial.
    e.reserve(6);
    auto add = [&e](const char* name, AznAttrValue value) { e.push_back({name, {std::move(value)}}); };
    add("decision", AznAttrValue::string(d.warning ? "warning" : d.permitted ? "permitted" : "denied"));
    if (d.deniedBy != DeniedBy::Nothing) add("denied-by", AznAttrValue::string(deniedByName(d.deniedBy)));
    // The ACL attributes need a decided request with an effective ACL, and then d.grant is always
    // set.
    if (d.status) {
        add("error", AznAttrValue::string(d.error));
    } else if (d.acl >= 0) {
        add("acl", AznAttrValue::string(s.acl(d.acl).name));
        AznAttrEntry& entry = e.emplace_back();
        entry.name = "acl-entry";
        for (const std::string& text : d.grant->entries) entry.values.push_back(AznAttrValue::string(text));
    }
    switch (d.deniedBy) {
        case DeniedBy::Acl: add("missing", AznAttrValue::string(d.missing)); break;
        case DeniedBy::Traverse: add("traverse-acl", AznAttrValue::string(s.acl(d.traverseAcl).name)); break;
        case DeniedBy::TimeOfDay: add("pop", AznAttrValue::string(s.pop(d.pop).name)); break;
        case DeniedBy::AuthLevel:
            add("pop", AznAttrValue::string(s.pop(d.pop).name));
            add("required-level", AznAttrValue::number(d.requiredLevel));
            break;
        case DeniedBy::Rule:
            add("rule", AznAttrValue::string(s.rule(d.rule).name));
            add("rule-reason", AznAttrValue::string(s.rule(d.rule).reason));
            break;
        case DeniedBy::Nothing: case DeniedBy::Error: case DeniedBy::NoAcl: break;
    }
    out.adopt(std::move(e));
}

}  // namespace oxpolicy

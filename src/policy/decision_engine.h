// Access decisions (docs/authorization.md, "Access decisions"). For one caller, at one moment,
// against one policy snapshot: the effective ACL must grant the caller every action asked for and
// every ACL attached above it must grant traverse; then the effective POP's time-of-day window
// and the authentication level it requires from the caller's network; then the effective rule.
// Warning mode permits what these would deny and says so. What depends only on the caller (its
// entry in an ACL, its standing with a POP) is worked out once per ACL and POP and reused for
// every object of the batch.
#pragma once

#include "policy/policy_snapshot.h"

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AznAttrList;

namespace oxpolicy {

// The authentication level of a session bound with a password (docs/authorization.md).
inline constexpr std::uint32_t kPasswordAuthLevel = 1;
// A POP level that no authentication reaches: no access from that network.
inline constexpr std::uint32_t kForbiddenLevel = 1000;

struct Subject {
    std::int64_t principalRef = 0;  // 0, or a principal that is not a user of the domain: unauthenticated
    std::uint32_t authLevel = 0;
    std::string address;  // the client's IP address ("192.0.2.7", "2001:db8::1"); empty when not known
};

enum class EntryKind : std::uint8_t { None, User, Groups, AnyOther, Unauthenticated };
enum class DeniedBy : std::uint8_t { Nothing, Error, NoAcl, Acl, Traverse, TimeOfDay, AuthLevel, Rule };

// The caller's standing in one ACL.
struct AclGrant {
    bool ready = false;
    EntryKind kind = EntryKind::None;
    ActionSet granted;
    std::vector<std::string> entries;  // "user alice", "group staff", ...: for the explanation
};

struct Decision {
    std::uint32_t status = 0;  // 0: decided; otherwise why the request could not be (and it is denied)
    bool permitted = false;
    bool warning = false;  // permitted by the POP's warning mode although deniedBy would deny
    DeniedBy deniedBy = DeniedBy::Nothing;
    std::int32_t acl = -1, pop = -1, rule = -1;  // the effective ones (snapshot indexes)
    const AclGrant* grant = nullptr;             // the caller's standing in the effective ACL
    std::int32_t traverseAcl = -1;               // the ACL above that does not grant traverse
    std::uint32_t requiredLevel = 0;             // for AuthLevel
    std::string missing;  // for Acl: the actions asked for and not granted, as a permission string
    std::string error;    // for a status: what is wrong with the request
};

class DecisionEngine {
public:
    DecisionEngine(const PolicySnapshot& snapshot, const Subject& subject, std::time_t now);

    // permission may be empty (no action asked for: the object's other conditions still apply);
    // context may be NULL.
    Decision decide(std::string_view object, std::string_view permission, const AznAttrList* context);

    const PolicySnapshot& snapshot() const { return snapshot_; }
    const Subject& subject() const { return subject_; }
    bool authenticated() const { return user_ != nullptr; }

private:
    struct Permission {
        std::uint32_t status = 0;
        ActionSet actions;
        std::string why;
    };
    struct PopStanding {
        bool ready = false;
        bool inWindow = true;
        std::uint32_t requiredLevel = 0;
    };
    struct Moment {
        std::uint32_t weekday = 0;  // 0 Sunday
        std::uint32_t minute = 0;   // after midnight
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const Permission& permission(std::string_view text);
    const AclGrant& grant(std::int32_t acl);
    const PopStanding& standing(std::int32_t pop);
    bool ruleHolds(const SnapshotRule& rule, std::string_view object, std::string_view permission,
                   const AznAttrList* context);

    const PolicySnapshot& snapshot_;
    const Subject subject_;
    const SnapshotUser* user_;
    OXAddress address_;
    Moment utc_, local_;
    std::vector<AclGrant> grants_;
    std::vector<PopStanding> pops_;
    std::unordered_map<std::string, Permission, TextHash, std::equal_to<>> permissions_;
    Permission overflow_;  // the parse of a permission when the cache is full
    rules::RuleInputs inputs_;
};

// What an explanation depends on, so that the decisions of a batch that read alike share one
// encoded explanation (a batch holds a few dozen kinds of decision at most).
struct ExplanationKey {
    bool permitted, warning;
    DeniedBy deniedBy;
    std::int32_t acl, pop, rule, traverseAcl;
    std::uint32_t requiredLevel;
    std::string missing;

    bool operator==(const ExplanationKey&) const = default;
    explicit ExplanationKey(const Decision& d)
        : permitted(d.permitted), warning(d.warning), deniedBy(d.deniedBy), acl(d.acl), pop(d.pop), rule(d.rule),
          traverseAcl(d.traverseAcl), requiredLevel(d.requiredLevel), missing(d.missing) {}
};

struct ExplanationKeyHash {
    std::size_t operator()(const ExplanationKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.missing);
        for (std::int64_t v : {std::int64_t{k.permitted}, std::int64_t{k.warning}, std::int64_t(k.deniedBy),
                               std::int64_t{k.acl}, std::int64_t{k.pop}, std::int64_t{k.rule},
                               std::int64_t{k.traverseAcl}, std::int64_t{k.requiredLevel}})
            h = h * 1000003u ^ std::hash<std::int64_t>{}(v);
        return h;
    }
};

// objperminfo: the decision explained (attribute names in docs/authorization.md).
void explainDecision(const DecisionEngine& engine, const Decision& decision, AznAttrList& out);

// "denied-by" text of a denial, "" for Nothing.
const char* deniedByName(DeniedBy why);

}  // namespace oxpolicy

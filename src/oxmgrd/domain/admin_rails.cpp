/*
 * Works out which administrators can still log in, and refuses changes that would leave none.
 * usableAdministrators walks the administrators group. It keeps members with both validity flags,
 * a stored password hash and no active lockout at the given time. refuseLastAdministrator and
 * isLastUsableAdministrator both judge from that list.
 */
#include "oxmgrd/domain/admin_rails.h"

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "runtime/svc/statuses.h"

#include <algorithm>

namespace oxmgrd {

std::vector<std::int64_t> usableAdministrators(Store& store, std::int64_t now) {
    std::vector<std::int64_t> usable;
    std::optional<std::int64_t> group = store.findGroup(kAdministratorsGroup);
    if (!group) return usable;
    for (const std::string& id : store.membersOf(*group)) {
        std::optional<Principal> p = store.findPrincipal(id);
        // Masking with both flags and comparing to both rejects a member missing either one.
        if (!p || (p->flags & (kAccountValid | kPasswordValid)) != (kAccountValid | kPasswordValid)) continue;
        if (!store.passwordHash(p->id) || lockoutState(store, *p, now) == Lockout::Active) continue;
        usable.push_back(p->id);
    }
    return usable;
}

bool refuseLastAdministrator(Store& store, std::span<const std::int64_t> leaving, std::int64_t now,
                             NamesResponse& reply) {
    const std::vector<std::int64_t> usable = usableAdministrators(store, now);
    auto goes = [&](std::int64_t id) { return std::find(leaving.begin(), leaving.end(), id) != leaving.end(); };
    // Refused only when every usable administrator is leaving; with usable {4, 9}, leaving {4}
    // passes and leaving {4, 9} is refused.
    if (usable.empty() || !std::all_of(usable.begin(), usable.end(), goes)) return false;
    std::string names;
    // findGroup cannot be empty here: a non-empty usable list means usableAdministrators found the
    // group in this same call.
    for (const std::string& id : store.membersOf(*store.findGroup(kAdministratorsGroup))) {
        std::optional<Principal> p = store.findPrincipal(id);
        if (p && goes(p->id) && std::find(usable.begin(), usable.end(), p->id) != usable.end())
            names += (names.empty() ? "" : ", ") + p->loginId;
    }
    // The wording follows how many usable administrators there are, all of whom are leaving at
    // this point.
    const bool one = usable.size() == 1;
    reply.addMsg(oxstatus::kLastAdministrator, 0,
                 ZUTF8String_6_0((names + (one ? " is the last administrator" : " are the last administrators") +
                                  " who can log in; add or enable another administrator first")
                                     .c_str()));
    return true;
}

bool isLastUsableAdministrator(Store& store, std::int64_t principalId, std::int64_t now) {
    const std::vector<std::int64_t> usable = usableAdministrators(store, now);
    return usable.size() == 1 && usable.front() == principalId;
}

}  // namespace oxmgrd

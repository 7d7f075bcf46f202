/*
 * Decides whether a principal may run a command with a given access level. Group membership and
 * server accounts are read from the store on each call. authorize maps each Access value to its
 * check, and mayDelegate admits members of the administrators or delegators group.
 */
#include "oxmgrd/domain/authorization.h"

#include "oxmgrd/store/store.h"
#include "runtime/names/rvobject.h"
#include "runtime/svc/statuses.h"
#include "wire/catalog_names.h"

#include <string>

namespace oxmgrd {

namespace {

bool isAdministrator(Store& store, const Principal& p) {
    const char* const groups[] = {kAdministratorsGroup};
    return store.isMemberOfAny(p.id, groups);
}

// Only 'A' to 'Z' are folded, so non-ASCII bytes of a UTF-8 id must match exactly.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Login ids compare without regard to ASCII case, as the store's NOCASE collation does.
bool namesSelf(const Principal& p, const RVObject& request) {
    const std::string target = request.getStringValue(oxattr::kLoginId).str();
    // An empty login id never names itself, and differing lengths fail before any comparison;
    // "Alice" names "alice".
    if (p.loginId.empty() || target.size() != p.loginId.size()) return false;
    for (std::size_t i = 0; i < target.size(); ++i)
        if (asciiLower(target[i]) != asciiLower(p.loginId[i])) return false;
    return true;
}

}  // namespace

std::uint32_t authorize(Store& store, Access access, const Principal& principal, const RVObject& request,
                        bool managementDomain) {
    switch (access) {
    case Access::AnyPrincipal:
        return 0;
    case Access::Administrators:
        return isAdministrator(store, principal) ? 0 : oxstatus::kNotAuthorized;
    case Access::AdministratorsOrSelf:
        return namesSelf(principal, request) || isAdministrator(store, principal) ? 0 : oxstatus::kNotAuthorized;
    case Access::ManagementAdministrators:
        // Membership alone is not enough here: the command must also have come in on a session of
        // the management domain.
        return managementDomain && isAdministrator(store, principal) ? 0 : oxstatus::kNotAuthorized;
    case Access::PolicyReaders:
        return store.isServerAccount(principal.loginId) || isAdministrator(store, principal) ? 0
                                                                                            : oxstatus::kNotAuthorized;
    }
    // Reached only for a value outside the enum's named cases, which is refused.
    return oxstatus::kNotAuthorized;
}

bool mayDelegate(Store& store, const Principal& sender) {
    const char* const groups[] = {kAdministratorsGroup, kDelegatorsGroup};
    return store.isMemberOfAny(sender.id, groups);
}

}  // namespace oxmgrd

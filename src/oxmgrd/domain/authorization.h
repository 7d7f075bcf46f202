// Who may do what. Membership is read from the store on every decision, inside the command's
// transaction, so a change of membership takes effect with the next command.
#pragma once

#include <cstdint>

class RVObject;

namespace oxmgrd {

class Store;
struct Principal;

// The domain's administrators: every administrative command.
inline constexpr const char* kAdministratorsGroup = "administrators";
// Principals that may send commands as another principal (with a credential this server issued);
// administrators may too.
inline constexpr const char* kDelegatorsGroup = "delegators";

// What a command requires of the principal it runs as.
enum class Access : std::uint8_t {
    AnyPrincipal,         // any bound principal (configuration query)
    Administrators,       // members of kAdministratorsGroup
    AdministratorsOrSelf,  // administrators, or the principal named by the request's "loginid"
    // administrators in a session of the management domain (secure domains are managed there)
    ManagementAdministrators,
    // administrators, and the accounts of servers configured into the domain (replicas)
    PolicyReaders
};

// 0 or kNotAuthorized. managementDomain: the command came in on a session of the management
// domain.
std::uint32_t authorize(Store& store, Access access, const Principal& principal, const RVObject& request,
                        bool managementDomain);

bool mayDelegate(Store& store, const Principal& sender);

}  // namespace oxmgrd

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
    AdministratorsOrSelf  // administrators, or the principal named by the request's "loginid"
};

// 0 or kNotAuthorized.
std::uint32_t authorize(Store& store, Access access, const Principal& principal, const RVObject& request);

bool mayDelegate(Store& store, const Principal& sender);

}  // namespace oxmgrd

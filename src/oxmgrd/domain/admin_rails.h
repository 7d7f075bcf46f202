// The rails that keep a domain administrable: the administrators group stays, and some member of
// it can always log in. Every command that could take the last such administrator away (delete,
// disable, expire the password, remove from the group) checks here first, and so does the lockout
// after failed logins (docs/oxmgrd.md, "Safety rails").
#pragma once

#include "oxmgrd/store/store.h"
#include "runtime/names/names_response.h"

#include <cstdint>
#include <span>
#include <vector>

namespace oxmgrd {

// Members of the administrators group who can log in at now: an enabled account, a password that
// is set and not marked expired, and no lockout in force. Their principal ids.
std::vector<std::int64_t> usableAdministrators(Store& store, std::int64_t now);

// True, with kLastAdministrator and why in reply, when taking the principals in leaving away
// from the usable administrators would leave none (a domain that already has none is not made
// worse by the change, so it is let through).
bool refuseLastAdministrator(Store& store, std::span<const std::int64_t> leaving, std::int64_t now,
                             NamesResponse& reply);

// Whether principalId is the only usable administrator (a lockout must then not lock them).
bool isLastUsableAdministrator(Store& store, std::int64_t principalId, std::int64_t now);

}  // namespace oxmgrd

// Account and password policy as the server applies it: the value in force for a user (the
// user's own, else the global one), the password rules on every password set, and the checks of
// a bind. Values are the texts of wire/policy_values.h, stored as sent.
#pragma once

#include "wire/policy_values.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace oxmgrd {

class Store;
struct Principal;

// The name a policy is stored under: its set command's method without "policySet"
// ("MinPasswordLength"); global values are the setting "policy.<name>".
std::string policyName(oxpol::Kind kind);
std::string globalPolicyKey(oxpol::Kind kind);

// Whether text is a value of the form (what a set command may store besides "unset").
bool isValidPolicyValue(oxpol::Form form, const std::string& text);

// The value in force for a user (principalId 0: the global one); nullopt when none is set.
std::optional<std::string> effectivePolicy(Store& store, std::int64_t principalId, oxpol::Kind kind);

// The password rules; an unset rule (or a count of 0) does not apply.
struct PasswordRules {
    std::uint32_t minLength = 0;
    std::uint32_t minAlphas = 0;
    std::uint32_t minNonAlphas = 0;
    std::uint32_t maxRepeated = 0;  // the most times any one character may occur
    std::uint32_t minDifferent = 0;
    bool spacesAllowed = true;
};

PasswordRules passwordRules(Store& store, std::int64_t principalId);

// 0, or the status of the first rule the password breaks (in the order of PasswordRules).
// Characters are Unicode code points of the UTF-8 text (a malformed byte counts as one);
// alphabetic are A-Z, a-z and every non-ASCII character; a space is U+0020.
std::uint32_t checkPassword(std::string_view password, const PasswordRules& rules);

// Whether t (seconds since 1970) lies in the time-of-day window: its weekday's bit is set and its
// minute after midnight (UTC or the server's local time, as the window says) is within
// [start, end].
bool withinAccessWindow(const oxpol::TimeOfDay& window, std::time_t t);

// The lockout of a principal at time now: how long it lasts, given the disable interval in force.
enum class Lockout { None, Active, Ended };
Lockout lockoutState(Store& store, const Principal& p, std::int64_t now);
// When a locked principal's lock ends (seconds since 1970); nullopt when it lasts until it is
// lifted (an administrator enables the account, or the operator runs `oxmgrd unlock`), or when
// the principal is not locked.
std::optional<std::int64_t> lockoutEnd(Store& store, const Principal& p);

// Whether one more failed login locks the account (maximum login failures in force and reached).
bool failureLocks(Store& store, const Principal& p);

// After the right password: 0, kAccountExpired, kOutsideAccessTime or kPasswordExpired.
std::uint32_t checkLoginPolicy(Store& store, const Principal& p, std::int64_t now);

}  // namespace oxmgrd

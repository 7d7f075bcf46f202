// The machinery of the 44 policy operations: the global ones (oxadmin_context_set<key> and
// _get<key>, trace sub-component 0) and the per-user ones (oxadmin_user_set<key> and _get<key>,
// sub-component 1). Each exported function is its ENTRY line, one call here and its EXIT line;
// the checks, the mapping between the caller's values and the command's value, and the command
// are driven by the table of the eleven policies below.
#pragma once

#include "adminapi/frame/api_call.h"
#include "wire/policy_values.h"

#include <array>
#include <cstdint>
#include <span>

// Where a caller's value goes in the command's value.
enum class OxSlot : std::uint8_t { Number, Disable, Unlimited, Displace, Allowed, Days, Start, End, Reference };

// One argument check of a setter. arg is the index of the checked value, or kUnsetArg.
struct OxPolicyRule {
    enum class Test : std::uint8_t { AtMost, AtLeast, NotAbove };
    static constexpr std::uint8_t kUnsetArg = 4;

    Test test;
    std::uint8_t arg;
    std::uint32_t bound;  // the limit; for NotAbove the index of the value arg may not exceed
    const char* reason = nullptr;    // EXIT reason traced when the check fails
    bool reasonPerUserOnly = false;  // ... by the per-user setter only
};

struct OxPolicy {
    oxpol::Kind kind;
    std::span<const OxSlot> slots;  // the caller's values in argument order
    std::span<const OxPolicyRule> rules;  // setter checks after ctx (and userid), in order
};

namespace oxpolicyapi {
using T = OxPolicyRule::Test;
inline constexpr std::uint8_t kUnset = OxPolicyRule::kUnsetArg;

inline constexpr OxSlot kNumber[] = {OxSlot::Number};
inline constexpr OxSlot kExpiry[] = {OxSlot::Number, OxSlot::Unlimited};
inline constexpr OxSlot kSessions[] = {OxSlot::Number, OxSlot::Displace, OxSlot::Unlimited};
inline constexpr OxSlot kDisableTime[] = {OxSlot::Number, OxSlot::Disable};
inline constexpr OxSlot kSpaces[] = {OxSlot::Allowed};
inline constexpr OxSlot kTimeOfDay[] = {OxSlot::Days, OxSlot::Start, OxSlot::End, OxSlot::Reference};

inline constexpr OxPolicyRule kUnsetFlag[] = {{T::AtMost, kUnset, 1}};
inline constexpr OxPolicyRule kMinLength[] = {{T::AtMost, kUnset, 1}, {T::AtLeast, 0, 1, "length < 1"}};
inline constexpr OxPolicyRule kOneFlag[] = {{T::AtMost, 1, 1}, {T::AtMost, kUnset, 1}};
inline constexpr OxPolicyRule kTwoFlags[] = {{T::AtMost, 1, 1}, {T::AtMost, 2, 1}, {T::AtMost, kUnset, 1}};
inline constexpr OxPolicyRule kFirstFlag[] = {{T::AtMost, 0, 1}, {T::AtMost, kUnset, 1}};
inline constexpr OxPolicyRule kWindow[] = {{T::AtMost, 0, 127, "invalid days specified", true},
                                           {T::NotAbove, 1, 2, "invalid timerange specified", true},
                                           {T::AtMost, 2, 1439, "invalid timerange specified", true},
                                           {T::AtMost, 3, 1},
                                           {T::AtMost, kUnset, 1}};

using K = oxpol::Kind;
inline constexpr OxPolicy kMinPwdLen{K::MinPasswordLength, kNumber, kMinLength};
inline constexpr OxPolicy kMaxPwdAge{K::MaxPasswordAge, kNumber, kUnsetFlag};
inline constexpr OxPolicy kAccExpDate{K::AccountExpiryDate, kExpiry, kOneFlag};
inline constexpr OxPolicy kMaxLgnFails{K::MaxLoginFailures, kNumber, kUnsetFlag};
inline constexpr OxPolicy kMaxConcurWebSess{K::MaxConcurrentWebSessions, kSessions, kTwoFlags};
inline constexpr OxPolicy kDisableTimeInt{K::DisableTimeInterval, kDisableTime, kOneFlag};
inline constexpr OxPolicy kMaxPwdRepChars{K::MaxPasswordRepeatedChars, kNumber, kUnsetFlag};
inline constexpr OxPolicy kMinPwdAlphas{K::MinPasswordAlphas, kNumber, kUnsetFlag};
inline constexpr OxPolicy kMinPwdNonAlphas{K::MinPasswordNonAlphas, kNumber, kUnsetFlag};
inline constexpr OxPolicy kPwdSpaces{K::PasswordSpaces, kSpaces, kFirstFlag};
inline constexpr OxPolicy kTodAccess{K::TODAccess, kTimeOfDay, kWindow};
}  // namespace oxpolicyapi

// Whose value an operation reads or writes: the global one, or one user's (the per-user
// operations check that userid is set; an empty one addresses the global value).
struct OxPolicyTarget {
    bool perUser;
    const char* userid;
};
inline OxPolicyTarget oxGlobalPolicy() { return {false, nullptr}; }
inline OxPolicyTarget oxUserPolicy(const char* userid) { return {true, userid}; }

// The caller's values, and a getter's out-arguments, in argument order (unused ones 0 / NULL).
using OxPolicyValues = std::array<unsigned int, 4>;
using OxPolicyOuts = std::array<unsigned int*, 4>;

// Checks a setter's arguments and sends the setting into reply; false when a check failed (the
// failure response is stored).
bool oxPolicySetSend(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target,
                     const OxPolicyValues& values, unsigned int unset, OXCmdResponse& reply);
// Checks a getter's arguments, clears its outputs, reads the setting and reports it; false when
// a check failed.
bool oxPolicyGetSend(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target, const OxPolicyOuts& outs,
                     unsigned int* unset, OXCmdResponse& reply);

// The whole operation; exitLine writes the function's own success EXIT line.
template <class ExitLine>
oxadmin_boolean oxPolicySet(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target,
                            const OxPolicyValues& values, unsigned int unset, ExitLine exitLine) {
    OXCmdResponse reply;
    if (!oxPolicySetSend(call, policy, target, values, unset, reply)) return OXADMIN_FALSE;
    exitLine();
    return call.finish(reply);
}

template <class ExitLine>
oxadmin_boolean oxPolicyGet(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target,
                            const OxPolicyOuts& outs, unsigned int* unset, ExitLine exitLine) {
    OXCmdResponse reply;
    if (!oxPolicyGetSend(call, policy, target, outs, unset, reply)) return OXADMIN_FALSE;
    exitLine();
    return call.finish(reply);
}

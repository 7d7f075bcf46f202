// Account and password policy values as they travel: every policy command carries one text,
// "value", and this file is the one place that says how a setting becomes that text, which
// settings are refused before anything is sent, and how a text reads back.
//
// The table of policy kinds ties each kind to its pair of commands in the catalogue and to the
// form of its value. Like the catalogue it depends on nothing of the library, so the server
// parses and answers with the same rules.
#pragma once

#include "wire/catalog.h"

#include <cstdint>
#include <string>

namespace oxpol {

// The texts with a meaning of their own.
inline constexpr const char* kUnset = "unset";          // no value at this level
inline constexpr const char* kUnlimited = "unlimited";  // account never expires / no session limit
inline constexpr const char* kDisplace = "displace";    // keep the session limit by displacing one
inline constexpr const char* kTrue = "true";            // spaces allowed in passwords
inline constexpr const char* kFalse = "false";
inline constexpr const char* kDisabled = "0";           // locked-out accounts stay disabled

// The latest account expiry time accepted (2036-01-01 05:59:59 UTC).
inline constexpr std::uint32_t kLatestExpiry = 2082779999u;

// How a kind's value is written.
enum class Form : std::uint8_t {
    Number,       // decimal
    DisableTime,  // seconds, or "0" when disabled until reset
    ExpiryDate,   // seconds since 1970 within [now, kLatestExpiry], or "unlimited"
    Spaces,       // "true" / "false"
    Text,         // the text itself (time-of-day access)
    Sessions,     // "displace", "unlimited" or a count above 0
};

enum class Kind : std::uint8_t {
    MaxLoginFailures,
    DisableTimeInterval,
    AccountExpiryDate,
    MaxPasswordAge,
    MaxPasswordRepeatedChars,
    MinPasswordAlphas,
    MinPasswordNonAlphas,
    MinPasswordDifferentChars,
    PasswordSpaces,
    MinPasswordLength,
    MinPasswordReuseTime,
    NumberWarnDays,
    PasswordReuseNum,
    TODAccess,
    MaxConcurrentWebSessions,
};

struct KindInfo {
    Kind kind;
    std::uint32_t setCode;
    std::uint32_t getCode;
    Form form;
};

inline constexpr KindInfo kKinds[] = {
    {Kind::MaxLoginFailures, oxcmd::kPolicySetMaxLoginFailures, oxcmd::kPolicyGetMaxLoginFailures, Form::Number},
    {Kind::DisableTimeInterval, oxcmd::kPolicySetDisableTimeInterval, oxcmd::kPolicyGetDisableTimeInterval,
     Form::DisableTime},
    {Kind::AccountExpiryDate, oxcmd::kPolicySetAccountExpiryDate, oxcmd::kPolicyGetAccountExpiryDate,
     Form::ExpiryDate},
    {Kind::MaxPasswordAge, oxcmd::kPolicySetMaxPasswordAge, oxcmd::kPolicyGetMaxPasswordAge, Form::Number},
    {Kind::MaxPasswordRepeatedChars, oxcmd::kPolicySetMaxPasswordRepeatedChars,
     oxcmd::kPolicyGetMaxPasswordRepeatedChars, Form::Number},
    {Kind::MinPasswordAlphas, oxcmd::kPolicySetMinPasswordAlphas, oxcmd::kPolicyGetMinPasswordAlphas, Form::Number},
    {Kind::MinPasswordNonAlphas, oxcmd::kPolicySetMinPasswordNonAlphas, oxcmd::kPolicyGetMinPasswordNonAlphas,
     Form::Number},
    {Kind::MinPasswordDifferentChars, oxcmd::kPolicySetMinPasswordDifferentChars,
     oxcmd::kPolicyGetMinPasswordDifferentChars, Form::Number},
    {Kind::PasswordSpaces, oxcmd::kPolicySetPasswordSpaces, oxcmd::kPolicyGetPasswordSpaces, Form::Spaces},
    {Kind::MinPasswordLength, oxcmd::kPolicySetMinPasswordLength, oxcmd::kPolicyGetMinPasswordLength, Form::Number},
    {Kind::MinPasswordReuseTime, oxcmd::kPolicySetMinPasswordReuseTime, oxcmd::kPolicyGetMinPasswordReuseTime,
     Form::Number},
    {Kind::NumberWarnDays, oxcmd::kPolicySetNumberWarnDays, oxcmd::kPolicyGetNumberWarnDays, Form::Number},
    {Kind::PasswordReuseNum, oxcmd::kPolicySetPasswordReuseNum, oxcmd::kPolicyGetPasswordReuseNum, Form::Number},
    {Kind::TODAccess, oxcmd::kPolicySetTODAccess, oxcmd::kPolicyGetTODAccess, Form::Text},
    {Kind::MaxConcurrentWebSessions, oxcmd::kPolicySetMaxConcurrentWebSessions,
     oxcmd::kPolicyGetMaxConcurrentWebSessions, Form::Sessions},
};

constexpr const KindInfo& info(Kind k) { return kKinds[static_cast<std::size_t>(k)]; }

// One policy setting. Each form reads only its own fields; set 0 means "unset" and wins over all.
struct Value {
    std::uint32_t set = 0;
    std::uint32_t number = 0;     // count, seconds, length or sessions
    std::uint32_t disable = 0;    // DisableTime
    std::uint32_t unlimited = 0;  // ExpiryDate, Sessions
    std::uint32_t displace = 0;   // Sessions (wins over unlimited)
    std::uint32_t allowed = 0;    // Spaces: exactly 1 allows
    std::string text;             // Text, UTF-8

    friend bool operator==(const Value&, const Value&) = default;
};

// The text a set command sends for v, into text; 0, or the status that refuses v (nothing may be
// sent then). now is the current time in seconds since 1970 (for the expiry range).
std::uint32_t encode(Form form, const Value& v, std::uint32_t now, std::string& text);

// What a get command reports for the reply's text (exact comparisons: "TRUE" is not "true").
Value decode(Form form, const std::string& text);

// Time-of-day access: the days mask (bit 0 Sunday .. bit 6 Saturday), the window in minutes after
// midnight and the reference (0 local time, 1 UTC), as the text "days:start:end:reference".
struct TimeOfDay {
    std::uint32_t days = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t reference = 0;
};
std::string formatTimeOfDay(const TimeOfDay& t);
// false (and t unchanged) unless the text holds all four numbers.
bool scanTimeOfDay(const std::string& text, TimeOfDay& t);

}  // namespace oxpol

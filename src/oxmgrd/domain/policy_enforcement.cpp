/*
 * Resolves account and password policy values for a principal and applies them. Each value in
 * force is the user's own row, falling back to the global setting. The stored texts are parsed
 * here, and a text that does not parse counts as unset. passwordRules gathers the counts once, and
 * checkPassword measures a password against them in code points. lockoutState builds on
 * lockoutEnd. checkLoginPolicy runs the expiry, time-of-day and password-age checks in that order
 * and returns the first status hit.
 */
#include "oxmgrd/domain/policy_enforcement.h"

#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"

#include <cstring>
#include <map>

namespace oxmgrd {

namespace {

// The prefix is compared over its own length only, so a method name that lacks it is used whole.
constexpr const char* kSetPrefix = "policySet";

// A decimal number of at most 10 digits that fits 32 bits.
std::optional<std::uint32_t> decimal(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    // The value accumulates in 64 bits, so ten digits cannot overflow before the range test:
    // "4294967295" passes and "4294967296" fails. A sign, space or dot fails at the digit test.
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// Gives 0 for an unset or unparsable value, which the callers read as the rule not applying.
std::uint32_t numberOr0(Store& store, std::int64_t principalId, oxpol::Kind kind) {
    std::optional<std::string> v = effectivePolicy(store, principalId, kind);
    if (!v) return 0;
    return decimal(*v).value_or(0);
}

// The next code point of text from i (a malformed byte stands for itself).
char32_t nextChar(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0, which is treated as
    // malformed.
    const std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    // A malformed lead byte, or a sequence cut off by the end of the text, consumes one byte only.
    // Scanning therefore always advances, and the next byte is tried afresh.
    if (len <= 1 || i + len > text.size()) {
        ++i;
        return len == 1 ? b0 : 0xDC00u + b0;  // a lone surrogate: never a real character
    }
    // Takes the payload bits of the lead byte, then six bits per continuation byte. For 0xC3 0xA9:
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        // A byte that is not 10xxxxxx ends the sequence early; only the lead byte is consumed.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xDC00u + b0;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += len;
    return cp;
}

// Every code point at or above 0x80 counts as alphabetic, including the values nextChar returns
// for malformed bytes.
bool isAlpha(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

}  // namespace

// An unknown set code gives an empty method and so an empty name.
std::string policyName(oxpol::Kind kind) {
    const oxcat::Command* row = oxcat::find(oxpol::info(kind).setCode);
    const char* method = row ? row->method : "";
    return std::strncmp(method, kSetPrefix, std::strlen(kSetPrefix)) == 0 ? method + std::strlen(kSetPrefix) : method;
}

std::string globalPolicyKey(oxpol::Kind kind) { return "policy." + policyName(kind); }

// Number and DisableTime accept any 32-bit decimal. ExpiryDate also takes the unlimited text, with
// numbers capped at kLatestExpiry. Text must scan as a time of day and format back to exactly the
// same text, with days within 7 bits, start not after end, end at most 1439 and reference 0 or 1.
// Sessions takes the displace or unlimited text, or a count above zero.
bool isValidPolicyValue(oxpol::Form form, const std::string& text) {
    switch (form) {
        case oxpol::Form::Number:
        case oxpol::Form::DisableTime:
            return decimal(text).has_value();
        case oxpol::Form::ExpiryDate: {
            if (text == oxpol::kUnlimited) return true;
            std::optional<std::uint32_t> t = decimal(text);
            return t && *t <= oxpol::kLatestExpiry;
        }
        case oxpol::Form::Spaces:
            return text == oxpol::kTrue || text == oxpol::kFalse;
        case oxpol::Form::Text: {
            oxpol::TimeOfDay t;
            return oxpol::scanTimeOfDay(text, t) && oxpol::formatTimeOfDay(t) == text && t.days <= 127 &&
                   t.start <= t.end && t.end <= 1439 && t.reference <= 1;
        }
        case oxpol::Form::Sessions: {
            if (text == oxpol::kDisplace || text == oxpol::kUnlimited) return true;
            std::optional<std::uint32_t> n = decimal(text);
            return n && *n > 0;
        }
    }
    return false;
}

// A principalId of 0 skips the user lookup. Otherwise a user's own value, when present, is
// returned in preference to the global one.
std::optional<std::string> effectivePolicy(Store& store, std::int64_t principalId, oxpol::Kind kind) {
    if (principalId != 0)
        if (std::optional<std::string> own = store.userPolicy(principalId, policyName(kind))) return own;
    return store.setting(globalPolicyKey(kind));
}

PasswordRules passwordRules(Store& store, std::int64_t principalId) {
    using K = oxpol::Kind;
    PasswordRules r;
    r.minLength = numberOr0(store, principalId, K::MinPasswordLength);
    r.minAlphas = numberOr0(store, principalId, K::MinPasswordAlphas);
    r.minNonAlphas = numberOr0(store, principalId, K::MinPasswordNonAlphas);
    r.maxRepeated = numberOr0(store, principalId, K::MaxPasswordRepeatedChars);
    r.minDifferent = numberOr0(store, principalId, K::MinPasswordDifferentChars);
    std::optional<std::string> spaces = effectivePolicy(store, principalId, K::PasswordSpaces);
    // Spaces are allowed unless the value in force is exactly the false text.
    r.spacesAllowed = !spaces || *spaces != oxpol::kFalse;
    return r;
}

// Counts code points as it decodes. For example, "aa1" gives length 3, alphas 2, nonAlphas 1,
// mostRepeated 2 and two different characters.
std::uint32_t checkPassword(std::string_view password, const PasswordRules& rules) {
    std::uint32_t length = 0, alphas = 0, nonAlphas = 0, mostRepeated = 0;
    bool space = false;
    std::map<char32_t, std::uint32_t> counts;
    for (std::size_t i = 0; i < password.size();) {
        const char32_t c = nextChar(password, i);
        ++length;
        (isAlpha(c) ? alphas : nonAlphas) += 1;
        space = space || c == U' ';
        const std::uint32_t n = ++counts[c];
        if (n > mostRepeated) mostRepeated = n;
    }
    if (length < rules.minLength) return oxstatus::kPasswordTooShort;
    if (alphas < rules.minAlphas) return oxstatus::kPasswordFewAlphas;
    if (nonAlphas < rules.minNonAlphas) return oxstatus::kPasswordFewNonAlphas;
    // The maxRepeated rule is the only one that needs an explicit zero test; each minimum already
    // passes when it is 0.
    if (rules.maxRepeated != 0 && mostRepeated > rules.maxRepeated) return oxstatus::kPasswordRepeats;
    if (counts.size() < rules.minDifferent) return oxstatus::kPasswordFewDifferent;
    if (space && !rules.spacesAllowed) return oxstatus::kPasswordSpaces;
    return 0;
}

// tm_wday selects the bit, with bit 0 for Sunday, so a days value of 0x3E covers Monday to Friday.
// Both start and end are inclusive.
bool withinAccessWindow(const oxpol::TimeOfDay& window, std::time_t t) {
    std::tm parts{};
    // A time the conversion cannot represent counts as outside the window.
    if (window.reference == 1 ? !gmtime_r(&t, &parts) : !localtime_r(&t, &parts)) return false;
    if (!(window.days & (1u << parts.tm_wday))) return false;
    const auto minute = static_cast<std::uint32_t>(parts.tm_hour * 60 + parts.tm_min);
    return minute >= window.start && minute <= window.end;
}

std::optional<std::int64_t> lockoutEnd(Store& store, const Principal& p) {
    if (!p.lockedAt) return std::nullopt;
    std::optional<std::string> interval = effectivePolicy(store, p.id, oxpol::Kind::DisableTimeInterval);
    // Unset, or "0": locked until an administrator enables the account again.
    std::optional<std::uint32_t> seconds = interval ? decimal(*interval) : std::nullopt;
    if (!seconds || *seconds == 0) return std::nullopt;
    // For example, locked at 1000 with an interval of "600", the lock ends at 1600, and
    // lockoutState reports Active while now is below 1600.
    return *p.lockedAt + static_cast<std::int64_t>(*seconds);
}

Lockout lockoutState(Store& store, const Principal& p, std::int64_t now) {
    if (!p.lockedAt) return Lockout::None;
    std::optional<std::int64_t> end = lockoutEnd(store, p);
    if (!end) return Lockout::Active;
    return now < *end ? Lockout::Active : Lockout::Ended;
}

bool failureLocks(Store& store, const Principal& p) {
    const std::uint32_t max = numberOr0(store, p.id, oxpol::Kind::MaxLoginFailures);
    // failedLogins counts the failures so far. With a maximum of 3, the third failure (2 + 1 >= 3)
    // locks.
    return max != 0 && p.failedLogins + 1 >= static_cast<std::int64_t>(max);
}

std::uint32_t checkLoginPolicy(Store& store, const Principal& p, std::int64_t now) {
    using K = oxpol::Kind;
    if (std::optional<std::string> expiry = effectivePolicy(store, p.id, K::AccountExpiryDate)) {
        std::optional<std::uint32_t> at = decimal(*expiry);  // "unlimited" never expires
        if (at && now >= static_cast<std::int64_t>(*at)) return oxstatus::kAccountExpired;
    }
    if (std::optional<std::string> tod = effectivePolicy(store, p.id, K::TODAccess)) {
        oxpol::TimeOfDay window;
        // A window text that does not scan is skipped and does not refuse the bind.
        if (oxpol::scanTimeOfDay(*tod, window) && !withinAccessWindow(window, static_cast<std::time_t>(now)))
            return oxstatus::kOutsideAccessTime;
    }
    // A cleared password-valid flag expires the password whatever its age. A passwordChangedAt of
    // 0 skips the age check.
    if (!(p.flags & kPasswordValid)) return oxstatus::kPasswordExpired;
    const std::uint32_t maxAge = numberOr0(store, p.id, K::MaxPasswordAge);
    // For example, changed at 1000 with MaxPasswordAge 86400, the password is expired from now =
    // 87400 onwards.
    if (maxAge != 0 && p.passwordChangedAt != 0 && now >= p.passwordChangedAt + static_cast<std::int64_t>(maxAge))
        return oxstatus::kPasswordExpired;
    return 0;
}

}  // namespace oxmgrd

/*
 * Turns policy settings into the one text each policy command carries, and reads that text back,
 * choosing the text by the kind's Form. encode also refuses values that must not be sent. A
 * compile-time check ties each kKinds row to its position and to two Policy-family catalogue
 * commands. Time-of-day values are written and scanned as four colon-separated numbers.
 */
#include "wire/policy_values.h"

#include "runtime/svc/statuses.h"

#include <cstdio>
#include <cstdlib>

namespace oxpol {
namespace {

// info() indexes kKinds by the enum value, so each row's kind must equal its index. Its set and
// get codes must name Policy rows with the shared policy set and get requests.
constexpr bool kindsAreInOrderAndCatalogued() {
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        const KindInfo& k = kKinds[i];
        if (static_cast<std::size_t>(k.kind) != i) return false;
        const std::size_t set = oxcat::indexOf(k.setCode);
        const std::size_t get = oxcat::indexOf(k.getCode);
        if (set == oxcat::kNotFound || get == oxcat::kNotFound) return false;
        const oxcat::Command& s = oxcat::commands()[set];
        const oxcat::Command& g = oxcat::commands()[get];
        if (s.family != oxcat::Family::Policy || g.family != oxcat::Family::Policy) return false;
        if (!oxcat::sameRequest(s.request, oxcat::request::kPolicySet) ||
            !oxcat::sameRequest(g.request, oxcat::request::kPolicyGet))
            return false;
    }
    return true;
}
static_assert(kindsAreInOrderAndCatalogued(), "every policy kind needs its row, in order, and its two commands");

std::string decimal(std::uint32_t n) { return std::to_string(n); }

// The text read as a decimal integer, as strtol reads it.
std::uint32_t number(const std::string& text) {
    // strtol stops at the first non-digit and yields 0 when it reads none, so "12x" reads as 12
    // and "abc" as 0.
    return static_cast<std::uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::uint32_t encode(Form form, const Value& v, std::uint32_t now, std::string& text) {
    text.clear();
    // set 0 outranks every form's fields: an unset value always encodes as kUnset with status 0,
    // even with an expiry in the past.
    if (v.set == 0) {
        text = kUnset;
        return 0;
    }
    switch (form) {
        case Form::Number: text = decimal(v.number); break;
        // kDisabled is "0", and decode reads any "0" back as disable.
        case Form::DisableTime: text = v.disable ? kDisabled : decimal(v.number); break;
        case Form::ExpiryDate:
            if (v.unlimited) {
                text = kUnlimited;
            } else {
                // Both bounds are inclusive. With now at 1000, an expiry of 1000 passes, while 999
                // returns kExpiryOutOfRange and leaves text empty.
                if (v.number < now || v.number > kLatestExpiry) return oxstatus::kExpiryOutOfRange;
                text = decimal(v.number);
            }
            break;
        // Only allowed == 1 gives "true", so 2 gives "false".
        case Form::Spaces: text = v.allowed == 1 ? kTrue : kFalse; break;
        case Form::Text: text = v.text; break;
        case Form::Sessions:
            // displace is checked first, so a value with both displace and unlimited set gives
            // "displace". A plain count of 0 is refused.
            if (v.displace) {
                text = kDisplace;
            } else if (v.unlimited) {
                text = kUnlimited;
            } else {
                if (v.number == 0) return oxstatus::kNoSessions;
                text = decimal(v.number);
            }
            break;
    }
    return 0;
}

Value decode(Form form, const std::string& text) {
    Value v;
    // Any text that is not one of the special words is read as a number, so a malformed text still
    // yields a set value.
    if (text == kUnset) return v;
    v.set = 1;
    switch (form) {
        case Form::Number: v.number = number(text); break;
        case Form::DisableTime:
            if (text == kDisabled)
                v.disable = 1;
            else
                v.number = number(text);
            break;
        case Form::ExpiryDate:
            if (text == kUnlimited)
                v.unlimited = 1;
            else
                v.number = number(text);
            break;
        case Form::Spaces: v.allowed = text == kTrue ? 1 : 0; break;
        case Form::Text: v.text = text; break;
        case Form::Sessions:
            if (text == kDisplace)
                v.displace = 1;
            else if (text == kUnlimited)
                v.unlimited = 1;
            else
                v.number = number(text);
            break;
    }
    return v;
}

std::string formatTimeOfDay(const TimeOfDay& t) {
    char text[48];
    // Four uint32 values need at most 40 digits, plus 3 colons and a terminator: 44 bytes, which
    // fits in 48.
    std::snprintf(text, sizeof text, "%u:%u:%u:%u", t.days, t.start, t.end, t.reference);
    return text;
}

bool scanTimeOfDay(const std::string& text, TimeOfDay& t) {
    // Scanning into a local leaves t unchanged on failure. Text after the fourth number is not
    // checked.
    TimeOfDay read;
    if (std::sscanf(text.c_str(), "%u:%u:%u:%u", &read.days, &read.start, &read.end, &read.reference) != 4)
        return false;
    t = read;
    return true;
}

}  // namespace oxpol

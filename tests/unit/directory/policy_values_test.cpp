/*
 * Tests the oxpol conversion between a Value and a policy attribute's text. encode turns a Form
 * and a Value into text or a refusal status; decode reads text back into a Value. formatTimeOfDay
 * and scanTimeOfDay handle the colon-separated time-of-day window. Rows build their Values with
 * the helpers below and compare results whole.
 */
#include "wire/policy_values.h"

#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using oxpol::Form;
using oxpol::Value;

// The "now" handed to encode; expiry dates are judged against it, so kNow itself is accepted and
// kNow - 1 refused.
constexpr std::uint32_t kNow = 1700000000u;

// A Value marked set that holds a number and no flags.
Value set(std::uint32_t number) {
    Value v;
    v.set = 1;
    v.number = number;
    return v;
}
// Raises one flag through a pointer to member and returns the changed copy; calls nest, as in
// with(with(set(0), &Value::displace), &Value::unlimited).
Value with(Value v, std::uint32_t Value::*field) {
    v.*field = 1;
    return v;
}
// A set Value that carries text, as Form::Text uses.
Value text(const char* t) {
    Value v;
    v.set = 1;
    v.text = t;
    return v;
}

TEST(PolicyValues, EncodingTable) {
    // Not marked set although it holds 10 and the unlimited flag; it still encodes as "unset" for
    // Form::Number.
    Value unset;
    unset.number = 10;
    unset.unlimited = 1;
    // Allowed is 2 rather than 1.
    Value spacesTwo = set(0);
    spacesTwo.allowed = 2;
    // The rows show that disable beats the seconds, that 2082779999 is accepted and 2082780000
    // refused as an expiry, that displace beats unlimited, and that sessions 0 with neither flag
    // is refused.
    struct Case {
        Form form;
        Value value;
        const char* text;     // expected text, when status is 0
        std::uint32_t status; // expected refusal
    } cases[] = {
        {Form::Number, unset, "unset", 0},
        {Form::Number, set(10), "10", 0},
        {Form::Number, set(4294967295u), "4294967295", 0},
        {Form::DisableTime, with(set(300), &Value::disable), "0", 0},
        {Form::DisableTime, set(0), "0", 0},
        {Form::DisableTime, set(300), "300", 0},
        {Form::ExpiryDate, with(set(1), &Value::unlimited), "unlimited", 0},
        {Form::ExpiryDate, set(kNow), "1700000000", 0},
        {Form::ExpiryDate, set(2082779999u), "2082779999", 0},
        {Form::ExpiryDate, set(2082780000u), "", oxstatus::kExpiryOutOfRange},
        {Form::ExpiryDate, set(kNow - 1), "", oxstatus::kExpiryOutOfRange},
        {Form::ExpiryDate, Value{}, "unset", 0},
        {Form::Spaces, with(set(0), &Value::allowed), "true", 0},
        {Form::Spaces, set(0), "false", 0},
        {Form::Spaces, spacesTwo, "false", 0},  // only exactly 1 allows spaces
        {Form::Text, text("62:480:1020:0"), "62:480:1020:0", 0},
        {Form::Sessions, with(with(set(0), &Value::displace), &Value::unlimited), "displace", 0},
        {Form::Sessions, with(set(0), &Value::unlimited), "unlimited", 0},
        {Form::Sessions, set(3), "3", 0},
        {Form::Sessions, set(0), "", oxstatus::kNoSessions},
        {Form::Sessions, Value{}, "unset", 0},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so a successful encode must replace the text rather than append to it.
        std::string t = "stale";
        EXPECT_EQ(oxpol::encode(c.form, c.value, kNow, t), c.status) << c.text;
        // After a refusal the text is not checked.
        if (c.status == 0) {
            EXPECT_EQ(t, c.text);
        }
    }
}

// "unset" gives a default Value in every form tried. Other text gives a set Value holding the
// number read from it, so "abc" and "unset " give 0. "true" raises allowed only in that exact
// case.
TEST(PolicyValues, DecodingTable) {
    struct Case {
        Form form;
        const char* text;
        Value expected;
    } cases[] = {
        {Form::Number, "unset", Value{}},
        {Form::Sessions, "unset", Value{}},
        {Form::Text, "unset", Value{}},
        {Form::Number, "42", set(42)},
        {Form::Number, "unset ", set(0)},  // whole-text comparison
        {Form::Number, "abc", set(0)},
        {Form::DisableTime, "0", with(set(0), &Value::disable)},
        {Form::DisableTime, "300", set(300)},
        {Form::ExpiryDate, "unlimited", with(set(0), &Value::unlimited)},
        {Form::ExpiryDate, "1700000000", set(kNow)},
        {Form::Spaces, "true", with(set(0), &Value::allowed)},
        {Form::Spaces, "TRUE", set(0)},
        {Form::Spaces, "false", set(0)},
        {Form::Text, "62:480:1020:0", text("62:480:1020:0")},
        {Form::Sessions, "displace", with(set(0), &Value::displace)},
        {Form::Sessions, "unlimited", with(set(0), &Value::unlimited)},
        {Form::Sessions, "7", set(7)},
    };
    // Values are compared whole, so a stray flag or leftover text fails the row.
    for (const auto& c : cases) EXPECT_EQ(oxpol::decode(c.form, c.text), c.expected) << c.text;
}

TEST(PolicyValues, TimeOfDayTextRoundTripsAndRejectsPartialText) {
    const oxpol::TimeOfDay weekdays{62, 480, 1020, 0};
    EXPECT_EQ(oxpol::formatTimeOfDay(weekdays), "62:480:1020:0");
    oxpol::TimeOfDay read;
    // Four colon-separated fields fill days, start, end and reference.
    ASSERT_TRUE(oxpol::scanTimeOfDay("127:0:1439:1", read));
    EXPECT_EQ(read.days, 127u);
    EXPECT_EQ(read.end, 1439u);
    EXPECT_EQ(read.reference, 1u);
    // Two fields are not enough, and the scan fails.
    EXPECT_FALSE(oxpol::scanTimeOfDay("62:480", read));
    EXPECT_EQ(read.days, 127u) << "a partial text changes nothing";
}

}  // namespace

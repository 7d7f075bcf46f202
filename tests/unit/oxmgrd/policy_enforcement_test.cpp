// The password rules, the values a policy set accepts, the value in force for a user, lockout and
// the time-of-day window.
#include "oxmgrd/domain/policy_enforcement.h"

#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;
using oxpol::Form;
using oxpol::Kind;

namespace {

// Every rule is set at once, so each case must pass the rules it is not testing; "ab-1234" also
// has only two letters, and its expected kPasswordTooShort shows length is judged before the
// letter count.
TEST(PasswordRules, EachRuleRefusesWithItsOwnStatus) {
    PasswordRules all;
    all.minLength = 8;
    all.minAlphas = 3;
    all.minNonAlphas = 2;
    all.maxRepeated = 2;
    // minDifferent counts distinct characters: "a1a2b1b2" has eight characters but only a, 1, 2
    // and b, four in all, below six.
    all.minDifferent = 6;
    all.spacesAllowed = false;
    struct Case {
        const char* password;
        std::uint32_t status;
    } cases[] = {
        {"ab-1234", oxstatus::kPasswordTooShort},
        {"12345678-x", oxstatus::kPasswordFewAlphas},
        {"abcdefgh1", oxstatus::kPasswordFewNonAlphas},
        {"aaab-123", oxstatus::kPasswordRepeats},  // three a's, apart or together
        {"a1a2b1b2", oxstatus::kPasswordFewDifferent},
        {"abc 12-xy", oxstatus::kPasswordSpaces},
        {"abc-12xyz", 0},
        // Code points, not bytes: "ü" is one alphabetic character; 7 of them are too short.
        {"\xC3\xBC\xC3\xBC-1\xC3\xA4\xC3\xB6", oxstatus::kPasswordTooShort},
        {"\xC3\xBC\xC3\xA4\xC3\xB6-12xz", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(checkPassword(c.password, all), c.status) << c.password;
    // No rule set: anything goes, spaces included.
    EXPECT_EQ(checkPassword("a", PasswordRules{}), 0u);
    EXPECT_EQ(checkPassword("a a a", PasswordRules{}), 0u);
}

// Number takes decimal digits up to 4294967295, the largest uint32, and refuses a sign, an empty
// text or trailing letters; Spaces is case-sensitive, and Sessions takes "displace" but not a
// number.
TEST(PolicyValues, OnlyTheFormsOwnTextsAreAccepted) {
    struct Case {
        Form form;
        const char* text;
        bool valid;
    } cases[] = {
        {Form::Number, "0", true},           {Form::Number, "4294967295", true},
        {Form::Number, "4294967296", false}, {Form::Number, "-1", false},
        {Form::Number, "", false},           {Form::Number, "12abc", false},
        {Form::DisableTime, "0", true},      {Form::ExpiryDate, "unlimited", true},
        {Form::ExpiryDate, "2082779999", true}, {Form::ExpiryDate, "2082780000", false},
        {Form::Spaces, "true", true},        {Form::Spaces, "TRUE", false},
        {Form::Text, "62:480:1080:1", true}, {Form::Text, "62:1080:480:1", false},
        {Form::Text, "128:0:10:0", false},   {Form::Text, "1:0:1440:0", false},
        {Form::Text, "1:0:10:2", false},     {Form::Text, "1:0:10:0 ", false},
        {Form::Sessions, "displace", true},  {Form::Sessions, "0", false},
    };
    // The Text form has four colon-separated fields: a first field of 128, a third of 1440 or a
    // fourth of 2 is refused, as is a second larger than the third or a trailing space.
    for (const Case& c : cases) EXPECT_EQ(isValidPolicyValue(c.form, c.text), c.valid) << c.text;
    EXPECT_EQ(policyName(Kind::MinPasswordLength), "MinPasswordLength");
}

TEST(AccessWindow, WeekdayAndMinutesInUtc) {
    // 2025-01-01 was a Wednesday; 10:30 UTC.
    const std::time_t wednesday1030 = 1735727400;
    // Wednesday is bit 3 of the day mask (value 8); 10:30 is minute 630 of the day.
    const std::uint32_t wednesday = 1u << 3;
    // The window 600 to 630 includes its end minute, and 630 to 631 below includes its start.
    EXPECT_TRUE(withinAccessWindow({wednesday, 600, 630, 1}, wednesday1030));
    EXPECT_TRUE(withinAccessWindow({0x7F, 630, 631, 1}, wednesday1030));
    EXPECT_FALSE(withinAccessWindow({wednesday, 631, 700, 1}, wednesday1030));
    EXPECT_FALSE(withinAccessWindow({0x7F & ~wednesday, 0, 1439, 1}, wednesday1030));
}

class LoginPolicy : public oxmgrd_test::StoreFixture {};

// A per-user value overrides the global one for that user only: admin keeps 12, a kind the user
// never set still comes from the global value, and removing the user's entry restores 12.
TEST_F(LoginPolicy, TheUsersOwnValueWinsOverTheGlobalOne) {
    store->setSetting(globalPolicyKey(Kind::MinPasswordLength), "12");
    store->setSetting(globalPolicyKey(Kind::PasswordSpaces), "false");
    EXPECT_EQ(passwordRules(*store, plain.id).minLength, 12u);
    store->setUserPolicy(plain.id, policyName(Kind::MinPasswordLength), "4");
    EXPECT_EQ(passwordRules(*store, plain.id).minLength, 4u);
    EXPECT_EQ(passwordRules(*store, admin.id).minLength, 12u);
    EXPECT_FALSE(passwordRules(*store, plain.id).spacesAllowed);
    store->removeUserPolicy(plain.id, policyName(Kind::MinPasswordLength));
    EXPECT_EQ(passwordRules(*store, plain.id).minLength, 12u);
}

TEST_F(LoginPolicy, LockoutLastsTheDisableIntervalOrUntilReset) {
    store->setSetting(globalPolicyKey(Kind::MaxLoginFailures), "2");
    EXPECT_FALSE(failureLocks(*store, plain));
    // failureLocks is already true after this one failure, one short of the limit of 2; the later
    // call passing true is the one that sets lockedAt to the given time.
    store->recordLoginFailure(plain.id, false, 1000);
    Principal p = *store->findPrincipal("plain");
    ASSERT_TRUE(failureLocks(*store, p));
    store->recordLoginFailure(plain.id, true, 1000);
    p = *store->findPrincipal("plain");
    ASSERT_EQ(p.lockedAt, 1000);

    // Unset and "0" both mean: until an administrator enables the account.
    EXPECT_EQ(lockoutState(*store, p, 999999), Lockout::Active);
    store->setUserPolicy(plain.id, policyName(Kind::DisableTimeInterval), "0");
    EXPECT_EQ(lockoutState(*store, p, 999999), Lockout::Active);
    store->setUserPolicy(plain.id, policyName(Kind::DisableTimeInterval), "30");
    // A 30 interval from lockedAt 1000 ends the lockout at exactly 1030, while 1029 is still
    // locked.
    EXPECT_EQ(lockoutState(*store, p, 1029), Lockout::Active);
    EXPECT_EQ(lockoutState(*store, p, 1030), Lockout::Ended);

    store->setFlag(plain.id, kAccountValid, true);
    p = *store->findPrincipal("plain");
    EXPECT_FALSE(p.lockedAt.has_value());
    EXPECT_EQ(p.failedLogins, 0);
}

TEST_F(LoginPolicy, ExpiryWindowAndPasswordAgeAfterTheRightPassword) {
    const std::int64_t now = plain.passwordChangedAt + 100;
    EXPECT_EQ(checkLoginPolicy(*store, plain, now), 0u);
    store->setSetting(globalPolicyKey(Kind::AccountExpiryDate), "unlimited");
    EXPECT_EQ(checkLoginPolicy(*store, plain, now), 0u);
    // An expiry date equal to now already refuses the login; admin, with no per-user value and an
    // unlimited global one, is unaffected.
    store->setUserPolicy(plain.id, policyName(Kind::AccountExpiryDate), std::to_string(now));
    EXPECT_EQ(checkLoginPolicy(*store, plain, now), oxstatus::kAccountExpired);
    EXPECT_EQ(checkLoginPolicy(*store, admin, now), 0u);

    store->setSetting(globalPolicyKey(Kind::MaxPasswordAge), "100");
    EXPECT_EQ(checkLoginPolicy(*store, admin, now - 1), 0u);
    // Admin passes at now - 1 and is expired at now, so an age equal to MaxPasswordAge counts as
    // expired; this relies on admin's password having been changed when plain's was.
    EXPECT_EQ(checkLoginPolicy(*store, admin, now), oxstatus::kPasswordExpired);
    store->setSetting(globalPolicyKey(Kind::MaxPasswordAge), "0");  // 0: no limit
    EXPECT_EQ(checkLoginPolicy(*store, admin, now), 0u);

    // With no day bits set, even a window over every minute of the day refuses the login.
    store->setSetting(globalPolicyKey(Kind::TODAccess), "0:0:1439:1");
    EXPECT_EQ(checkLoginPolicy(*store, admin, now), oxstatus::kOutsideAccessTime);
}

}  // namespace

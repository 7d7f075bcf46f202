#include "oxmgrd/domain/login_throttle.h"

#include <gtest/gtest.h>

using oxmgrd::LoginThrottle;

namespace {

constexpr std::int64_t kT0 = 1000;

TEST(LoginThrottle, AnAddressOverItsLimitIsRefusedForEveryAccountUntilTheWindowEnds) {
    LoginThrottle t({3, 0, 60});
    for (const char* user : {"a", "b", "c"}) {
        EXPECT_TRUE(t.admit("192.0.2.1", "Default", user, kT0));
        t.failed("192.0.2.1", "Default", user, kT0);
    }
    EXPECT_FALSE(t.admit("192.0.2.1", "Default", "sec_master", kT0 + 59));
    EXPECT_TRUE(t.admit("192.0.2.2", "Default", "a", kT0 + 59));
    EXPECT_TRUE(t.admit("192.0.2.1", "Default", "sec_master", kT0 + 60));
}

TEST(LoginThrottle, AnAccountOverItsLimitIsRefusedOnlyToAddressesThatFailedForIt) {
    LoginThrottle t({0, 3, 60});
    for (int i = 0; i < 3; ++i) t.failed("192.0.2.1", "Default", i % 2 ? "BOB" : "bob", kT0 + i);
    struct Case {
        const char* address;
        const char* domain;
        const char* user;
        bool admitted;
    } cases[] = {
        {"192.0.2.1", "Default", "bob", false},  {"192.0.2.1", "default", "Bob", false},  // ASCII case ignored
        {"192.0.2.9", "Default", "bob", true},                                               // a clean address
        {"192.0.2.1", "Default", "carl", true},  {"192.0.2.1", "Sales", "bob", true},       // other accounts
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.admit(c.address, c.domain, c.user, kT0 + 10), c.admitted) << c.address << " " << c.user;
    // Once the clean address fails too, it is held back as well; the window frees both.
    t.failed("192.0.2.9", "Default", "bob", kT0 + 10);
    EXPECT_FALSE(t.admit("192.0.2.9", "Default", "bob", kT0 + 11));
    EXPECT_TRUE(t.admit("192.0.2.1", "Default", "bob", kT0 + 60));
}

TEST(LoginThrottle, ZeroLimitsNeverThrottle) {
    LoginThrottle t({0, 0, 60});
    for (int i = 0; i < 1000; ++i) t.failed("192.0.2.1", "Default", "bob", kT0);
    EXPECT_TRUE(t.admit("192.0.2.1", "Default", "bob", kT0));
}

}  // namespace

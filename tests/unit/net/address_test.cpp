/*
 * Tests OXAddress parsing and formatting, OXNetwork masking and matching, and the buffer handling
 * of zinet_ntop_6_0. Table-driven cases pair input text with the expected family, canonical text
 * and zero flag. Invalid input must give family kNone, empty text, a false zero flag and an IPv4
 * value of 0.
 */
#include "runtime/net/address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Canonical IPv6 text is lowercase with zero runs compressed, so 2001:DB8:0:0::1 becomes
// 2001:db8::1. An IPv4-mapped address keeps its dotted tail.
TEST(Address, ParsesIPv4AndIPv6TextToFamilyAndCanonicalText) {
    struct Case {
        const char* text;
        int family;
        const char* canonical;
        bool zero;
    } cases[] = {
        {"10.1.2.3", OXAddress::kIPv4, "10.1.2.3", false},
        {"0.0.0.0", OXAddress::kIPv4, "0.0.0.0", true},
        {"255.255.255.255", OXAddress::kIPv4, "255.255.255.255", false},
        {"2001:DB8:0:0::1", OXAddress::kIPv6, "2001:db8::1", false},
        {"::", OXAddress::kIPv6, "::", true},
        {"::ffff:10.0.0.1", OXAddress::kIPv6, "::ffff:10.0.0.1", false},
    };
    for (const auto& c : cases) {
        const OXAddress a(c.text);
        EXPECT_EQ(a.family(), c.family) << c.text;
        EXPECT_TRUE(a.valid()) << c.text;
        EXPECT_EQ(a.text(), c.canonical) << c.text;
        EXPECT_EQ(a.isZero(), c.zero) << c.text;
        // The byte size follows the family: 4 for IPv4 and 16 for IPv6.
        EXPECT_EQ(a.size(), c.family == OXAddress::kIPv4 ? 4u : 16u) << c.text;
    }
}

TEST(Address, BadTextIsNoAddress) {
    // Rejected inputs: too few parts, an octet above 255, a prefix suffix, a host name, two "::"
    // runs, a leading space, and a lone number.
    for (const char* text : {"", "10.1.2", "10.1.2.256", "10.1.2.3/16", "host", "1::2::3", " 10.1.2.3", "0"}) {
        const OXAddress a(text);
        EXPECT_EQ(a.family(), OXAddress::kNone) << text;
        EXPECT_FALSE(a.valid()) << text;
        EXPECT_EQ(a.text(), "") << text;
        EXPECT_FALSE(a.isZero()) << text;
        EXPECT_EQ(a.ipv4Value(), 0u) << text;
    }
    EXPECT_FALSE(OXAddress(nullptr).valid());
    const std::uint8_t three[] = {1, 2, 3};
    // Three bytes fit neither family, so the address is invalid.
    EXPECT_FALSE(OXAddress(three, sizeof three).valid());
}

TEST(Address, IPv4ValueHoldsTheBytesInMemoryOrder) {
    const OXAddress a("10.1.2.3");
    // The four bytes are stored as written, so reading the value through a byte pointer gives 10,
    // 1, 2, 3 whatever the host's byte order.
    const std::uint32_t v = a.ipv4Value();
    const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], 3);
    // Building from the same four bytes gives back an equal address.
    EXPECT_EQ(OXAddress(b, 4), a);
    // An IPv6 address has no IPv4 value.
    EXPECT_EQ(OXAddress("::1").ipv4Value(), 0u);
}

TEST(Network, MasksTheAddress) {
    struct Case {
        const char* address;
        const char* mask;
        const char* masked;
    } cases[] = {
        {"10.1.2.3", "255.255.0.0", "10.1.0.0"},
        {"10.1.2.3", "255.255.255.255", "10.1.2.3"},
        {"10.1.2.3", "0.0.0.0", "0.0.0.0"},
        {"192.168.7.200", "255.255.255.192", "192.168.7.192"},
        {"2001:db8:1:2::5", "ffff:ffff:ffff::", "2001:db8:1::"},
    };
    for (const auto& c : cases) {
        const OXNetwork n{OXAddress(c.address), OXAddress(c.mask)};
        ASSERT_TRUE(n.valid()) << c.address;
        // The masked address is the bitwise AND with the mask; for example, 200 AND 192 gives 192
        // in the last octet.
        EXPECT_EQ(n.maskedAddress().text(), c.masked) << c.address;
        EXPECT_EQ(n.mask(), OXAddress(c.mask)) << c.address;
    }
}

TEST(Network, MixedFamiliesOrBadPartsAreNoNetwork) {
    // Address and mask must be the same family.
    EXPECT_FALSE(OXNetwork(OXAddress("10.1.2.3"), OXAddress("ffff::")).valid());
    EXPECT_FALSE(OXNetwork(OXAddress("2001:db8::1"), OXAddress("255.255.0.0")).valid());
    EXPECT_FALSE(OXNetwork(OXAddress("bad"), OXAddress("255.255.0.0")).valid());
    EXPECT_FALSE(OXNetwork(OXAddress("10.1.2.3"), OXAddress("bad")).valid());
    const OXNetwork none(OXAddress("bad"), OXAddress("bad"));
    // An invalid network does not even match itself.
    EXPECT_FALSE(none.isSameNetwork(none));
    EXPECT_FALSE(none.contains(OXAddress("10.1.2.3")));
}

TEST(Network, SameNetworkNeedsTheSameMaskedAddressAndMask) {
    const OXNetwork n(OXAddress("10.1.2.3"), OXAddress("255.255.0.0"));
    struct Case {
        const char* address;
        const char* mask;
        bool same;
    } cases[] = {
        {"10.1.0.0", "255.255.0.0", true},  {"10.1.200.9", "255.255.0.0", true},
        {"10.2.0.0", "255.255.0.0", false}, {"10.1.0.0", "255.255.255.0", false},
        {"10.1.0.0", "255.0.0.0", false},   {"::ffff:10.1.0.0", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:0", false},
    };
    for (const auto& c : cases) {
        const OXNetwork other{OXAddress(c.address), OXAddress(c.mask)};
        EXPECT_EQ(n.isSameNetwork(other), c.same) << c.address << "/" << c.mask;
        EXPECT_EQ(other.isSameNetwork(n), c.same) << c.address << "/" << c.mask;
    }
}

TEST(Network, ContainsTheAddressesUnderItsMask) {
    const OXNetwork v4(OXAddress("10.1.0.0"), OXAddress("255.255.0.0"));
    EXPECT_TRUE(v4.contains(OXAddress("10.1.0.0")));
    EXPECT_TRUE(v4.contains(OXAddress("10.1.255.255")));
    EXPECT_FALSE(v4.contains(OXAddress("10.2.0.1")));
    // An IPv4-mapped IPv6 address is not inside an IPv4 network.
    EXPECT_FALSE(v4.contains(OXAddress("::ffff:10.1.0.1")));
    EXPECT_FALSE(v4.contains(OXAddress("bad")));
    const OXNetwork v6(OXAddress("2001:db8::"), OXAddress("ffff:ffff::"));
    EXPECT_TRUE(v6.contains(OXAddress("2001:db8:ffff::1")));
    EXPECT_FALSE(v6.contains(OXAddress("2001:db9::1")));
    EXPECT_FALSE(v6.contains(OXAddress("10.1.0.1")));
}

TEST(Ntop, FormatsIntoTheGivenBufferOrRefuses) {
    const std::uint8_t v4[] = {255, 255, 255, 255};
    char small[16];
    EXPECT_STREQ(zinet_ntop_6_0(OXAddress::kIPv4, v4, small, sizeof small), "255.255.255.255");
    EXPECT_EQ(zinet_ntop_6_0(OXAddress::kIPv4, v4, small, 15), nullptr);
    // Family 0 is neither IPv4 nor IPv6, so the call refuses.
    EXPECT_EQ(zinet_ntop_6_0(0, v4, small, sizeof small), nullptr);
    EXPECT_EQ(zinet_ntop_6_0(OXAddress::kIPv4, nullptr, small, sizeof small), nullptr);
    const std::uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    char wide[46];
    EXPECT_STREQ(zinet_ntop_6_0(OXAddress::kIPv6, v6, wide, sizeof wide), "2001:db8::1");
    // Four bytes cannot hold "2001:db8::1", so the IPv6 call refuses as well.
    EXPECT_EQ(zinet_ntop_6_0(OXAddress::kIPv6, v6, small, 4), nullptr);
}

}  // namespace

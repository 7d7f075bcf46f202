/*
 * Tests EKBToken, the command-line token type. It covers exact keyword checks, prefix matching and
 * case-insensitive identity, and the as* parsers that turn token text into unsigned numbers, port
 * ranges, relative times, booleans, QOP levels and audit levels. It also covers the format*
 * functions that produce the matching text. In the tables the as* parsers return 1 or 0, and on
 * failure they overwrite the preset output of 77 with 0 instead of leaving it as it was.
 */
#include <oxadmin/cmdline_token.h>

#include "runtime/svc/catalog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A 5000-character word, used to make an audit-level list with an overlong word in the first or
// the fifth position.
const std::string kLongWord(5000, 'p');

TEST(EKBToken, KeywordsAreExactAndCaseSensitive) {
    // The keyword checks need an exact, case-sensitive match: an upper-case word or a prefix
    // fails.
    EXPECT_TRUE(EKBToken("unset").asUnset());
    EXPECT_FALSE(EKBToken("UNSET").asUnset());
    EXPECT_FALSE(EKBToken("unse").asUnset());
    EXPECT_TRUE(EKBToken("disable").asDisable());
    EXPECT_TRUE(EKBToken("unlimited").asUnlimited());
    EXPECT_FALSE(EKBToken("Unlimited").asUnlimited());
    EXPECT_TRUE(EKBToken("displace").asDisplace());
    EXPECT_EQ(EKBToken::formatUnset().str(), "unset");
    EXPECT_EQ(EKBToken::formatDisplace().str(), "displace");
}

TEST(EKBToken, PartialMatchUsesLowerCasedToken) {
    // partialMatch lower-cases the token and accepts it only when the result is a prefix of the
    // keyword. A longer token, or a null keyword, fails.
    EXPECT_TRUE(EKBToken("cr").partialMatch("create"));
    EXPECT_TRUE(EKBToken("CReate").partialMatch("create"));
    EXPECT_FALSE(EKBToken("crx").partialMatch("create"));
    EXPECT_FALSE(EKBToken("createx").partialMatch("create"));
    EXPECT_FALSE(EKBToken("cr").partialMatch(nullptr));
}

TEST(EKBToken, IdentityIgnoresCase) {
    EKBToken a("User"), b("uSER"), c("other");
    // compare, hash and equals all ignore case, while a clone keeps both the original text and its
    // lower-case form.
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_TRUE(a.equals(b));
    EXPECT_LT(c.compare(a), 0);
    std::unique_ptr<ZObject_6_0> copy(a.clone());
    auto* token = dynamic_cast<EKBToken*>(copy.get());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->getText().str(), "User");
    EXPECT_EQ(token->getLower().str(), "user");
}

struct NumberCase {
    const char* text;
    int result;
    unsigned int value;
};

TEST(EKBToken, AsUnsignedIntWantsDigitsOnly) {
    const NumberCase cases[] = {
        {"0", 1, 0}, {"12", 1, 12}, {"4294967295", 1, 4294967295u},
        {"12x", 0, 0}, {"-1", 0, 0}, {"", 0, 0}, {" 1", 0, 0}, {"4294967296", 0, 0},
    };
    for (const auto& c : cases) {
        unsigned int out = 77;
        EXPECT_EQ(EKBToken(c.text).asUnsignedInt(out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(EKBToken, AsUnsigned32ReadsLeadingDigits) {
    const NumberCase cases[] = {
        {"12x", 1, 12}, {"", 1, 0}, {"abc", 1, 0}, {"4294967295", 1, 4294967295u}, {"99999999999", 1, 4294967295u},
    };
    for (const auto& c : cases) EXPECT_EQ(EKBToken(c.text).asUnsigned32(), c.value) << c.text;
}

TEST(EKBToken, AsPortRange) {
    // A port or a start-end range within 1..65535 with the start not above the end is accepted.
    // Spaces around the dash and a trailing space are accepted.
    for (const char* ok : {"80", "1-1024", "1 - 1024", "65535", "7-7", "80 "})
        EXPECT_TRUE(EKBToken(ok).asPortRange()) << ok;
    for (const char* bad : {"0", "70000", "1024-1", "80x", "1-", "-5", "1-0", "1-65536", "", "1-2-3", "99999999999999999999"})
        EXPECT_FALSE(EKBToken(bad).asPortRange()) << bad;
}

TEST(EKBToken, AsRelativeTime) {
    const NumberCase cases[] = {
        {"0-0:0:0", 1, 0}, {"999-23:59:59", 1, 999 * 86400u + 86399}, {"1-2:3:4", 1, 93784},
        {"1000-0:0:0", 0, 0}, {"1-24:00:00", 0, 0}, {"1-0:60:0", 0, 0}, {"1-0:0:60", 0, 0},
        {"1-0:0:0x", 0, 0}, {"1-0:0", 0, 0}, {"", 0, 0}, {"-1-0:0:0", 0, 0},
    };
    for (const auto& c : cases) {
        unsigned int out = 77;
        EXPECT_EQ(EKBToken(c.text).asRelativeTime(out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(EKBToken, FormatNumbersRoundTrip) {
    EXPECT_EQ(EKBToken::formatUnsignedInt(4294967295u).str(), "4294967295");
    for (unsigned int n : {0u, 93784u, 999 * 86400u + 86399}) {
        unsigned int back = 0;
        EXPECT_TRUE(EKBToken(EKBToken::formatRelativeTime(n)).asRelativeTime(back));
        EXPECT_EQ(back, n);
    }
    // The formatted text has no zero padding, so 93784 prints as "1-2:3:4".
    EXPECT_EQ(EKBToken::formatRelativeTime(93784).str(), "1-2:3:4");
}

TEST(EKBToken, AsBoolAndQop) {
    struct Case {
        const char* text;
        int result;
        int value;
    } boolCases[] = {{"true", 1, 1}, {"YES", 1, 1}, {"Off", 1, 0}, {"0", 1, 0}, {"1", 1, 1}, {"maybe", 0, 0}, {"", 0, 0}};
    for (const auto& c : boolCases) {
        int out = 77;
        EXPECT_EQ(EKBToken(c.text).asBool(out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    // The QOP names are matched without regard to case: none gives 0, integrity 1 and privacy 2.
    const NumberCase qopCases[] = {{"none", 1, 0}, {"Integrity", 1, 1}, {"PRIVACY", 1, 2}, {"secret", 0, 0}};
    for (const auto& c : qopCases) {
        unsigned int out = 77;
        EXPECT_EQ(EKBToken(c.text).asQOP(out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    EXPECT_EQ(EKBToken::formatQOP(2).str(), "privacy");
    // A QOP value outside 0..2 formats as "programming error".
    EXPECT_EQ(EKBToken::formatQOP(7).str(), "programming error");
    // formatBool takes its text from the message catalog, so the test compares against catalog
    // lookups instead of fixed words.
    EXPECT_EQ(EKBToken::formatBool(5).str(), ox_i18n_msg_utf8(0x14C52FD8u));
    EXPECT_EQ(EKBToken::formatBool(0).str(), ox_i18n_msg_utf8(0x14C52FD9u));
}

TEST(EKBToken, AsAuditLevel) {
    const std::string longFifth = "permit deny error admin " + kLongWord;
    const std::string longFirst = kLongWord + " permit";
    struct Case {
        std::string text;
        int result;
        unsigned int value;
    } cases[] = {
        {"none", 1, 0}, {"ALL", 1, 15}, {"permit,deny", 1, 3}, {"permit deny error admin", 1, 15},
        {"Error, ADMIN", 1, 12}, {"permit deny error admin other", 1, 15}, {longFifth, 1, 15},
        {"permit other", 0, 0}, {"", 0, 0}, {" , ,", 0, 0}, {longFirst, 0, 0}, {"all,permit", 0, 0},
    };
    for (const auto& c : cases) {
        unsigned int out = 77;
        EXPECT_EQ(EKBToken(c.text.c_str()).asAuditLevel(out), c.result) << c.text.substr(0, 40);
        EXPECT_EQ(out, c.value) << c.text.substr(0, 40);
    }
}

TEST(EKBToken, FormatAuditLevel) {
    EXPECT_EQ(EKBToken::formatAuditLevel(0).str(), "none");
    // 5 is permit (1) plus error (4), joined with ", "; 15 prints as "all" and 0 as "none".
    EXPECT_EQ(EKBToken::formatAuditLevel(5).str(), "permit, error");
    EXPECT_EQ(EKBToken::formatAuditLevel(15).str(), "all");
    EXPECT_EQ(EKBToken::formatAuditLevel(0x8).str(), "admin");
    unsigned int back = 0;
    // 11 is permit, deny and admin, and it must read back unchanged.
    EXPECT_TRUE(EKBToken(EKBToken::formatAuditLevel(11)).asAuditLevel(back));
    EXPECT_EQ(back, 11u);
}

TEST(EKBToken, FormatIPAuthLine) {
    // inet_addr gives the addresses in network byte order, which is what formatIPAuth expects.
    unsigned int net = inet_addr("10.1.0.0");
    unsigned int mask = inet_addr("255.255.0.0");
    EXPECT_EQ(EKBToken::formatIPAuth(7u).str(), "7");
    EXPECT_EQ(EKBToken::formatIPAuth(net, mask, 7).str(), "10.1.0.0    255.255.0.0    7");
    // With the level argument, network, mask and level are separated by four spaces, and level
    // 1000 prints as "Forbidden" instead of a number.
    EXPECT_EQ(EKBToken::formatIPAuth(net, mask, 1000).str(), "10.1.0.0    255.255.0.0    Forbidden");
}

TEST(EKBToken, FormatIPAuthBlock) {
    const std::string level = ox_i18n_msg_utf8(0x14C52FDEu), network = ox_i18n_msg_utf8(0x14C52FDFu),
                      netmask = ox_i18n_msg_utf8(0x14C52FE0u), other = ox_i18n_msg_utf8(0x14C52FE1u),
                      forbidden = ox_i18n_msg_utf8(0x14C52FE2u);
    // The netmask line is indented by 31 spaces.
    const std::string maskLine = std::string(31, ' ') + netmask + " 255.0.0.0\n";
    struct Case {
        unsigned int level;
        int forbidden;
        std::string text;
    } cases[] = {
        {5, 0, level + " 5" + std::string(10, ' ') + network + " 10.0.0.0\n" + maskLine},
        {123456789, 0, level + " 123456789  " + network + " 10.0.0.0\n" + maskLine},
        {4000000000u, 0, level + " 4000000000 " + network + " 10.0.0.0\n" + maskLine},
        {1000, 0, forbidden + "  " + network + " 10.0.0.0\n" + maskLine},
        {5, 1, level + " 5" + std::string(10, ' ') + other + "\n"},
        {1000, 1, forbidden + "  " + other + "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EKBToken::formatIPAuth("10.0.0.0", "255.0.0.0", c.level, c.forbidden).str(), c.text) << c.level;
}

}  // namespace

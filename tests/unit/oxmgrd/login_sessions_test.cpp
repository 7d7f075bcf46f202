/*
 * Tests login sessions, strings issued from a master key for one domain and one user that
 * checkSession accepts only with the same key, domain and user before the lifetime runs out. A
 * session is kSessionPrefix followed by the lowercase hex of a credential that verifyCredential
 * accepts, yet it is kept apart from a delegated credential in both directions. The hex helper and
 * the decoding loop rebuild that form by hand.
 */
#include "oxmgrd/domain/login_sessions.h"

#include "oxmgrd/domain/credentials.h"
#include "runtime/svc/statuses.h"
#include "test_master_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

// A fixed time, so issue and expiry checks do not depend on the clock.
constexpr std::uint64_t kNow = 1'700'000'000;

using oxmgrd_test::setKey;

// Two lowercase digits per byte, high nibble first: 0xA3 becomes "a3", the form the decoding loop
// below reads back.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// A session opens a bind for its own user and domain only, until it expires, and only on the
// server that issued it; a delegated credential of the same user is no session.
TEST(LoginSessionTest, OpensOnlyItsOwnUserAndDomainUntilItExpires) {
    MasterKey key, other;
    setKey(key, 1);
    setKey(other, 2);
    const std::string session = issueSession(key, "Default", "alice", kNow, 60);
    ASSERT_TRUE(isSession(session));
    // Lifetime 60: at kNow + 59 the session is accepted, and an hour past the lifetime it reports
    // kSessionExpired rather than a refusal.
    EXPECT_EQ(checkSession(key, "Default", "alice", session, kNow + 59), 0u);
    EXPECT_EQ(checkSession(key, "Default", "alice", session, kNow + 60 + 3600), oxstatus::kSessionExpired);
    EXPECT_EQ(checkSession(key, "Default", "bob", session, kNow), oxstatus::kSessionRefused);
    EXPECT_EQ(checkSession(key, "Sales", "alice", session, kNow), oxstatus::kSessionRefused);
    EXPECT_EQ(checkSession(other, "Default", "alice", session, kNow), oxstatus::kSessionRefused);

    std::string tampered = session;
    // The last character flips between '0' and '1', so the string stays hex but the bytes no
    // longer match.
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(checkSession(key, "Default", "alice", tampered, kNow), oxstatus::kSessionRefused);
    // A bare prefix, too few digits, non-hex digits and a session cut short by one byte are all
    // refused.
    for (const std::string& bad : {std::string(kSessionPrefix), std::string(kSessionPrefix) + "abc",
                                   std::string(kSessionPrefix) + "zz", session.substr(0, session.size() - 2)})
        EXPECT_EQ(checkSession(key, "Default", "alice", bad, kNow), oxstatus::kSessionRefused) << bad;

    // A delegated credential for alice put into the session form is still refused as a session.
    const std::string delegated = kSessionPrefix + hex(issueCredential(key, "alice", kNow, 60));
    EXPECT_EQ(checkSession(key, "Default", "alice", delegated, kNow), oxstatus::kSessionRefused);
    // ... and a session is no delegated credential of a real principal.
    Credential c;
    std::vector<std::uint8_t> bytes;
    // Reads hex pairs after the prefix; i + 1 < size stops before a lone trailing digit.
    for (std::size_t i = std::strlen(kSessionPrefix); i + 1 < session.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(session.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(verifyCredential(key, bytes, kNow, c), 0u);
    // The session bytes verify as a credential, but not one for alice, so a session cannot stand
    // in for her delegated credential.
    EXPECT_NE(c.principal, "alice");
}

}  // namespace

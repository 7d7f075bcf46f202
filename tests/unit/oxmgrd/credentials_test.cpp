/*
 * Tests credentials that carry a principal name and a validity window and are bound to a master
 * key, and the delegation check built on them. issueCredential returns an empty vector for any
 * input it refuses. verifyCredential returns 0 or a status code and fills a Credential.
 * checkDelegation reads the store fixture's users inside a read transaction and judges whether the
 * sender may delegate before it looks at the credential, so the sender's refusal hides a bad
 * credential.
 */
#include "oxmgrd/domain/credentials.h"

#include "runtime/svc/statuses.h"
#include "store_fixture.h"
#include "test_master_key.h"

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

// A fixed time passed in as "now" on every call, so each expiry case is exact.
constexpr std::uint64_t kNow = 1'700'000'000;

using oxmgrd_test::setKey;

class CredentialTest : public ::testing::Test {
protected:
    // Seed 1 gives this key; ForeignTruncatedAndExtendedAreRefused seeds another key with 2, which
    // must not accept these bytes.
    void SetUp() override { setKey(key, 1); }
    MasterKey key;
};

TEST_F(CredentialTest, RoundTrip) {
    // A lifetime of 60 is checked below as expiresAt = kNow + 60.
    std::vector<std::uint8_t> bytes = issueCredential(key, "alice", kNow, 60);
    ASSERT_FALSE(bytes.empty());
    Credential c;
    ASSERT_EQ(verifyCredential(key, bytes, kNow, c), 0u);
    EXPECT_EQ(c.principal, "alice");
    EXPECT_EQ(c.issuedAt, kNow);
    EXPECT_EQ(c.expiresAt, kNow + 60);
    // The nonce makes every credential unique.
    EXPECT_NE(bytes, issueCredential(key, "alice", kNow, 60));
}

TEST_F(CredentialTest, EveryFlippedByteIsRefused) {
    const std::vector<std::uint8_t> good = issueCredential(key, "alice", kNow, 60);
    // Flips the lowest bit of each byte in turn. Every position must give kCredentialInvalid,
    // never a valid result for another principal or time.
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bad = good;
        bad[i] ^= 0x01;
        Credential c;
        EXPECT_EQ(verifyCredential(key, bad, kNow, c), oxstatus::kCredentialInvalid) << "byte " << i;
    }
}

TEST_F(CredentialTest, ForeignTruncatedAndExtendedAreRefused) {
    const std::vector<std::uint8_t> good = issueCredential(key, "alice", kNow, 60);
    MasterKey other;
    setKey(other, 2);
    Credential c;
    EXPECT_EQ(verifyCredential(other, good, kNow, c), oxstatus::kCredentialInvalid);
    // One byte short, one extra trailing zero, and (below) an empty vector are each refused.
    std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1), longer = good;
    longer.push_back(0);
    EXPECT_EQ(verifyCredential(key, shorter, kNow, c), oxstatus::kCredentialInvalid);
    EXPECT_EQ(verifyCredential(key, longer, kNow, c), oxstatus::kCredentialInvalid);
    EXPECT_EQ(verifyCredential(key, {}, kNow, c), oxstatus::kCredentialInvalid);
    // A default-constructed key, with nothing set, accepts no credential.
    EXPECT_EQ(verifyCredential(MasterKey(), good, kNow, c), oxstatus::kCredentialInvalid);
}

TEST_F(CredentialTest, ValidityPeriod) {
    const std::vector<std::uint8_t> bytes = issueCredential(key, "alice", kNow, 60);
    // The window is half-open: valid at kNow+59, expired at exactly kNow+60. An issue time up to
    // 300 seconds after "now" is tolerated. At 301 it is invalid, not expired.
    struct Case {
        std::uint64_t now;
        std::uint32_t status;
    } cases[] = {
        {kNow, 0},
        {kNow + 59, 0},
        {kNow + 60, oxstatus::kCredentialExpired},
        {kNow + 86400, oxstatus::kCredentialExpired},
        {kNow - 300, 0},                   // issued by a clock a little ahead
        {kNow - 301, oxstatus::kCredentialInvalid},  // issued in the future
    };
    for (const Case& t : cases) {
        Credential c;
        EXPECT_EQ(verifyCredential(key, bytes, t.now, c), t.status) << t.now - kNow;
    }
}

TEST_F(CredentialTest, IssueRefusesWhatCannotBeChecked) {
    // Refused: an empty principal, one byte over kMaxPrincipalBytes, a zero lifetime, a lifetime
    // over kMaxCredentialLifetime, and an unset key. Exactly kMaxPrincipalBytes is still issued.
    EXPECT_TRUE(issueCredential(key, "", kNow, 60).empty());
    EXPECT_TRUE(issueCredential(key, std::string(kMaxPrincipalBytes + 1, 'a'), kNow, 60).empty());
    EXPECT_TRUE(issueCredential(key, "alice", kNow, 0).empty());
    EXPECT_TRUE(issueCredential(key, "alice", kNow, kMaxCredentialLifetime + 1).empty());
    EXPECT_TRUE(issueCredential(MasterKey(), "alice", kNow, 60).empty());
    EXPECT_FALSE(issueCredential(key, std::string(kMaxPrincipalBytes, 'a'), kNow, 60).empty());
}

class DelegationTest : public oxmgrd_test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        setKey(key, 1);
    }
    std::uint32_t check(const Principal& sender, const std::vector<std::uint8_t>& credential, Principal& actAs) {
        // checkDelegation reads users from the store, so it runs inside a read-only transaction.
        Transaction tx(*store, false);
        return checkDelegation(*store, key, sender, credential, kNow, actAs);
    }
    MasterKey key;
};

TEST_F(DelegationTest, SenderCredentialAndPrincipalAreAllChecked) {
    {
        Transaction tx(*store, true);
        // Creates the user named by the "disabled principal" case below. That case gets
        // kUnknownPrincipal, the same status as "ghost", which has no user at all.
        addUser("disabled", 0, 0);
        tx.commit();
    }
    const auto forPlain = issueCredential(key, "plain", kNow, 60);
    auto tampered = forPlain;
    // Flips one bit in byte 8 of plain's credential.
    tampered.at(8) ^= 0x20;
    struct Case {
        const char* what;
        const Principal& sender;
        std::vector<std::uint8_t> credential;
        // Delegators and administrators pass, and plain may not delegate. The sender is checked
        // first, so plain with a tampered credential still gets kMayNotDelegate. "expired" was
        // issued at kNow-120 with lifetime 60, so it ended at kNow-60.
        std::uint32_t status;
    } cases[] = {
        {"delegator", deleg, forPlain, 0},
        {"administrator", admin, forPlain, 0},
        {"plain user may not delegate", plain, forPlain, oxstatus::kMayNotDelegate},
        {"nor with a bad credential", plain, tampered, oxstatus::kMayNotDelegate},
        {"tampered", deleg, tampered, oxstatus::kCredentialInvalid},
        {"expired", deleg, issueCredential(key, "plain", kNow - 120, 60), oxstatus::kCredentialExpired},
        {"unknown principal", deleg, issueCredential(key, "ghost", kNow, 60), oxstatus::kUnknownPrincipal},
        {"disabled principal", deleg, issueCredential(key, "disabled", kNow, 60), oxstatus::kUnknownPrincipal},
    };
    for (const Case& t : cases) {
        Principal actAs;
        EXPECT_EQ(check(t.sender, t.credential, actAs), t.status) << t.what;
        // On success actAs becomes the credential's principal, plain, whoever sent it.
        if (t.status == 0) {
            EXPECT_EQ(actAs.id, plain.id) << t.what;
        }
    }
}

}  // namespace

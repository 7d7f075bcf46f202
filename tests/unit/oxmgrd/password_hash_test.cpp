#include "oxmgrd/domain/password_hash.h"

#include <gtest/gtest.h>

using namespace oxmgrd;

namespace {

const PasswordHashParams kFast{1000, 16, 32};

TEST(PasswordHash, VerifiesOnlyThePasswordItWasMadeFrom) {
    const std::string stored = hashPassword("correct horse", kFast);
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(verifyPassword("correct horse", stored));
    for (const char* wrong : {"correct hors", "correct horse ", "Correct horse", ""})
        EXPECT_FALSE(verifyPassword(wrong, stored)) << wrong;
    // Salted: the same password never gives the same stored form.
    EXPECT_NE(stored, hashPassword("correct horse", kFast));
}

TEST(PasswordHash, StoresItsParameters) {
    const std::string stored = hashPassword("pw", kFast);
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u) << stored;
    PasswordHashParams p;
    ASSERT_TRUE(parsePasswordHash(stored, p));
    EXPECT_EQ(p.iterations, 1000u);
    EXPECT_EQ(p.saltBytes, 16u);
    EXPECT_EQ(p.keyBytes, 32u);

    // The default cost is what gets stored when nothing is said.
    const std::string slow = hashPassword("pw");
    ASSERT_TRUE(parsePasswordHash(slow, p));
    EXPECT_GE(p.iterations, 600000u);
    EXPECT_TRUE(verifyPassword("pw", slow));
}

TEST(PasswordHash, MalformedOrOutOfBoundsStoredFormsNeverMatch) {
    const std::string good = hashPassword("pw", kFast);
    const std::string salt = good.substr(19, good.find('$', 19) - 19);
    const std::string key = good.substr(good.rfind('$') + 1);
    const std::string cases[] = {
        "",
        "pbkdf2-sha256",
        "pbkdf2-sha256$1000$" + salt,
        "pbkdf2-sha256$1000$" + salt + "$" + key + "$",
        "pbkdf2-sha1$1000$" + salt + "$" + key,
        "pbkdf2-sha256$999$" + salt + "$" + key,        // too cheap to be trusted
        "pbkdf2-sha256$10000001$" + salt + "$" + key,   // would make a login spin
        "pbkdf2-sha256$1e3$" + salt + "$" + key,
        "pbkdf2-sha256$$" + salt + "$" + key,
        "pbkdf2-sha256$1000$" + salt + "$" + key.substr(0, 8),  // derived key too short
        "pbkdf2-sha256$1000$!!!!$" + key,
        "pbkdf2-sha256$1000$" + salt + "$" + key.substr(1),     // not base64
    };
    for (const std::string& stored : cases) {
        PasswordHashParams p;
        EXPECT_FALSE(parsePasswordHash(stored, p)) << stored;
        EXPECT_FALSE(verifyPassword("pw", stored)) << stored;
    }
    EXPECT_TRUE(hashPassword("pw", {999, 16, 32}).empty());
}

}  // namespace

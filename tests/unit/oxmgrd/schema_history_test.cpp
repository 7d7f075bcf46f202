// The store's one schema history as each backend runs it.
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "oxmgrd/store/sqlite/schema.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace oxmgrd;

namespace {

std::string sha256(const char* text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text, std::strlen(text), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// A store that recorded a version never runs its text again: once released, a version keeps its
// number and its text on each backend, and a change to the schema is a new version. A new version
// is a new line here.
TEST(SchemaHistory, ReleasedVersionsKeepTheirNumberAndText) {
    const struct {
        const char* backend;
        std::span<const Migration> migrations;
        int version;  // as the backend records it
        const char* sha256;
    } released[] = {
        {"sqlite", sqlite::storeMigrations(), 1, "6f651fac90546f8b461f0835d56ddb043e04d703c3441bd00618c881bc971511"},
        {"sqlite", sqlite::storeMigrations(), 2, "39c31aaa2e2330ba5c4c752269580a90a1f989bfccb0896a542e916e3ec8a2e5"},
        {"sqlite", sqlite::storeMigrations(), 3, "4c3ef149f6be712074e8b0cabbe0bee2782027e77a6eb5195b3b007246680d9d"},
        {"sqlite", sqlite::storeMigrations(), 4, "cf9c27a6ea9e9a568a087a47fa0f3a3a60170fca2eeabe642573f062b9447112"},
        {"sqlite", sqlite::storeMigrations(), 5, "ec6611f95c4e93485962bb5ea0453750959ecd98ed6404ae3529f75a249d729b"},
        {"sqlite", sqlite::storeMigrations(), 6, "07e4f1ec08cf5608fd3182f75ced427bbdd1f7aa2fbe9826938a404a5e18664e"},
        {"sqlite", sqlite::storeMigrations(), 7, "34155fbff15505b390b7361b7dfcfbe2f31b3399a4a9cd4a9170145804800e18"},
        // PostgreSQL's first: the whole store of version 7.
        {"postgresql", postgresql::storeMigrations(), 1,
         "4c4491cf5a6929a99d2bbea4cc8513597b7aeaecf244b6a3e1bafc349bb7797b"},
    };
    for (const auto& r : released) {
        SCOPED_TRACE(std::string(r.backend) + " version " + std::to_string(r.version));
        ASSERT_GE(r.migrations.size(), static_cast<std::size_t>(r.version));
        const Migration& m = r.migrations[static_cast<std::size_t>(r.version - 1)];
        EXPECT_EQ(m.version, r.version);
        EXPECT_EQ(sha256(m.sql), r.sha256);
    }
}

}  // namespace

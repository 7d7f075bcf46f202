// Listing patterns run against a real store (so that the translation and SQLite's LIKE are tested
// together), and what the directory accepts as a name.
#include "wire/directory_names.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace oxmgrd;

namespace {

class ListingPatterns : public oxmgrd_test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        for (const char* name : {"ann", "Anna", "an_x", "an%y", "a\\b", "b\xC3\xBCrger", "B\xC3\x9C" "rger"})
            addUser(name, 0);
    }
    std::vector<std::string> list(const char* pattern, std::uint32_t maxReturn = 0) {
        return store->listPrincipals(oxwire::likePattern(pattern), ListBy::Id, oxwire::listLimit(maxReturn));
    }
};

TEST_F(ListingPatterns, StarIsTheOnlyWildcard) {
    using V = std::vector<std::string>;
    EXPECT_EQ(list("an*"), (V{"an%y", "an_x", "ann", "Anna"}));  // ASCII case ignored
    EXPECT_EQ(list("AN_X"), V{"an_x"});                          // '_' is itself
    EXPECT_EQ(list("an_*"), V{"an_x"});
    EXPECT_EQ(list("an%*"), V{"an%y"});                          // '%' is itself
    EXPECT_EQ(list("a\\b"), V{"a\\b"});                          // so is the escape character
    EXPECT_EQ(list("*n*a"), V{"Anna"});
    EXPECT_EQ(list("a?n"), V{});
    EXPECT_EQ(list("").size(), 10u);                             // empty: everything
    EXPECT_EQ(list("*").size(), 10u);
    EXPECT_EQ(list("*", 3).size(), 3u);
    // Case outside ASCII is not folded.
    EXPECT_EQ(list("b\xC3\xBC*"), V{"b\xC3\xBCrger"});
    // Input never changes the statement: quotes are just characters.
    EXPECT_EQ(list("' OR 1=1 --"), V{});
}

TEST(ListingLimit, ZeroAndLargeValuesGiveTheServersLimit) {
    EXPECT_EQ(oxwire::listLimit(0), oxwire::kListLimit);
    EXPECT_EQ(oxwire::listLimit(oxwire::kListLimit + 1), oxwire::kListLimit);
    EXPECT_EQ(oxwire::listLimit(7), 7u);
}

TEST(DirectoryNames, Utf8WithoutControlCharacters) {
    for (const char* good : {"alice", "m\xC3\xBCller", "cn=a b,o=X", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(oxwire::isValidDirectoryName(good)) << good;
    for (const char* bad : {"", "a\nb", "a\x1F", "a\x7F", "\xC2\x85", "m\xFCller", "\xC0\xAF", "\xED\xA0\x80"})
        EXPECT_FALSE(oxwire::isValidDirectoryName(bad)) << bad;
    EXPECT_FALSE(oxwire::isValidDirectoryName(std::string(oxwire::kMaxNameBytes + 1, 'a')));
    EXPECT_TRUE(oxwire::isValidDirectoryName(std::string(oxwire::kMaxNameBytes, 'a')));
}

}  // namespace

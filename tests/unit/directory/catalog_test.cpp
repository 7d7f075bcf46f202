/*
 * Checks the command table that oxcat::commands() returns against the rules its readers rely on.
 * It also checks that each kind in oxpol::kKinds has a set and a get command that oxcat::find can
 * locate by code.
 */
#include "wire/catalog.h"
#include "wire/policy_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The rules the server and the tool rely on when they read the table.
TEST(Catalog, RowsAreWellFormed) {
    std::set<std::string> methods;
    for (const oxcat::Command& c : oxcat::commands()) {
        SCOPED_TRACE(c.method);
        // insert reports false for a name already in the set, so a second row with the same method
        // fails here.
        EXPECT_TRUE(methods.insert(c.method).second) << "method named twice";
        EXPECT_LE(c.code, 0xFFFFu);
        const bool listOrText = c.reply == oxcat::Reply::StringArray || c.reply == oxcat::Reply::String;
        // A reply attribute is named exactly when the reply is a string or a string array.
        EXPECT_EQ(c.replyAttribute != nullptr, listOrText);
        EXPECT_TRUE(c.summary && *c.summary);
        for (const oxcat::Attribute& a : c.request)
            EXPECT_TRUE(!a.optional || a.kind == oxcat::Kind::String || a.kind == oxcat::Kind::StringArray ||
                        a.kind == oxcat::Kind::AttrList)
                << a.name << ": only strings, string arrays and attribute lists can be left out";
    }
    // find returns the row for a known code and nullptr for a code with no row, such as 13417.
    EXPECT_EQ(oxcat::find(13410)->method, std::string("userShow"));
    EXPECT_EQ(oxcat::find(13417), nullptr);
}

TEST(Catalog, EveryPolicyKindHasItsPairOfCommands) {
    for (const oxpol::KindInfo& k : oxpol::kKinds) {
        const oxcat::Command* set = oxcat::find(k.setCode);
        const oxcat::Command* get = oxcat::find(k.getCode);
        ASSERT_TRUE(set && get);
        EXPECT_EQ(std::string(set->method).substr(0, 9), "policySet");
        // The set method starts with the nine letters of policySet, and the get method must match
        // it from the tenth character on: for policySetFoo, the get's name must end in Foo after
        // nine characters.
        EXPECT_EQ(std::string(get->method).substr(9), std::string(set->method).substr(9));
        EXPECT_EQ(get->replyAttribute, std::string("value"));
    }
}

}  // namespace

/*
 * Unit tests for RVObject, a record of named, typed attributes. Each test writes values through
 * the add and set methods and reads them back through the typed getters. Together they cover kind
 * checks, arrays, deletion, scopes, deep copies and moves, comparison and hashing, and how
 * wipeSecrets treats password attributes. Two helpers turn C strings into a ZArrayList_6_0 and
 * turn a string array back into std::string values, so expectations can compare whole sequences.
 * Every test builds its own objects, so no state carries over between tests.
 */
#include "runtime/azn/attrlist.h"
#include "runtime/names/rvobject.h"
#include "runtime/names/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = RVObject::Kind;

// Allocates one ZUTF8String_6_0 per argument, in argument order, so the list can be passed
// straight to addStringArrayValue.
ZArrayList_6_0 strings(std::initializer_list<const char*> items) {
    ZArrayList_6_0 l;
    for (const char* s : items) l.add(new ZUTF8String_6_0(s));
    return l;
}

// Returns an empty vector when stringArrayValue refuses, for example for an absent name or another
// kind. The cast assumes every element it yields is a ZUTF8String_6_0.
std::vector<std::string> stringValues(const RVObject& o, const char* name, const char* scope = nullptr) {
    ZArrayList_6_0 out;
    std::vector<std::string> v;
    if (!o.stringArrayValue(name, out, scope)) return v;
    for (std::size_t i = 0; i < out.size(); ++i) v.push_back(static_cast<ZUTF8String_6_0*>(out.get(i))->str());
    return v;
}

TEST(RVObject, EachKindReadsBackAndMissesReadEmpty) {
    AznAttrList list;
    list.add("k", AznAttrValue::number(7));
    RVObject inner;
    inner.addStringValue("x", "y");

    RVObject o;
    ASSERT_TRUE(o.addStringValue("s", "text"));
    // 0xFFFFFFFF is the largest unsigned 32-bit value, so reading it back unchanged shows integers
    // keep their full range.
    ASSERT_TRUE(o.addIntegerValue("i", 0xFFFFFFFFu));
    ASSERT_TRUE(o.addBooleanValue("b", true));
    ASSERT_TRUE(o.addObjectValue("o", inner));
    ASSERT_TRUE(o.addAttrListValue("l", list));

    EXPECT_EQ(o.getStringValue("s").str(), "text");
    EXPECT_EQ(o.integerValue("i"), 0xFFFFFFFFu);
    EXPECT_TRUE(o.booleanValue("b"));
    RVObject got;
    ASSERT_TRUE(o.objectValue("o", got));
    // equals compares the nested record's attributes, so a match here shows the object value came
    // back intact.
    EXPECT_TRUE(got.equals(inner));
    AznAttrList gotList;
    ASSERT_TRUE(o.attrListValue("l", gotList));
    EXPECT_EQ(gotList, list);
    Kind k;
    ASSERT_TRUE(o.kind("b", k));
    EXPECT_EQ(k, Kind::Boolean);

    // Absent names, a wrong kind and an index past the end read as empty, 0 or false.
    for (const char* name : {"absent", "i", "s"}) {
        // "s" holds a single value, so index 1 reads past the end. Index 0 is used for the other
        // two names, which hit an absent name and an integer attribute.
        std::size_t index = std::string(name) == "s" ? 1 : 0;
        EXPECT_TRUE(o.getStringValue(name, index).isEmpty()) << name;
        // A miss still yields a string whose c_str is not null, so callers can pass the result on
        // without a check.
        EXPECT_NE(o.getStringValue(name, index).c_str(), nullptr);
    }
    EXPECT_EQ(o.integerValue("b"), 0u);  // a boolean is not an integer
    EXPECT_FALSE(o.booleanValue("i"));
    EXPECT_FALSE(o.objectValue("s", got));
    // The list attribute holds one value, so index 1 is past the end.
    EXPECT_FALSE(o.attrListValue("l", gotList, 1));
    EXPECT_FALSE(o.kind("absent", k));
    EXPECT_EQ(o.length("absent"), 0u);
    ZArrayList_6_0 none;
    // The failed read leaves the output list with no elements.
    EXPECT_FALSE(o.stringArrayValue("i", none));
    EXPECT_EQ(none.size(), 0u);
}

TEST(RVObject, ValueOfAnotherKindIsRefusedAndNothingChanges) {
    RVObject o;
    o.addIntegerValue("n", 1);
    // This snapshot lets equals prove below that none of the refused writes changed the record.
    RVObject before(o);

    EXPECT_FALSE(o.addStringValue("n", "x"));
    EXPECT_FALSE(o.addBooleanValue("n", true));
    EXPECT_FALSE(o.addStringArrayValue("n", strings({"a", "b"})));
    EXPECT_FALSE(o.addObjectValue("n", RVObject()));
    EXPECT_FALSE(o.addAttrListValue("n", AznAttrList()));
    // A null name is refused in the same way as a kind mismatch.
    EXPECT_FALSE(o.addStringValue(nullptr, "x"));
    EXPECT_TRUE(o.equals(before));
    // A value of the same kind appends, so n now holds 1 and then 2.
    EXPECT_TRUE(o.addIntegerValue("n", 2));
    EXPECT_EQ(o.length("n"), 2u);
}

TEST(RVObject, ArraysAppendInOrderAndSkipForeignElements) {
    RVObject o;
    ZArrayList_6_0 mixed = strings({"a", "b"});
    // ZLCString_6_0 is not the UTF-8 string type. The list is still accepted, but that element is
    // skipped: names gets a and b, and then c is appended after them.
    mixed.insert(1, new ZLCString_6_0("not utf-8 string"));
    ASSERT_TRUE(o.addStringArrayValue("names", mixed));
    ASSERT_TRUE(o.addStringValue("names", "c"));
    EXPECT_EQ(stringValues(o, "names"), (std::vector<std::string>{"a", "b", "c"}));

    RVObject a, b;
    a.addIntegerValue("n", 1);
    b.addIntegerValue("n", 2);
    ZArrayList_6_0 objects;
    objects.add(a.clone());
    // An element that is not a record is skipped in the same way, so objs holds two records and
    // index 1 is the clone of b.
    objects.add(new ZUTF8String_6_0("skipped"));
    objects.add(b.clone());
    ASSERT_TRUE(o.addObjectArrayValue("objs", objects));
    ASSERT_EQ(o.length("objs"), 2u);
    RVObject got;
    ASSERT_TRUE(o.objectValue("objs", got, 1));
    EXPECT_EQ(got.integerValue("n"), 2u);

    // An empty array is still an attribute of its kind, with no values.
    ASSERT_TRUE(o.addStringArrayValue("empty", ZArrayList_6_0()));
    // An empty array still reports the kind of the call that made it.
    Kind k;
    ASSERT_TRUE(o.kind("empty", k));
    EXPECT_EQ(k, Kind::String);
    EXPECT_EQ(o.length("empty"), 0u);
}

TEST(RVObject, DeleteNameKeepsOrderAndDropsEmptyAttribute) {
    RVObject o;
    o.addStringArrayValue("v", strings({"a", "b", "c", "d"}));
    o.addIntegerValue("after", 1);

    // Removing index 1 of a, b, c, d drops b and shifts the later values down, keeping their
    // order.
    ASSERT_TRUE(o.deleteName("v", 1));
    EXPECT_EQ(stringValues(o, "v"), (std::vector<std::string>{"a", "c", "d"}));
    // Only three values remain, so index 3 is out of range.
    EXPECT_FALSE(o.deleteName("v", 3));
    EXPECT_FALSE(o.deleteName("absent"));
    // A delete that names a missing scope fails and does not create that scope.
    EXPECT_FALSE(o.deleteName("v", 0, "no such scope"));
    EXPECT_FALSE(o.hasScope("no such scope"));

    // Three deletes at index 0 empty v. The attribute then leaves names() entirely, while "after"
    // stays reachable.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(o.deleteName("v", 0));
    EXPECT_EQ(o.length("v"), 0u);
    EXPECT_EQ(o.names(), std::vector<std::string>{"after"});
    EXPECT_EQ(o.integerValue("after"), 1u);
}

TEST(RVObject, SetIntegerValueReplacesOnlyAnExistingInteger) {
    RVObject o;
    o.addIntegerValue("n", 1);
    o.addIntegerValue("n", 2);
    o.addBooleanValue("b", false);

    // Only index 1 is replaced; index 0 keeps its 1.
    ASSERT_TRUE(o.setIntegerValue("n", 1, 42));
    EXPECT_EQ(o.integerValue("n", 0), 1u);
    EXPECT_EQ(o.integerValue("n", 1), 42u);
    // Index 2 is one past the end, and setIntegerValue does not append there.
    EXPECT_FALSE(o.setIntegerValue("n", 2, 5));
    // A boolean is not overwritten by an integer, and an absent name is not created. The length
    // and value checks below confirm that nothing changed.
    EXPECT_FALSE(o.setIntegerValue("b", 0, 1));
    EXPECT_FALSE(o.setIntegerValue("absent", 0, 1));
    EXPECT_EQ(o.length("n"), 2u);
    EXPECT_FALSE(o.booleanValue("b"));
}

TEST(RVObject, ScopesAreSeparateRecordsMadeOnFirstUse) {
    RVObject o;
    o.addStringValue("name", "top");
    // Passing a scope writes into that scope's own record, which this first write creates.
    o.addStringValue("name", "in-b", "b");
    o.addStringValue("other", "x", "b");
    o.addIntegerValue("n", 1, "a");

    EXPECT_EQ(o.getStringValue("name").str(), "top");
    EXPECT_EQ(o.getStringValue("name", 0, "b").str(), "in-b");
    // Without a scope only the top-level value counts, so the scoped "name" is not included.
    EXPECT_EQ(o.length("name"), 1u);
    // Scopes are listed in order of first use: b was written before a.
    EXPECT_EQ(o.scopeNames(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(o.names("b"), (std::vector<std::string>{"name", "other"}));
    EXPECT_TRUE(o.names("absent").empty());
    EXPECT_TRUE(o.getStringValue("name", 0, "absent").isEmpty());

    // getAllScope clears its target; getNameValues replaces same-named attributes and keeps others.
    RVObject out;
    // This stale value shows that getAllScope empties its target before copying.
    out.addStringValue("stale", "gone");
    // Scope b's attributes land at top level in out, which gets no scopes of its own.
    o.getAllScope(out, "b");
    EXPECT_EQ(out.names(), (std::vector<std::string>{"name", "other"}));
    EXPECT_TRUE(out.scopeNames().empty());

    RVObject merged;
    merged.addStringValue("name", "old");
    merged.addStringValue("kept", "k");
    // "name" is replaced by scope b's single value, while "kept", which b lacks, survives.
    o.getNameValues(merged, "b");
    EXPECT_EQ(stringValues(merged, "name"), std::vector<std::string>{"in-b"});
    EXPECT_EQ(merged.getStringValue("kept").str(), "k");

    // Scope a's n is added at top level, and the scoped copy remains readable.
    o.getNameValues(o, "a");  // into itself: the scope's attributes join the record's
    EXPECT_EQ(o.integerValue("n"), 1u);
    EXPECT_EQ(o.integerValue("n", 0, "a"), 1u);
}

TEST(RVObject, CopiesAreDeepAndMovedFromIsEmpty) {
    RVObject inner;
    inner.addStringValue("leaf", "original");
    RVObject o;
    o.addObjectValue("child", inner);
    o.addStringValue("s", "v", "scope");

    RVObject copy(o);
    RVObject assigned;
    assigned = o;
    // Each copy replaces its child with one holding a second leaf value and appends w to the
    // scoped s. The checks on o below show both were deep copies.
    for (RVObject* c : {&copy, &assigned}) {
        RVObject child;
        ASSERT_TRUE(c->objectValue("child", child));
        child.addStringValue("leaf", "changed");
        c->deleteName("child");
        c->addObjectValue("child", child);
        c->addStringValue("s", "w", "scope");
    }
    RVObject child;
    ASSERT_TRUE(o.objectValue("child", child));
    // o's child still has only "original"; the appended "changed" went into the copies' children.
    EXPECT_EQ(child.length("leaf"), 1u);
    EXPECT_EQ(o.length("s", "scope"), 1u);
    EXPECT_TRUE(copy.equals(assigned));
    EXPECT_FALSE(copy.equals(o));

    // The moved-to record takes both scoped values, v and the w appended in the loop.
    RVObject moved(std::move(copy));
    EXPECT_EQ(moved.length("s", "scope"), 2u);
    EXPECT_TRUE(copy.isEmpty());  // NOLINT(bugprone-use-after-move): moved-from must stay usable
    EXPECT_TRUE(copy.getStringValue("s").isEmpty());
    EXPECT_TRUE(copy.addStringValue("again", "ok"));

    // An empty object holds nothing until written: copies of it and assignments from it are
    // empty too, and writing one of them leaves the others alone.
    const RVObject empty;
    RVObject fromEmpty(empty);
    RVObject overwritten(o);
    // Assigning an empty record discards everything overwritten had copied from o.
    overwritten = empty;
    EXPECT_TRUE(fromEmpty.isEmpty());
    EXPECT_TRUE(overwritten.isEmpty());
    EXPECT_TRUE(overwritten.equals(empty));
    // The write to fromEmpty must not show up in empty, in overwritten, or in o.
    EXPECT_TRUE(fromEmpty.addStringValue("s", "x"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(overwritten.isEmpty());
    EXPECT_EQ(o.length("s", "scope"), 1u);
}

TEST(RVObject, RecordTakesACopyOfItselfAsItWasBefore) {
    RVObject o;
    // The empty string is an accepted name, distinct from a null name.
    o.addStringValue("", "empty name");
    o.addStringValue("a", "1");
    // Adding o to itself stores a snapshot taken before the add, so the nested record has only ""
    // and "a", not "self".
    ASSERT_TRUE(o.addObjectValue("self", o));
    RVObject got;
    ASSERT_TRUE(o.objectValue("self", got));
    EXPECT_EQ(got.names(), (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(o.getStringValue(nullptr).isEmpty());  // a NULL name is no name, not ""
    EXPECT_FALSE(o.deleteName(nullptr));
}

// Large records use a hash index; deleting from the middle must keep every other name reachable.
TEST(RVObject, ManyAttributesStayReachableAcrossDeletes) {
    RVObject o;
    const int n = 200;
    // Makes 200 integer attributes, attr0 through attr199, each holding its own index.
    for (int i = 0; i < n; ++i) o.addIntegerValue(("attr" + std::to_string(i)).c_str(), static_cast<unsigned>(i));
    // Deletes every third name, starting at attr0: 0, 3, and so on up to 198, which is 67 names.
    for (int i = 0; i < n; i += 3) ASSERT_TRUE(o.deleteName(("attr" + std::to_string(i)).c_str()));
    for (int i = 0; i < n; ++i) {
        std::string name = "attr" + std::to_string(i);
        EXPECT_EQ(o.length(name.c_str()), i % 3 == 0 ? 0u : 1u) << name;
        if (i % 3 != 0) {
            EXPECT_EQ(o.integerValue(name.c_str()), static_cast<unsigned>(i));
        }
    }
    // attr0 is gone, so attr1 leads; the survivors keep insertion order.
    EXPECT_EQ(o.names().front(), "attr1");
    // (200 + 2) / 3 = 67 names are deleted, which leaves 133.
    EXPECT_EQ(o.names().size(), static_cast<std::size_t>(n - (n + 2) / 3));
}

TEST(RVObject, CompareSeesKindOrderAndScopes) {
    RVObject a, b;
    a.addIntegerValue("x", 1);
    b.addBooleanValue("x", true);
    // Same name but a different kind makes the records differ. Swapping the operands must give
    // exactly the negated result.
    EXPECT_NE(a.compare(b), 0);
    EXPECT_EQ(a.compare(b), -b.compare(a));

    RVObject c, d;
    c.addStringValue("p", "1");
    c.addStringValue("q", "2");
    d.addStringValue("q", "2");
    d.addStringValue("p", "1");
    EXPECT_FALSE(c.equals(d));  // attribute order is part of the record
    RVObject e(c);
    // One extra value inside a scope is enough to make the records unequal.
    e.addStringValue("p", "1", "s");
    EXPECT_FALSE(c.equals(e));
    // A copy hashes the same as its source.
    EXPECT_EQ(c.hash(), RVObject(c).hash());
}

}  // namespace

namespace {

// Passwords are wiped wherever a record holds them (its own attributes, its scopes, nested
// records); nothing else changes.
TEST(RVObject, WipingSecretsReachesEveryRecordAndOnlySecrets) {
    RVObject inner;
    inner.addStringValue("resourcepassword", "inner-secret");
    inner.addStringValue("resourceid", "web");
    RVObject cmd;
    cmd.addStringValue("pwd", "top-secret");
    cmd.addStringValue("description", "kept");
    cmd.addStringValue("Password", "scoped-secret", "creds");
    cmd.addObjectValue("resources", inner);
    // A single call reaches top-level attributes, scoped ones and nested records.
    wipeSecrets(cmd);

    // A wipe overwrites every character with NUL and keeps the length: "top-secret" has 10
    // characters, so the value becomes 10 NULs.
    const std::string none(std::string("top-secret").size(), '\0');
    EXPECT_EQ(cmd.getStringValue("pwd").str(), none);
    EXPECT_EQ(cmd.getStringValue("description").str(), "kept");
    // "scoped-secret" has 13 characters.
    EXPECT_EQ(cmd.getStringValue("Password", 0, "creds").str(), std::string(13, '\0'));
    RVObject nested;
    ASSERT_TRUE(cmd.objectValue("resources", nested));
    // "inner-secret" has 12 characters.
    EXPECT_EQ(nested.getStringValue("resourcepassword").str(), std::string(12, '\0'));
    EXPECT_EQ(nested.getStringValue("resourceid").str(), "web");
    for (const char* name : {"pwd", "userPassword", "passwd", "newpwd"}) EXPECT_TRUE(isSecretAttribute(name)) << name;
    // "pwdvalid" begins with "pwd" but is not a secret, so the match is not a plain prefix test.
    for (const char* name : {"description", "pwdvalid", "loginid"}) EXPECT_FALSE(isSecretAttribute(name)) << name;
}

}  // namespace

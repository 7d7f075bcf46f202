// ACLs through the dispatcher: the record, whole-record writes guarded by the revision, the checks
// on entries and permission strings, entries following their users and groups, extended
// attributes (shared with POPs) and attaching policies to objects (shared with POPs and rules).
#include "authz_fixture.h"

#include <tuple>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

// These are the names of the three parallel entry arrays and of their count, all held in the ACL's
// scope.
constexpr const char* kType = "aclentrytype";
constexpr const char* kId = "aclentryid";
constexpr const char* kActions = "aclentryactions";
constexpr const char* kCount = "aclentrycount";

using Entries = std::vector<std::tuple<std::uint32_t, std::string, std::string>>;

// Builds on the fixture's run and reply helpers. The methods below turn an ACL's record into plain
// entry tuples and back again.
class AclCommands : public oxmgrd_test::AuthzFixture {
protected:
    // The record as read, with its entries replaced.
    RVObject withEntries(const std::string& name, const Entries& entries) {
        // The record comes back with its attributes in a scope named after the ACL as requested,
        // so every entry attribute is written in that scope.
        RVObject record = readRecord(oxcmd::kAclShow, oxattr::kAclId, name);
        const char* scope = name.c_str();
        // Clearing the arrays first makes the new entries replace what was read instead of
        // appending to it.
        for (const char* array : {kType, kId, kActions}) clear(record, array, scope);
        for (const auto& [type, id, actions] : entries) {
            record.addIntegerValue(kType, type, scope);
            record.addStringValue(kId, id.c_str(), scope);
            record.addStringValue(kActions, actions.c_str(), scope);
        }
        // The count must match the arrays, or the write is refused, as the miscounted case shows.
        setInteger(record, kCount, static_cast<std::uint32_t>(entries.size()), scope);
        return record;
    }

    Entries entriesOf(const std::string& name) {
        EXPECT_EQ(run(oxcmd::kAclShow, {{oxattr::kAclId, name}}), 0u);
        Entries out;
        const std::vector<std::uint32_t> types = integers(kType, name.c_str());
        const std::vector<std::string> ids = texts(kId, name.c_str()), actions = texts(kActions, name.c_str());
        // Element i of each of the three arrays together forms entry i.
        for (std::size_t i = 0; i < types.size(); ++i) out.emplace_back(types[i], ids[i], actions[i]);
        EXPECT_EQ(integers(kCount, name.c_str()), std::vector<std::uint32_t>{static_cast<std::uint32_t>(out.size())});
        return out;
    }

    std::uint32_t revisionOf(const std::string& name) {
        EXPECT_EQ(run(oxcmd::kAclShow, {{oxattr::kAclId, name}}), 0u);
        // The revision also lives in the ACL's scope.
        return reply.payload().integerValue(oxattr::kRevision, 0, name.c_str());
    }
};

TEST_F(AclCommands, RecordRoundTripsThroughAWholeRecordWrite) {
    EXPECT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "Docs"}}), 0u);
    // ACL names clash regardless of case, so DOCS collides with Docs.
    EXPECT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "DOCS"}}), kAclExists);
    EXPECT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, ""}}), kNameInvalid);

    // A new ACL, read under the name as sent; the stored name is in aclid.
    ASSERT_EQ(run(oxcmd::kAclShow, {{oxattr::kAclId, "docs"}}), 0u);
    EXPECT_EQ(texts(oxattr::kAclId, "docs"), std::vector<std::string>{"Docs"});
    EXPECT_EQ(texts("acldesc", "docs"), std::vector<std::string>{""});
    EXPECT_EQ(integers(kCount, "docs"), std::vector<std::uint32_t>{0});
    // A new ACL starts at revision 1.
    EXPECT_EQ(integers(oxattr::kRevision, "docs"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(reply.payload().length(kType, "docs"), 0u);

    // A user and a group may share a name; user ids come back as the directory holds them.
    RVObject record = withEntries("docs", {{3, "ALICE", "Tr"}, {2, "alice", "T"}, {2, "staff", "Trx"},
                                          {1, "", "T"}, {0, "", ""}, {3, "bob", "T[primary]l"}});
    setText(record, "acldesc", "Documents", "docs");
    // The write is accepted because the record carries revision 1, the current one.
    ASSERT_EQ(run(oxcmd::kAclSet, record), 0u) << detail();
    EXPECT_EQ(entriesOf("docs"), (Entries{{3, "alice", "Tr"}, {2, "alice", "T"}, {2, "staff", "Trx"}, {1, "", "T"},
                                          {0, "", ""}, {3, "bob", "T[primary]l"}}));
    EXPECT_EQ(texts("acldesc", "docs"), std::vector<std::string>{"Documents"});
    // The successful write raised the revision from 1 to 2.
    EXPECT_EQ(revisionOf("docs"), 2u);

    // The record read before that write is stale now, and so is one without a revision.
    EXPECT_EQ(run(oxcmd::kAclSet, record), kRecordChanged);
    RVObject fresh = withEntries("docs", {});
    clear(fresh, oxattr::kRevision, "docs");
    // With the revision removed, the write is refused just as a stale one would be.
    EXPECT_EQ(run(oxcmd::kAclSet, fresh), kRecordChanged);
    EXPECT_EQ(entriesOf("docs").size(), 6u);
    // Neither refused write changed the entries or the revision.
    EXPECT_EQ(revisionOf("docs"), 2u);

    ASSERT_EQ(run(oxcmd::kAclList), 0u);
    // The list shows the stored spelling, Docs, not the name used to delete or show it.
    EXPECT_EQ(texts(oxattr::kAclId), std::vector<std::string>{"Docs"});
    EXPECT_EQ(run(oxcmd::kAclDelete, {{oxattr::kAclId, "DOCS"}}), 0u);
    EXPECT_EQ(run(oxcmd::kAclShow, {{oxattr::kAclId, "docs"}}), kAclUnknown);
    // A write to a deleted ACL reports the ACL as unknown rather than as changed.
    EXPECT_EQ(run(oxcmd::kAclSet, record), kAclUnknown);
}

TEST_F(AclCommands, RefusesEntriesItCannotStore) {
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "strict"}}), 0u);
    struct Case {
        const char* what;
        Entries entries;
        std::uint32_t status;
        const char* says;  // in the detail, when not null
    } cases[] = {
        {"type out of range", {{4, "", "T"}}, kAclEntriesInvalid, "entry 1: type 4"},
        {"any-other with an id", {{1, "bob", "T"}}, kAclEntriesInvalid, nullptr},
        {"two unauthenticated entries", {{0, "", "T"}, {0, "", "r"}}, kAclEntriesInvalid, "entry 2"},
        {"one user twice (case aside)", {{3, "bob", "T"}, {3, "BOB", "r"}}, kAclEntriesInvalid, "user BOB"},
        {"one group twice", {{2, "staff", "T"}, {2, "staff", ""}}, kAclEntriesInvalid, nullptr},
        {"unknown user", {{3, "nobody", "T"}}, kUserUnknown, "nobody"},
        {"a group is not a user", {{3, "staff", "T"}}, kUserUnknown, nullptr},
        {"unknown group", {{2, "bob", "T"}}, kGroupUnknown, nullptr},
        {"no such character", {{1, "", "T?"}}, kPermissionInvalid, "neither a letter nor '['"},
        {"no such action", {{1, "", "Tz"}}, kPermissionInvalid, "has no action \"z\""},
        {"letters are case-sensitive", {{1, "", "X"}}, kPermissionInvalid, nullptr},
        {"no such action group", {{1, "", "T[printing]p"}}, kPermissionInvalid, "no action group \"printing\""},
        {"unclosed group", {{1, "", "T[primary"}}, kPermissionInvalid, "not closed"},
    };
    for (const Case& c : cases) {
        // Each case is written alone into the empty ACL. The status is checked, and so is a
        // fragment of the detail text when one is given.
        EXPECT_EQ(run(oxcmd::kAclSet, withEntries("strict", c.entries)), c.status) << c.what;
        if (c.says) {
            EXPECT_NE(detail().find(c.says), std::string::npos) << c.what << ": " << detail();
        }
    }
    RVObject miscounted = withEntries("strict", {{1, "", "T"}});
    // One entry with a count of 2 is refused.
    setInteger(miscounted, kCount, 2, "strict");
    EXPECT_EQ(run(oxcmd::kAclSet, miscounted), kAclEntriesInvalid);
    RVObject badDescription = withEntries("strict", {});
    setText(badDescription, "acldesc", "two\nlines", "strict");
    // A description that spans two lines is refused as an invalid argument.
    EXPECT_EQ(run(oxcmd::kAclSet, badDescription), kInvalidArgument);
    // Nothing was written.
    EXPECT_EQ(revisionOf("strict"), 1u);
    EXPECT_TRUE(entriesOf("strict").empty());
}

// A user or group that goes loses its entries, and the ACL a new revision: a record read before
// cannot bring the entry back.
TEST_F(AclCommands, EntriesGoWithTheirUsersAndGroups) {
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "team"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclSet, withEntries("team", {{3, "bob", "T"}, {2, "staff", "r"}, {3, "alice", "x"}})), 0u);
    // This record is read at revision 2 and is meant to go stale.
    const RVObject before = withEntries("team", {{3, "bob", "T"}});

    ASSERT_EQ(run(oxcmd::kUserDelete, {{oxattr::kLoginId, "bob"}}), 0u);  // the registry entry stays
    EXPECT_EQ(entriesOf("team"), (Entries{{2, "staff", "r"}, {3, "alice", "x"}}));
    // Removing bob's entry raised the revision from 2 to 3, which is why the record read earlier
    // is refused.
    EXPECT_EQ(revisionOf("team"), 3u);
    EXPECT_EQ(run(oxcmd::kAclSet, before), kRecordChanged);

    RVObject removeGroup = request({{oxattr::kGroupId, "staff"}});
    // The group delete request sets the registry flag.
    removeGroup.addBooleanValue(oxattr::kRegistry, true);
    ASSERT_EQ(run(oxcmd::kGroupDelete, removeGroup), 0u);
    EXPECT_EQ(entriesOf("team"), (Entries{{3, "alice", "x"}}));
    // Dropping the group's entry raised the revision again, to 4.
    EXPECT_EQ(revisionOf("team"), 4u);
}

// ACLs and POPs share the extended-attribute commands.
TEST_F(AclCommands, ExtendedAttributesOfAclsAndPops) {
    // Each family holds one object kind's command codes, its unknown status, and one name its
    // record already uses.
    struct Family {
        const char* idAttribute;
        std::uint32_t create, show, setAttr, delAttr, delValue, showAttr, listAttr, showAttrs, unknown;
        const char* reserved;
    } families[] = {
        {oxattr::kAclId, oxcmd::kAclCreate, oxcmd::kAclShow, oxcmd::kAclModSetAttr, oxcmd::kAclModDelAttr,
         oxcmd::kAclModDelAttrval, oxcmd::kAclShowAttr, oxcmd::kAclListAttr, oxcmd::kAclShowAttrs, kAclUnknown,
         "acldesc"},
        {oxattr::kPopId, oxcmd::kPopCreate, oxcmd::kPopShow, oxcmd::kPopModSetAttr, oxcmd::kPopModDelAttr,
         oxcmd::kPopModDelAttrval, oxcmd::kPopShowAttr, oxcmd::kPopListAttr, oxcmd::kPopShowAttrs, kPopUnknown,
         "popauthcount2"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.idAttribute);
        // put picks the set command for "set". Otherwise it deletes one value when a value is
        // given, or the whole attribute when none is. Every call names the object as "Tagged".
        auto put = [&](const char* op, const char* name, const char* value) {
            Attrs attrs{{f.idAttribute, "Tagged"}, {oxattr::kAttributeName, name}};
            if (value) attrs.emplace_back(oxattr::kAttributeValue, value);
            return run(std::string(op) == "set" ? f.setAttr : value ? f.delValue : f.delAttr, attrs);
        };
        ASSERT_EQ(run(f.create, {{f.idAttribute, "tagged"}}), 0u);
        EXPECT_EQ(put("set", "owner", "alice"), 0u);
        EXPECT_EQ(put("set", "owner", "bob"), 0u);
        // Setting a value that is already present succeeds and adds no duplicate, as the value
        // list below shows.
        EXPECT_EQ(put("set", "owner", "bob"), 0u);  // already there: nothing changes
        EXPECT_EQ(put("set", "tier", "gold"), 0u);
        EXPECT_EQ(put("set", "Tier", ""), 0u);  // names are case-sensitive; a value may be empty
        // Names that the record already uses, and the revision name, cannot be taken by an
        // extended attribute.
        EXPECT_EQ(put("set", f.reserved, "x"), kNameInvalid);
        EXPECT_EQ(put("set", oxattr::kRevision, "x"), kNameInvalid);
        EXPECT_EQ(run(f.setAttr, {{f.idAttribute, "untagged"}, {oxattr::kAttributeName, "a"},
                                  {oxattr::kAttributeValue, "b"}}),
                  f.unknown);

        ASSERT_EQ(run(f.listAttr, {{f.idAttribute, "tagged"}}), 0u);
        // Names are listed in order of first setting, and Tier is separate from tier.
        EXPECT_EQ(texts(oxattr::kExtAttrNames), (std::vector<std::string>{"owner", "tier", "Tier"}));
        ASSERT_EQ(run(f.showAttr, {{f.idAttribute, "tagged"}, {oxattr::kAttributeName, "owner"}}), 0u);
        EXPECT_EQ(texts(oxattr::kAttributeValue), (std::vector<std::string>{"alice", "bob"}));
        ASSERT_EQ(run(f.showAttrs, {{f.idAttribute, "TAGGED"}}), 0u);
        EXPECT_EQ(texts(oxattr::kExtAttrNames, "TAGGED"), (std::vector<std::string>{"owner", "tier", "Tier"}));
        EXPECT_EQ(texts("tier", "TAGGED"), std::vector<std::string>{"gold"});
        // The record carries them too; they do not count as changes of the record.
        ASSERT_EQ(run(f.show, {{f.idAttribute, "tagged"}}), 0u);
        EXPECT_EQ(texts("owner", "tagged"), (std::vector<std::string>{"alice", "bob"}));
        // Four attribute writes left the revision at 1.
        EXPECT_EQ(integers(oxattr::kRevision, "tagged"), std::vector<std::uint32_t>{1});

        EXPECT_EQ(put("del", "owner", "alice"), 0u);
        // Deleting a value that is already gone reports the object as unknown.
        EXPECT_EQ(put("del", "owner", "alice"), kObjectUnknown);
        EXPECT_EQ(put("del", "tier", nullptr), 0u);
        EXPECT_EQ(put("del", "tier", nullptr), kObjectUnknown);
        EXPECT_EQ(put("del", "owner", "bob"), 0u);  // the last value takes the attribute with it
        ASSERT_EQ(run(f.listAttr, {{f.idAttribute, "tagged"}}), 0u);
        EXPECT_EQ(texts(oxattr::kExtAttrNames), std::vector<std::string>{"Tier"});
        ASSERT_EQ(run(f.showAttr, {{f.idAttribute, "tagged"}, {oxattr::kAttributeName, "owner"}}), 0u);
        // The removed attribute reads back with no values rather than failing.
        EXPECT_TRUE(texts(oxattr::kAttributeValue).empty());
    }
}

// ACLs, POPs and rules attach to objects alike; one that is attached cannot be deleted.
TEST_F(AclCommands, PoliciesAttachOnlyToObjectsThatTakeThem) {
    struct Family {
        const char* what;
        std::uint32_t create;
        Attrs createAttrs;
        std::uint32_t attach;
        const char *objectAttribute, *policyAttribute;
        std::uint32_t detach, find;
        const char* found;
        std::uint32_t remove;
        const char* removeAttribute;
        std::uint32_t unknown, attached;
    } families[] = {
        {"ACL", oxcmd::kAclCreate, {{oxattr::kAclId, "p"}}, oxcmd::kAclAttach, oxattr::kObjId, oxattr::kAclName,
         oxcmd::kAclDetach, oxcmd::kAclFind, oxattr::kObjId, oxcmd::kAclDelete, oxattr::kAclId, kAclUnknown,
         kAclAttached},
        {"POP", oxcmd::kPopCreate, {{oxattr::kPopId, "p"}}, oxcmd::kPopAttach, oxattr::kObjectId, oxattr::kPopId,
         oxcmd::kPopDetach, oxcmd::kPopFind, oxattr::kObjectId, oxcmd::kPopDelete, oxattr::kPopId, kPopUnknown,
         kPopAttached},
        {"rule", oxcmd::kAuthzruleCreate, {{oxattr::kName, "p"}, {oxattr::kText, "true"}},
         oxcmd::kObjectAuthzruleAttach, oxattr::kObjId, oxattr::kName, oxcmd::kObjectAuthzruleDetach,
         oxcmd::kAuthzruleFind, oxattr::kObjId, oxcmd::kAuthzruleDelete, oxattr::kName, kRuleUnknown, kRuleAttached},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.what);
        ASSERT_EQ(run(f.create, f.createAttrs), 0u);
        // Attaches the named policy of this family to the named object.
        auto attach = [&](const char* object, const char* policy) {
            return run(f.attach, {{f.objectAttribute, object}, {f.policyAttribute, policy}});
        };
        EXPECT_EQ(attach("/Nowhere", "p"), kProtectedObjectUnknown);
        EXPECT_EQ(attach("/app", "p"), kProtectedObjectUnknown);  // object names are case-sensitive
        // /App/fixed is found but does not accept policies, which gives a distinct status.
        EXPECT_EQ(attach("/App/fixed", "p"), kNotPolicyAttachable);
        EXPECT_EQ(attach("/App", "other"), f.unknown);
        // Policy names ignore case, so "P" attaches p.
        EXPECT_EQ(attach("/App", "P"), 0u);
        ASSERT_EQ(run(f.find, {{f.removeAttribute, "p"}}), 0u);
        EXPECT_EQ(texts(f.found), std::vector<std::string>{"/App"});
        // A policy that is attached cannot be deleted.
        EXPECT_EQ(run(f.remove, {{f.removeAttribute, "p"}}), f.attached);

        EXPECT_EQ(run(f.detach, {{f.objectAttribute, "/App"}}), 0u);
        EXPECT_EQ(run(f.detach, {{f.objectAttribute, "/App"}}), 0u);  // nothing attached: still fine
        ASSERT_EQ(run(f.find, {{f.removeAttribute, "p"}}), 0u);
        EXPECT_TRUE(texts(f.found).empty());
        // Once detached, the policy can be deleted.
        EXPECT_EQ(run(f.remove, {{f.removeAttribute, "p"}}), 0u);
    }
}

}  // namespace

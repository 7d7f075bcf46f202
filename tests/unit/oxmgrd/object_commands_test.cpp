// Protected objects through the dispatcher: object names, the tree's shape (a parent must exist,
// a parent with children stays), the record with its own, attached and effective policy and
// attributes, renaming a subtree and deleting an object space.
#include "authz_fixture.h"

#include "policy/object_names.h"

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxpolicy;

namespace {

TEST(ObjectNames, PathsFromTheRootWithoutEmptyOrDotComponents) {
    for (const char* good : {"/", "/App", "/App/dir/file.txt", "/a b/ü", "/App/..x", "/.hidden"})
        EXPECT_TRUE(isValidObjectName(good)) << good;
    const std::string tooLong = "/" + std::string(1024, 'x');
    for (const std::string& bad : std::vector<std::string>{"", "App", "//", "/App/", "/App//x", "/App/./x", "/App/..",
                                                           "/A\tb", tooLong})
        EXPECT_FALSE(isValidObjectName(bad)) << bad;
    EXPECT_EQ(parentObjectName("/a/b/c"), "/a/b");
    EXPECT_EQ(parentObjectName("/a"), "/");
    EXPECT_TRUE(isBelow("/a/b", "/a"));
    EXPECT_TRUE(isBelow("/a", "/"));
    EXPECT_FALSE(isBelow("/ab", "/a"));
    EXPECT_FALSE(isBelow("/a", "/a"));
}

class ObjectCommands : public oxmgrd_test::AuthzFixture {
protected:
    std::uint32_t create(const std::string& name, std::uint32_t code = oxcmd::kObjectCreate, bool attachable = true,
                         std::uint32_t type = 0) {
        RVObject r = request({{oxattr::kObjId, name}, {oxattr::kObjDesc, "d " + name}});
        r.addIntegerValue(oxattr::kObjType, type);
        r.addBooleanValue(oxattr::kObjPolicyAttach, attachable);
        return run(code, r);
    }
    std::vector<std::string> children(const std::string& name) {
        EXPECT_EQ(run(oxcmd::kObjectList, {{oxattr::kObjId, name}}), 0u) << name;
        return texts(oxattr::kObjList);
    }
    bool exists(const std::string& name) {
        EXPECT_EQ(run(oxcmd::kObjectExists, {{oxattr::kObjId, name}}), 0u) << name;
        return reply.payload().booleanValue(oxattr::kObjExists);
    }
    // The reply of objectShow for name; the record is under scope name.
    void show(const std::string& name) { ASSERT_EQ(run(oxcmd::kObjectShow, {{oxattr::kObjId, name}}), 0u) << detail(); }
    std::string field(const char* attribute, const std::string& scope) {
        return reply.payload().getStringValue(attribute, 0, scope.c_str()).str();
    }
};

TEST_F(ObjectCommands, TheTreeGrowsBelowExistingObjectsOnly) {
    EXPECT_EQ(create("/Shop", oxcmd::kObjSpaceCreate), 0u);
    EXPECT_EQ(create("/Shop/b"), 0u);
    EXPECT_EQ(create("/Shop/a"), 0u);
    EXPECT_EQ(create("/Shop/a/x", oxcmd::kObjectCreate, false, 42), 0u);

    EXPECT_EQ(create("/Shop/missing/x"), kProtectedObjectUnknown);
    EXPECT_NE(detail().find("/Shop/missing"), std::string::npos) << detail();
    EXPECT_EQ(create("/Shop/a"), kObjectExists);
    EXPECT_EQ(create("/"), kObjectExists);
    EXPECT_EQ(create("Shop/c"), kNameInvalid);
    EXPECT_EQ(create("/Shop/c/"), kNameInvalid);

    EXPECT_EQ(children("/Shop"), (std::vector<std::string>{"/Shop/a", "/Shop/b"}));
    EXPECT_EQ(children("/"), (std::vector<std::string>{"/App", "/Shop"}));
    EXPECT_TRUE(exists("/Shop/a/x"));
    EXPECT_FALSE(exists("/Shop/a/y"));
    EXPECT_TRUE(exists("/"));
    ASSERT_EQ(run(oxcmd::kObjSpaceList), 0u);
    EXPECT_EQ(texts(oxattr::kObjId), (std::vector<std::string>{"/App", "/Shop"}));

    show("/Shop/a/x");
    EXPECT_EQ(field("pobjid", "/Shop/a/x"), "/Shop/a/x");
    EXPECT_EQ(field("pobjdesc", "/Shop/a/x"), "d /Shop/a/x");
    EXPECT_EQ(reply.payload().integerValue("pobjtype", 0, "/Shop/a/x"), 42u);
    EXPECT_FALSE(reply.payload().booleanValue("pobjpolattach", 0, "/Shop/a/x"));

    // A parent keeps its children; the root and plain objects are not deleted as spaces.
    EXPECT_EQ(run(oxcmd::kObjectDelete, {{oxattr::kObjId, "/Shop/a"}}), kObjectHasChildren);
    EXPECT_EQ(run(oxcmd::kObjectDelete, {{oxattr::kObjId, "/"}}), kRootObjectFixed);
    EXPECT_EQ(run(oxcmd::kObjSpaceDelete, {{oxattr::kObjId, "/Shop/a"}}), kNotObjectSpace);
    EXPECT_EQ(run(oxcmd::kObjectDelete, {{oxattr::kObjId, "/Shop/a/x"}}), 0u);
    EXPECT_EQ(run(oxcmd::kObjectDelete, {{oxattr::kObjId, "/Shop/a/x"}}), kProtectedObjectUnknown);
    EXPECT_EQ(run(oxcmd::kObjectDelete, {{oxattr::kObjId, "/Shop/a"}}), 0u);
}

// Each kind of policy and the extended attributes come from the nearest object that has them;
// the attached records travel with the object that has them attached.
TEST_F(ObjectCommands, TheRecordShowsOwnEffectiveAndAttachedPolicy) {
    ASSERT_EQ(create("/App/dir"), 0u);
    ASSERT_EQ(create("/App/dir/leaf"), 0u);
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "AppAcl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "DirAcl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kPopCreate, {{oxattr::kPopId, "AppPop"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAuthzruleCreate, {{oxattr::kName, "DirRule"}, {oxattr::kText, "true"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclAttach, {{oxattr::kObjId, "/App"}, {oxattr::kAclName, "appacl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclAttach, {{oxattr::kObjId, "/App/dir"}, {oxattr::kAclName, "DirAcl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kPopAttach, {{oxattr::kPopId, "AppPop"}, {oxattr::kObjectId, "/App"}}), 0u);
    ASSERT_EQ(run(oxcmd::kObjectAuthzruleAttach, {{oxattr::kObjId, "/App/dir"}, {oxattr::kName, "DirRule"}}), 0u);
    const auto setAttr = [&](const char* object, const char* name, const char* value) {
        return run(oxcmd::kObjectModSetAttr,
                   {{oxattr::kObjId, object}, {oxattr::kAttributeName, name}, {oxattr::kAttributeValue, value}});
    };
    ASSERT_EQ(setAttr("/App", "owner", "ops"), 0u);
    ASSERT_EQ(setAttr("/App", "owner", "dev"), 0u);
    EXPECT_EQ(setAttr("/App", "pobjid", "x"), kNameInvalid);  // the record's own name

    show("/App/dir/leaf");
    const std::string leaf = "/App/dir/leaf";
    for (const char* none : {"pobjattacl", "pobjattpop", "pobjattrule"}) EXPECT_EQ(field(none, leaf), "") << none;
    EXPECT_EQ(field("pobjeffacl", leaf), "DirAcl");
    EXPECT_EQ(field("pobjeffpop", leaf), "AppPop");
    EXPECT_EQ(field("pobjeffrule", leaf), "DirRule");
    EXPECT_EQ(field("effect-extattr-pobj-loc", leaf), "/App");
    EXPECT_EQ(texts("extattrnames", leaf.c_str()), std::vector<std::string>{"owner"});
    EXPECT_EQ(texts("owner", leaf.c_str()), (std::vector<std::string>{"ops", "dev"}));
    EXPECT_EQ(reply.payload().scopeNames(), std::vector<std::string>{leaf});  // nothing attached here

    // Its own attributes replace the inherited ones whole.
    ASSERT_EQ(setAttr("/App/dir/leaf", "colour", "red"), 0u);
    show(leaf);
    EXPECT_EQ(field("effect-extattr-pobj-loc", leaf), "");
    EXPECT_EQ(texts("extattrnames", leaf.c_str()), std::vector<std::string>{"colour"});

    // The record is under the name as sent; the attached records under their stored names.
    show("/App");
    EXPECT_EQ(field("pobjattacl", "/App"), "AppAcl");
    EXPECT_EQ(field("pobjattpop", "/App"), "AppPop");
    EXPECT_EQ(field("aclid", "AppAcl"), "AppAcl");
    EXPECT_EQ(reply.payload().integerValue("revision", 0, "AppAcl"), 1u);
    EXPECT_EQ(field("popid", "AppPop"), "AppPop");
    show("/App/dir");
    EXPECT_EQ(field("text", "DirRule"), "true");

    // Detaching the nearer ACL uncovers the farther one.
    ASSERT_EQ(run(oxcmd::kAclDetach, {{oxattr::kObjId, "/App/dir"}}), 0u);
    show(leaf);
    EXPECT_EQ(field("pobjeffacl", leaf), "AppAcl");

    // listAndShow: the children's records under their full names, without the attached records.
    ASSERT_EQ(run(oxcmd::kObjectListAndShow, {{oxattr::kObjId, "/App/dir"}}), 0u);
    EXPECT_EQ(texts(oxattr::kObjList), std::vector<std::string>{leaf});
    EXPECT_EQ(field("pobjeffrule", leaf), "DirRule");
    EXPECT_EQ(reply.payload().scopeNames(), std::vector<std::string>{leaf});
}

TEST_F(ObjectCommands, RenameMovesTheSubtreeWithWhatIsAttached) {
    for (const char* o : {"/App/a", "/App/a/x", "/App/a/x/deep", "/App/ab"}) ASSERT_EQ(create(o), 0u) << o;
    ASSERT_EQ(create("/Other", oxcmd::kObjSpaceCreate), 0u);
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "acl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclAttach, {{oxattr::kObjId, "/App/a/x"}, {oxattr::kAclName, "acl"}}), 0u);
    const auto rename = [&](const char* from, const char* to) {
        return run(oxcmd::kObjectModSetName, {{oxattr::kOldName, from}, {oxattr::kNewName, to}});
    };
    EXPECT_EQ(rename("/App/a", "/App/a/x/below"), kMoveBelowItself);
    EXPECT_EQ(rename("/App/a", "/App/ab"), kObjectExists);
    EXPECT_EQ(rename("/App/a", "/Nowhere/a"), kProtectedObjectUnknown);
    EXPECT_EQ(rename("/", "/Root"), kRootObjectFixed);
    EXPECT_EQ(rename("/App/zz", "/App/zy"), kProtectedObjectUnknown);

    ASSERT_EQ(rename("/App/a", "/Other/moved"), 0u);
    EXPECT_EQ(children("/App"), (std::vector<std::string>{"/App/ab", "/App/fixed"}));  // "/App/ab" stays
    EXPECT_EQ(children("/Other/moved"), std::vector<std::string>{"/Other/moved/x"});
    EXPECT_EQ(children("/Other/moved/x"), std::vector<std::string>{"/Other/moved/x/deep"});
    EXPECT_FALSE(exists("/App/a/x"));
    ASSERT_EQ(run(oxcmd::kAclFind, {{oxattr::kAclId, "acl"}}), 0u);
    EXPECT_EQ(texts(oxattr::kObjId), std::vector<std::string>{"/Other/moved/x"});
    show("/Other/moved/x/deep");
    EXPECT_EQ(field("pobjeffacl", "/Other/moved/x/deep"), "acl");
}

TEST_F(ObjectCommands, DeletingASpaceDeletesItsSubtreeAndFreesItsPolicies) {
    ASSERT_EQ(create("/Space", oxcmd::kObjSpaceCreate), 0u);
    for (const char* o : {"/Space/a", "/Space/a/b", "/Space/c"}) ASSERT_EQ(create(o), 0u) << o;
    ASSERT_EQ(create("/Spaced"), 0u);  // shares the prefix, not the subtree
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "acl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclAttach, {{oxattr::kObjId, "/Space/a/b"}, {oxattr::kAclName, "acl"}}), 0u);
    ASSERT_EQ(run(oxcmd::kObjectModSetAttr, {{oxattr::kObjId, "/Space/a"},
                                             {oxattr::kAttributeName, "k"},
                                             {oxattr::kAttributeValue, "v"}}),
              0u);

    // Refusing policy waits until nothing is attached.
    RVObject ispol = request({{oxattr::kObjId, "/Space/a/b"}});
    ispol.addBooleanValue(oxattr::kObjPolicyAttach, false);
    EXPECT_EQ(run(oxcmd::kObjectModSetIspol, ispol), kObjectHasPolicy);

    ASSERT_EQ(run(oxcmd::kObjSpaceDelete, {{oxattr::kObjId, "/Space"}}), 0u);
    for (const char* gone : {"/Space", "/Space/a", "/Space/a/b", "/Space/c"}) EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_TRUE(exists("/Spaced"));
    EXPECT_EQ(run(oxcmd::kAclDelete, {{oxattr::kAclId, "acl"}}), 0u);
}

}  // namespace

// Actions, action groups and authorization rules through the dispatcher.
#include "authz_fixture.h"

#include "policy/permission_string.h"

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxpolicy;

namespace {

// Helpers that create actions, list a group's letters and rewrite the "grants" ACL. Each returns
// the dispatcher's first status, 0 on success.
class ActionCommands : public oxmgrd_test::AuthzFixture {
protected:
    // Without a group the plain create command is used. Otherwise the group variant is used, with
    // the group name appended to the same attributes.
    std::uint32_t createAction(const char* letter, const char* group = nullptr) {
        Attrs attrs{{oxattr::kActionId, letter}, {oxattr::kDescription, "Print"}, {oxattr::kActionType, "output"}};
        if (!group) return run(oxcmd::kActionCreate, attrs);
        attrs.emplace_back(oxattr::kGroupName, group);
        return run(oxcmd::kActionCreateGroup, attrs);
    }
    // A failed listing is reported as a test failure. The vector then holds whatever the reply
    // carried.
    std::vector<std::string> actionsOf(const char* group) {
        EXPECT_EQ(run(oxcmd::kActionListGroup, {{oxattr::kGroupName, group}}), 0u) << group;
        return texts(oxattr::kActionId);
    }
    // Grants through an ACL on which the tests then try deletions.
    std::uint32_t grant(const std::string& permissions) {
        // aclSet replaces the whole stored record, so the current one is read back and edited
        // rather than built from nothing.
        RVObject record = readRecord(oxcmd::kAclShow, oxattr::kAclId, "grants");
        // Drops all existing entries, so the record holds at most one: grant("r") leaves a single
        // any-other entry with actions "r" and a count of 1.
        for (const char* array : {"aclentrytype", "aclentryid", "aclentryactions"}) clear(record, array, "grants");
        // An empty string writes no entry at all, which is how the tests withdraw every grant.
        if (!permissions.empty()) {
            record.addIntegerValue("aclentrytype", kEntryAnyOther, "grants");
            record.addStringValue("aclentryid", "", "grants");
            record.addStringValue("aclentryactions", permissions.c_str(), "grants");
        }
        // The count has to match the entries written: 0 for "", otherwise 1.
        setInteger(record, "aclentrycount", permissions.empty() ? 0 : 1, "grants");
        return run(oxcmd::kAclSet, record);
    }
};

TEST_F(ActionCommands, ThePrimaryGroupHoldsTheDocumentedActions) {
    ASSERT_EQ(run(oxcmd::kActionGroupList), 0u);
    EXPECT_EQ(texts(oxattr::kGroupName), std::vector<std::string>{"primary"});
    const std::vector<std::string> primary = actionsOf("");  // no name: the primary group
    // The primary group lists its letters in this fixed order, not alphabetically.
    EXPECT_EQ(primary, (std::vector<std::string>{"T", "c", "g", "b", "a", "B", "R", "t", "m", "d", "s", "v", "N", "W",
                                                 "A", "r", "x", "l"}));
    // Group names are looked up without regard to case.
    EXPECT_EQ(actionsOf("PRIMARY"), primary);
    // The reply scopes each action's fields by its letter.
    EXPECT_EQ(texts(oxattr::kDescription, "r"), std::vector<std::string>{"Read"});
    EXPECT_EQ(texts(oxattr::kActionType, "r"), std::vector<std::string>{"application"});
    EXPECT_EQ(texts(oxattr::kDescription, "R"), std::vector<std::string>{"Bypass rule"});
}

TEST_F(ActionCommands, ActionsAreLettersUniqueInTheirGroup) {
    EXPECT_EQ(createAction("Z"), 0u);
    EXPECT_EQ(createAction("Z"), kObjectExists);
    EXPECT_EQ(createAction("z"), 0u);  // letters are case-sensitive
    // Refused names: empty, two letters, a digit, a two-byte UTF-8 character, and '[', which opens
    // a group segment in permission strings.
    for (const char* bad : {"", "ZZ", "1", "\xc3\xa9", "["}) EXPECT_EQ(createAction(bad), kNameInvalid) << bad;
    // A group that does not exist is not created on the fly.
    EXPECT_EQ(createAction("p", "printing"), kObjectUnknown);

    EXPECT_EQ(run(oxcmd::kActionGroupCreate, {{oxattr::kGroupName, "printing"}}), 0u);
    // Group names clash regardless of case, unlike action letters.
    EXPECT_EQ(run(oxcmd::kActionGroupCreate, {{oxattr::kGroupName, "Printing"}}), kObjectExists);
    EXPECT_EQ(run(oxcmd::kActionGroupCreate, {{oxattr::kGroupName, "a[b]"}}), kNameInvalid);
    EXPECT_EQ(createAction("p", "printing"), 0u);
    EXPECT_EQ(createAction("Z", "printing"), 0u);  // another group, another action
    EXPECT_EQ(actionsOf("printing"), (std::vector<std::string>{"p", "Z"}));
    EXPECT_EQ(texts(oxattr::kActionType, "p"), std::vector<std::string>{"output"});
    ASSERT_EQ(run(oxcmd::kActionGroupList), 0u);
    EXPECT_EQ(texts(oxattr::kGroupName), (std::vector<std::string>{"primary", "printing"}));

    // Without a group name the delete acts on the primary group. The second attempt finds nothing
    // there, and printing still lists its own Z.
    EXPECT_EQ(run(oxcmd::kActionDelete, {{oxattr::kActionId, "Z"}}), 0u);
    EXPECT_EQ(run(oxcmd::kActionDelete, {{oxattr::kActionId, "Z"}}), kObjectUnknown);
    EXPECT_EQ(actionsOf("printing"), (std::vector<std::string>{"p", "Z"}));
}

// What a stored ACL grants stays: its action, and the group holding it, cannot be deleted.
TEST_F(ActionCommands, GrantedActionsCannotBeDeleted) {
    ASSERT_EQ(run(oxcmd::kActionGroupCreate, {{oxattr::kGroupName, "printing"}}), 0u);
    ASSERT_EQ(createAction("p", "printing"), 0u);
    ASSERT_EQ(createAction("q", "printing"), 0u);
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "grants"}}), 0u);
    // "Printing" in the segment resolves to the group "printing". detail() shows the refusal text
    // if the write fails.
    ASSERT_EQ(grant("Tr[Printing]p"), 0u) << detail();

    auto removeAction = [&](const char* letter, const char* group) {
        return run(oxcmd::kActionDeleteGroup, {{oxattr::kActionId, letter}, {oxattr::kGroupName, group}});
    };
    // p and r are granted by the ACL, so both are refused. q is not granted and goes.
    EXPECT_EQ(removeAction("p", "printing"), kActionInUse);
    EXPECT_EQ(removeAction("r", "primary"), kActionInUse);
    EXPECT_EQ(removeAction("q", "printing"), 0u);
    // A group cannot be deleted while any of its actions is granted.
    EXPECT_EQ(run(oxcmd::kActionGroupDelete, {{oxattr::kGroupName, "printing"}}), kActionInUse);
    EXPECT_EQ(run(oxcmd::kActionGroupDelete, {{oxattr::kGroupName, "primary"}}), kPrimaryGroupFixed);
    // An empty name is invalid here, although listing treats it as the primary group.
    EXPECT_EQ(run(oxcmd::kActionGroupDelete, {{oxattr::kGroupName, ""}}), kNameInvalid);

    // Once no ACL grants them, the group goes with its actions.
    ASSERT_EQ(grant("r"), 0u);
    // With only r granted, nothing in printing is in use, so the group and its p are deleted.
    EXPECT_EQ(run(oxcmd::kActionGroupDelete, {{oxattr::kGroupName, "printing"}}), 0u);
    EXPECT_EQ(run(oxcmd::kActionListGroup, {{oxattr::kGroupName, "printing"}}), kObjectUnknown);
    // A permission naming the deleted group no longer parses against the store.
    EXPECT_EQ(grant("[printing]p"), kPermissionInvalid);
    EXPECT_EQ(removeAction("r", "primary"), kActionInUse);
    // Clearing every entry releases r, so the next removal succeeds.
    ASSERT_EQ(grant(""), 0u);
    EXPECT_EQ(removeAction("r", "primary"), 0u);
}

// Text before any bracket forms a primary segment, which is present even when empty. Each "[name]"
// opens a new segment, and the name may hold spaces. Repeated letters are kept. Refused: '?', an
// empty name, an unclosed or stray bracket, a nested '[', and a space among letters.
TEST(PermissionStrings, SyntaxOfSegments) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> segments;  // empty: refused
    } cases[] = {
        {"", {{"primary", ""}}},
        {"Trx", {{"primary", "Trx"}}},
        {"[print]pq", {{"primary", ""}, {"print", "pq"}}},
        {"T[print]p[Other Group]", {{"primary", "T"}, {"print", "p"}, {"Other Group", ""}}},
        {"rr", {{"primary", "rr"}}},
        {"T?", {}},
        {"T[]p", {}},
        {"T[print", {}},
        {"T]", {}},
        {"T[a[b]p", {}},
        {"r x", {}},
    };
    for (const Case& c : cases) {
        std::string why;
        auto parsed = parsePermissions(c.text, &why);
        ASSERT_EQ(parsed.has_value(), !c.segments.empty()) << c.text;
        if (!parsed) {
            EXPECT_FALSE(why.empty()) << c.text;
            continue;
        }
        std::vector<std::pair<std::string, std::string>> got;
        for (const PermissionSegment& s : *parsed) got.emplace_back(s.group, s.letters);
        EXPECT_EQ(got, c.segments) << c.text;
    }
    // One byte over kMaxPermissionBytes is refused, and a null reason pointer is accepted.
    EXPECT_FALSE(parsePermissions(std::string(kMaxPermissionBytes + 1, 'r'), nullptr));
}

using RuleCommands = oxmgrd_test::AuthzFixture;

TEST_F(RuleCommands, RuleTextsAreParsedBeforeTheyAreStored) {
    auto create = [&](const char* name, const char* text) {
        return run(oxcmd::kAuthzruleCreate, {{oxattr::kName, name}, {oxattr::kText, text}});
    };
    EXPECT_EQ(create("staff-only", "user.id == ("), kRuleTextInvalid);
    // Column 12 is the '(' in "user.id == (", counting from 1.
    EXPECT_EQ(detail(), "line 1, column 12: expected an input, a string or an integer after the comparison but found '('");
    EXPECT_EQ(run(oxcmd::kAuthzruleShow, {{oxattr::kName, "staff-only"}}), kRuleUnknown);

    ASSERT_EQ(create("staff-only", "\"staff\" in user.groups"), 0u);
    // Rule names are unique and looked up regardless of case. The stored name keeps the case it
    // was created with.
    EXPECT_EQ(create("STAFF-ONLY", "true"), kObjectExists);
    EXPECT_EQ(create("", "true"), kNameInvalid);
    ASSERT_EQ(run(oxcmd::kAuthzruleShow, {{oxattr::kName, "Staff-Only"}}), 0u);
    EXPECT_EQ(texts(oxattr::kName, "Staff-Only"), std::vector<std::string>{"staff-only"});
    EXPECT_EQ(texts(oxattr::kText, "Staff-Only"), std::vector<std::string>{"\"staff\" in user.groups"});
    // Description and reason default to empty strings.
    EXPECT_EQ(texts(oxattr::kDescription, "Staff-Only"), std::vector<std::string>{""});
    EXPECT_EQ(texts(oxattr::kReason, "Staff-Only"), std::vector<std::string>{""});

    auto modify = [&](std::uint32_t code, const char* attribute, const char* value) {
        return run(code, {{oxattr::kName, "staff-only"}, {attribute, value}});
    };
    EXPECT_EQ(modify(oxcmd::kAuthzruleModRuletext, oxattr::kText, "user.id == \"a\"\nor"), kRuleTextInvalid);
    // rfind from position 0 checks only that detail() starts with this prefix.
    EXPECT_EQ(detail().rfind("line 2, column 3: ", 0), 0u) << detail();
    EXPECT_EQ(modify(oxcmd::kAuthzruleModRuletext, oxattr::kText, "exists user.id"), 0u);
    EXPECT_EQ(modify(oxcmd::kAuthzruleModDesc, oxattr::kDescription, "Staff only"), 0u);
    EXPECT_EQ(modify(oxcmd::kAuthzruleModFailreason, oxattr::kReason, "not staff"), 0u);
    // A control character in the reason is refused.
    EXPECT_EQ(modify(oxcmd::kAuthzruleModFailreason, oxattr::kReason, "bad\x01text"), kInvalidArgument);
    ASSERT_EQ(run(oxcmd::kAuthzruleShow, {{oxattr::kName, "staff-only"}}), 0u);
    EXPECT_EQ(texts(oxattr::kText, "staff-only"), std::vector<std::string>{"exists user.id"});
    EXPECT_EQ(texts(oxattr::kDescription, "staff-only"), std::vector<std::string>{"Staff only"});
    EXPECT_EQ(texts(oxattr::kReason, "staff-only"), std::vector<std::string>{"not staff"});

    ASSERT_EQ(create("anyone", "true"), 0u);
    ASSERT_EQ(run(oxcmd::kAuthzruleList), 0u);
    // Not creation order: "anyone" was created second but comes first.
    EXPECT_EQ(texts(oxattr::kName), (std::vector<std::string>{"anyone", "staff-only"}));
    EXPECT_EQ(run(oxcmd::kAuthzruleDelete, {{oxattr::kName, "anyone"}}), 0u);
    // Deleting a rule that is already gone gives kRuleUnknown.
    EXPECT_EQ(run(oxcmd::kAuthzruleDelete, {{oxattr::kName, "anyone"}}), kRuleUnknown);
}

}  // namespace

/*
 * Tests the group calls of the C API against a StubServer that records each command and answers as
 * scripted, in the same table-driven way as the domain tests. Beyond the code and payload each
 * call sends and the arguments refused before sending, it checks the trace lines written for a
 * zero member count and for an empty list. It also checks that a single-member add treats the
 * already-a-member refusal as success while the bulk add does not, and that get and getmembers
 * produce a handle or an array from an ok reply.
 */
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// oxadmin_group_addmember turns this refusal into success, while oxadmin_group_addmembers passes
// it on.
constexpr std::uint32_t kAlreadyMember = 0x14C0179Eu;

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

TEST(Groups, EachOperationSendsItsCommandAndAttributes) {
    unsigned int count = 0;
    char** array = nullptr;
    oxadmin_group group = nullptr;
    // An empty string among the users is sent as an empty entry, as the addmembers and
    // removemembers payloads show.
    const char* users[] = {"ann", ""};
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create2 without a container sends it empty",
         [](auto c, auto r) { return oxadmin_group_create2(c, "staff", "cn=staff", "Staff", nullptr, r); }, 13414,
         R"(groupid="staff" dn="cn=staff" cn="Staff" groupcontainer="")"},
        {"import2", [](auto c, auto r) { return oxadmin_group_import2(c, "staff", "cn=staff", "ou=g", r); }, 13415,
         R"(groupid="staff" dn="cn=staff" groupcontainer="ou=g")"},
        {"setdescription", [](auto c, auto r) { return oxadmin_group_setdescription(c, "staff", "all", r); }, 13416,
         R"(groupid="staff" description="all")"},
        {"removemembers keeps empty entries",
         [&](auto c, auto r) { return oxadmin_group_removemembers(c, "staff", 2, users, r); }, 13418,
         R"(groupid="staff" userid=["ann",""])"},
        {"removemember", [](auto c, auto r) { return oxadmin_group_removemember(c, "staff", "ann", r); }, 13418,
         R"(groupid="staff" userid="ann")"},
        {"delete2", [](auto c, auto r) { return oxadmin_group_delete2(c, "staff", 0, r); }, 13419,
         R"(groupid="staff" registry=false)"},
        {"get", [&](auto c, auto r) { return oxadmin_group_get(c, "staff", &group, r); }, 13420,
         R"(groupid="staff")"},
        {"getbydn", [&](auto c, auto r) { return oxadmin_group_getbydn(c, "cn=staff", &group, r); }, 13421,
         R"(dn="cn=staff")"},
        {"list", [&](auto c, auto r) { return oxadmin_group_list(c, "s*", 5, &count, &array, r); }, 13422,
         R"(pattern="s*" maxreturn=5)"},
        {"listbydn", [&](auto c, auto r) { return oxadmin_group_listbydn(c, "cn=*", 9, &count, &array, r); }, 13423,
         R"(pattern="cn=*" maxreturn=9)"},
        {"getmembers", [&](auto c, auto r) { return oxadmin_group_getmembers(c, "staff", &count, &array, r); }, 13424,
         R"(groupid="staff")"},
        {"addmembers keeps empty entries",
         [&](auto c, auto r) { return oxadmin_group_addmembers(c, "staff", 2, users, r); }, 13428,
         R"(groupid="staff" userid=["ann",""])"},
        {"addmember", [](auto c, auto r) { return oxadmin_group_addmember(c, "staff", "ann", r); }, 13428,
         R"(groupid="staff" userid="ann")"},
    };
    // A server per case keeps count(), lastCode() and lastPayload() about this one call; the
    // payloads also show create2's null container sent as an empty groupcontainer and delete2's 0
    // sent as registry=false.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Cleared after freeing so that the next case, which may leave them untouched, does not
        // free them a second time.
        oxadmin_free(group);
        group = nullptr;
        freeArray(count, array);
        array = nullptr;
    }
}

TEST(Groups, InvalidArgumentsFailWithoutSending) {
    StubServer server("UTF8");
    oxadmin_group group = nullptr;
    unsigned int count = 0;
    char** array = nullptr;
    // hole has a null second entry inside its count of 2, and one is paired with a count of 0 in
    // the addmembers case; both are refused.
    const char* hole[] = {"ann", nullptr};
    const char* one[] = {"ann"};
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create2 without a cn", [](auto c, auto r) { return oxadmin_group_create2(c, "g", "dn", nullptr, "", r); }},
        {"import2 without a dn", [](auto c, auto r) { return oxadmin_group_import2(c, "g", nullptr, nullptr, r); }},
        {"setdescription without one",
         [](auto c, auto r) { return oxadmin_group_setdescription(c, "g", nullptr, r); }},
        {"addmembers with no users", [&](auto c, auto r) { return oxadmin_group_addmembers(c, "g", 0, one, r); }},
        {"addmembers with a NULL entry", [&](auto c, auto r) { return oxadmin_group_addmembers(c, "g", 2, hole, r); }},
        {"addmembers without an array", [](auto c, auto r) { return oxadmin_group_addmembers(c, "g", 1, nullptr, r); }},
        {"removemembers with a NULL entry",
         [&](auto c, auto r) { return oxadmin_group_removemembers(c, "g", 2, hole, r); }},
        {"addmember without a user", [](auto c, auto r) { return oxadmin_group_addmember(c, "g", nullptr, r); }},
        {"removemember without a user", [](auto c, auto r) { return oxadmin_group_removemember(c, "g", nullptr, r); }},
        {"delete2 with registry 2", [](auto c, auto r) { return oxadmin_group_delete2(c, "g", 2, r); }},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_group_get(c, "g", nullptr, r); }},
        {"getbydn without a dn", [&](auto c, auto r) { return oxadmin_group_getbydn(c, nullptr, &group, r); }},
        {"list without a pattern",
         [&](auto c, auto r) { return oxadmin_group_list(c, nullptr, 0, &count, &array, r); }},
        {"getmembers without a count",
         [&](auto c, auto r) { return oxadmin_group_getmembers(c, "g", nullptr, &array, r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        // With a context the refusal's codeset is UTF8; with the null context in the next call it
        // is local.
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
    }
    // No refused case reached the server.
    EXPECT_EQ(server.count(), 0u);
}

// A zero count is refused with its reason on the API exit line, and the users are not dumped
// because the count check fails first.
TEST(Groups, AddMembersWithNoUsersTracesItsReason) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    const char* one[] = {"ann"};
    EXPECT_EQ(oxadmin_group_addmembers(server.ctx, "staff", 0, one, rsp.out()), OXADMIN_FALSE);
    const std::string t = trace.text();
    EXPECT_NE(t.find("API EXIT: oxadmin_group_addmembers() returned OXADMIN_FALSE, count is <= 0"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("ENTRY SPOT 2"), std::string::npos) << "users are dumped only once checked";
}

// The "count is <= 0" line is written on sub-component 5 and depends on that sub-component's
// level alone, not on the groups' own sub-component 2.
TEST(Groups, CountReasonLineFollowsSubComponentFive) {
    const char* one[] = {"ann"};
    // Each row sets sub-component 2 (groups) and sub-component 5 to the given levels and says
    // whether the reason line must appear: 4 and 0 gives none, while 0 and 4 or 4 and 4 gives it.
    struct Case {
        int groupsLevel, protObjLevel;
        bool written;
    } cases[] = {{4, 0, false}, {0, 4, true}, {4, 4, true}};
    for (const auto& c : cases) {
        // addmembers and removemembers share this check, so both run under each row.
        for (auto op : {oxadmin_group_addmembers, oxadmin_group_removemembers}) {
            TraceCapture trace(0);
            rv_svc_set_level(bca_svc_handle, 2, c.groupsLevel);
            rv_svc_set_level(bca_svc_handle, 5, c.protObjLevel);
            StubServer server;
            Response rsp;
            EXPECT_EQ(op(server.ctx, "staff", 0, one, rsp.out()), OXADMIN_FALSE);
            // Whether or not the line is traced, the call fails with the invalid-argument status.
            EXPECT_EQ(rsp.code(), kInvalid);
            EXPECT_EQ(trace.text().find("OXADMIN_FALSE, count is <= 0\n") != std::string::npos, c.written)
                << "groups " << c.groupsLevel << ", sub-component 5 " << c.protObjLevel << ": " << trace.text();
        }
    }
}

// An empty string list dumps as nothing after "= " on the entry and exit lines.
TEST(Groups, EmptyListsDumpAsNothing) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    server.replyOk();
    // count starts at 7 so the test shows that getmembers sets it to 0.
    unsigned int count = 7;
    char** members = nullptr;
    EXPECT_EQ(oxadmin_group_getmembers(server.ctx, "staff", &count, &members, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    // This test requires nothing of the array, so it is freed only if one came back.
    if (members) oxadmin_free(members);
    const std::string t = trace.text();
    // Checked two ways: the exact exit line, and the absence of a NULL spelling anywhere in the
    // trace.
    EXPECT_NE(t.find("API EXIT: oxadmin_group_getmembers() returns count = 0; userids = \n"), std::string::npos) << t;
    EXPECT_EQ(t.find("= NULL\n"), std::string::npos) << t;
}

TEST(Groups, AddingAMemberWhoAlreadyBelongsIsASuccess) {
    StubServer server;
    Response rsp;
    server.replyFailure(kAlreadyMember);
    // The single add turns kAlreadyMember into success, with an ok response carrying no messages.
    EXPECT_EQ(oxadmin_group_addmember(server.ctx, "staff", "ann", rsp.out()), OXADMIN_TRUE);
    EXPECT_TRUE(rsp.ok());
    EXPECT_EQ(rsp.count(), 0u);
    EXPECT_EQ(rsp.codeset(), "UTF8");

    const char* one[] = {"ann"};
    // The same status through the bulk add is a failure, with the code kept in the response.
    EXPECT_EQ(oxadmin_group_addmembers(server.ctx, "staff", 1, one, rsp.out()), OXADMIN_FALSE)
        << "only the single-member add treats it as success";
    EXPECT_EQ(rsp.code(), kAlreadyMember);

    // Any other refusal code takes the ordinary failure path.
    server.replyFailure(0x14C012F7u);
    EXPECT_EQ(oxadmin_group_addmember(server.ctx, "staff", "nobody", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x14C012F7u) << "any other failure is passed on";
    // A null response pointer fails the call, even for a single add.
    EXPECT_EQ(oxadmin_group_addmember(server.ctx, "staff", "ann", nullptr), OXADMIN_FALSE);
}

TEST(Groups, GetMakesAHandleOnlyFromAnOkReply) {
    StubServer server;
    RVObject record;
    // The record carries the four attributes the getters read back: groupid, description, dn and
    // cn.
    record.addStringValue("groupid", "staff");
    record.addStringValue("description", "everyone");
    record.addStringValue("dn", "cn=staff,o=acme");
    record.addStringValue("cn", "Staff");
    server.replyOk(record);
    oxadmin_group group = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_group_get(server.ctx, "staff", &group, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(oxadmin_group_getid(group), "staff");
    EXPECT_STREQ(oxadmin_group_getdescription(group), "everyone");
    EXPECT_STREQ(oxadmin_group_getdn(group), "cn=staff,o=acme");
    EXPECT_STREQ(oxadmin_group_getcn(group), "Staff");
    // The handle is tagged OX_CLASS_GROUP as its memory class.
    EXPECT_EQ(soxadmin_memory::classOf(group), static_cast<std::uint32_t>(OX_CLASS_GROUP));
    oxadmin_free(group);

    server.replyFailure(0x14C01259u);
    // A non-null sentinel shows that a refused getbydn writes nullptr instead of leaving the
    // caller's value.
    group = reinterpret_cast<oxadmin_group>(0x1);
    EXPECT_EQ(oxadmin_group_getbydn(server.ctx, "cn=none", &group, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(rsp.code(), 0x14C01259u);

    // Each getter returns nullptr for a null handle.
    EXPECT_EQ(oxadmin_group_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_group_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_group_getdn(nullptr), nullptr);
    EXPECT_EQ(oxadmin_group_getcn(nullptr), nullptr);
}

TEST(Groups, MembersOfAnEmptyGroupAreCountZeroAndNoArray) {
    StubServer server;
    Response rsp;
    unsigned int count = 9;
    char** ids = reinterpret_cast<char**>(0x1);
    // No reply is scripted, so the server's default ok reply with no userid values gives count 0
    // and a null array, overwriting both sentinels, 9 and 0x1.
    ASSERT_EQ(oxadmin_group_getmembers(server.ctx, "empty", &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);

    // Two userid values come back in the order the reply lists them.
    RVObject members;
    members.addStringValue("userid", "ann");
    members.addStringValue("userid", "bob");
    server.replyOk(members);
    ASSERT_EQ(oxadmin_group_getmembers(server.ctx, "staff", &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"ann", "bob"}));
    freeArray(count, ids);
}

}  // namespace

/*
 * Drives the action and action-group API against a StubServer. For each call it checks the command
 * code and attribute text sent, which argument checks refuse a call before anything is sent, how a
 * list reply becomes one handle per action, and how a context in the local code set converts text
 * both ways. Each test builds its own server and Response. The server records every request, and
 * replyOk or replyFailure sets what later calls get back. Only the last test captures tracing.
 */
#include "adminapi/authz/action_handle.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <functional>
#include <string>

namespace {

// Every refused argument is expected to leave this status in the caller's response.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// Every list call, with or without a group, is expected to send this one code; only the groupname
// in the payload tells them apart.
constexpr std::uint32_t kListGroup = 13012;

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// A group record: the action names unscoped, each action's attributes under its name.
RVObject groupRecord(std::initializer_list<std::array<const char*, 3>> actions) {
    // For the row {"r","read","0"} this appends "r" to the single actionid list and stores "read"
    // and "0" under scope "r". A reader therefore has to find each action's attributes through its
    // id rather than by position.
    RVObject r;
    for (const auto& a : actions) {
        r.addStringValue("actionid", a[0]);
        r.addStringValue("description", a[1], a[0]);
        r.addStringValue("actiontype", a[2], a[0]);
    }
    return r;
}

// Frees every handle and then the array itself; the null check lets it run on an array a list call
// never filled.
void releaseActions(unsigned int count, oxadmin_action* actions) {
    for (unsigned int i = 0; actions && i < count; ++i) oxadmin_free(actions[i]);
    oxadmin_free(actions);
}

// Each case runs on a fresh server, so count() and lastPayload() describe that one call only. An
// empty or null group falls back to the plain create or delete code with no groupname. A list call
// without a group keeps its code and asks for groupname "primary".
TEST(Actions, EachOperationSendsItsCommandAndAttributes) {
    // Outputs captured by reference in the list cases; this test only checks what is sent, never
    // what they receive.
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_action* actions = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create", [](auto c, auto r) { return oxadmin_action_create(c, "x", "execute", "0", r); }, 13007,
         R"(actionid="x" description="execute" actiontype="0")"},
        {"create_in_group", [](auto c, auto r) { return oxadmin_action_create_in_group(c, "x", "d", "1", "web", r); },
         13013, R"(actionid="x" description="d" actiontype="1" groupname="web")"},
        {"create_in_group with an empty group is the plain create",
         [](auto c, auto r) { return oxadmin_action_create_in_group(c, "x", "d", "1", "", r); }, 13007,
         R"(actionid="x" description="d" actiontype="1")"},
        {"create_in_group with no group is the plain create",
         [](auto c, auto r) { return oxadmin_action_create_in_group(c, "x", "d", "1", nullptr, r); }, 13007,
         R"(actionid="x" description="d" actiontype="1")"},
        {"delete", [](auto c, auto r) { return oxadmin_action_delete(c, "x", r); }, 13008, R"(actionid="x")"},
        {"delete_from_group", [](auto c, auto r) { return oxadmin_action_delete_from_group(c, "x", "web", r); },
         13014, R"(actionid="x" groupname="web")"},
        {"delete_from_group with an empty group is the plain delete",
         [](auto c, auto r) { return oxadmin_action_delete_from_group(c, "x", "", r); }, 13008, R"(actionid="x")"},
        {"list asks for the primary group",
         [&](auto c, auto r) { return oxadmin_action_list(c, &count, &actions, r); }, kListGroup,
         R"(groupname="primary")"},
        {"list_in_group", [&](auto c, auto r) { return oxadmin_action_list_in_group(c, "web", &count, &actions, r); },
         kListGroup, R"(groupname="web")"},
        {"list_in_group with an empty group lists the primary group",
         [&](auto c, auto r) { return oxadmin_action_list_in_group(c, "", &count, &actions, r); }, kListGroup,
         R"(groupname="primary")"},
        {"list_in_group with no group lists the primary group",
         [&](auto c, auto r) { return oxadmin_action_list_in_group(c, nullptr, &count, &actions, r); }, kListGroup,
         R"(groupname="primary")"},
        {"group_create", [](auto c, auto r) { return oxadmin_action_group_create(c, "web", r); }, 13010,
         R"(groupname="web")"},
        {"group_delete", [](auto c, auto r) { return oxadmin_action_group_delete(c, "web", r); }, 13011,
         R"(groupname="web")"},
        {"group_list", [&](auto c, auto r) { return oxadmin_action_group_list(c, &count, &names, r); }, 13009, ""},
    };
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        // ASSERT stops at the first case that sends nothing or more than one request, because
        // lastCode would then describe the wrong call.
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        // The payload is compared as one text, so the attributes must go out in this order,
        // groupname last.
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
    }
}

// One server is shared by every case. The final count() check shows that no refused call, in any
// of its three forms, reached it.
TEST(Actions, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_action* actions = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create without a type", [](auto c, auto r) { return oxadmin_action_create(c, "x", "d", nullptr, r); }},
        {"create without a description", [](auto c, auto r) { return oxadmin_action_create(c, "x", nullptr, "0", r); }},
        {"create_in_group without a name",
         [](auto c, auto r) { return oxadmin_action_create_in_group(c, nullptr, "d", "0", "web", r); }},
        {"delete without a name", [](auto c, auto r) { return oxadmin_action_delete(c, nullptr, r); }},
        {"delete_from_group without a name",
         [](auto c, auto r) { return oxadmin_action_delete_from_group(c, nullptr, "web", r); }},
        {"list without a count", [&](auto c, auto r) { return oxadmin_action_list(c, nullptr, &actions, r); }},
        {"list_in_group without an array",
         [&](auto c, auto r) { return oxadmin_action_list_in_group(c, "web", &count, nullptr, r); }},
        {"group_create without a name", [](auto c, auto r) { return oxadmin_action_group_create(c, nullptr, r); }},
        {"group_delete without a name", [](auto c, auto r) { return oxadmin_action_group_delete(c, nullptr, r); }},
        {"group_list without a count",
         [&](auto c, auto r) { return oxadmin_action_group_list(c, nullptr, &names, r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        // The refusal status lands in the response the caller passed.
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        // With a context, the response takes that context's code set.
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        // Without a context the call still fails, and the response falls back to the local code
        // set.
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        // A null response pointer still ends in failure; there is just nowhere to put the status.
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    EXPECT_EQ(server.count(), 0u);
}

// The three actions come back as three handles in reply order, each tagged with the action class.
// Each handle holds the whole reply, so each getter must select its own action's values by id.
TEST(Actions, ListMakesOneHandlePerActionWithItsOwnAttributes) {
    StubServer server;
    server.replyOk(groupRecord({{"r", "read", "0"}, {"w", "write", "1"}, {"x", "execute", "2"}}));
    unsigned int count = 0;
    oxadmin_action* actions = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_action_list(server.ctx, &count, &actions, rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(count, 3u);
    const char* want[][3] = {{"r", "read", "0"}, {"w", "write", "1"}, {"x", "execute", "2"}};
    for (unsigned int i = 0; i < count; ++i) {
        // Each element must carry the action class tag.
        EXPECT_EQ(soxadmin_memory::classOf(actions[i]), static_cast<std::uint32_t>(OX_CLASS_ACTION));
        EXPECT_STREQ(oxadmin_action_getid(actions[i]), want[i][0]);
        EXPECT_STREQ(oxadmin_action_getdescription(actions[i]), want[i][1]);
        EXPECT_STREQ(oxadmin_action_gettype(actions[i]), want[i][2]);
        // Handle 1 still yields "w" although value 0 of actionid is "r", which shows the getters
        // do not simply read the first value.
        EXPECT_EQ(actions[i]->object.length("actionid"), 3u) << "each handle holds the whole group";
    }
    releaseActions(count, actions);

    // The getters answer null for a null handle instead of failing.
    EXPECT_EQ(oxadmin_action_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_action_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_action_gettype(nullptr), nullptr);
}

// With no reply set, the server answers with an empty success. The call must still succeed, with
// zero actions and a null array.
TEST(Actions, AnEmptyOrFailedListIsCountZeroAndNoArray) {
    StubServer server;
    // Both outputs start non-empty, so the checks show the call itself clears them, on success and
    // on failure alike.
    unsigned int count = 9;
    oxadmin_action* actions = reinterpret_cast<oxadmin_action*>(0x1);
    Response rsp;
    ASSERT_EQ(oxadmin_action_list_in_group(server.ctx, "empty", &count, &actions, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(actions, nullptr);
    EXPECT_TRUE(rsp.ok());

    // On a refused reply the call fails, both outputs are still cleared, and the server's status
    // is passed into the response unchanged.
    server.replyFailure(0x14C01264u);
    count = 9;
    actions = reinterpret_cast<oxadmin_action*>(0x1);
    EXPECT_EQ(oxadmin_action_list_in_group(server.ctx, "none", &count, &actions, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(actions, nullptr);
    EXPECT_EQ(rsp.code(), 0x14C01264u);
}

TEST(Actions, GroupListReturnsTheNames) {
    StubServer server;
    RVObject groups;
    groups.addStringValue("groupname", "primary");
    groups.addStringValue("groupname", "web");
    server.replyOk(groups);
    unsigned int count = 0;
    char** names = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_action_group_list(server.ctx, &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, names), (std::vector<std::string>{"primary", "web"}));
    freeArray(count, names);
}

// A context in the local code set converts text between the process locale and UTF-8. The
// exception is actionid, which is sent as given and returned as stored. The test needs the
// ISO-8859-1 German locale and puts the previous LC_CTYPE back at the end.
TEST(Actions, LocalCodeSetConvertsAllButTheActionName) {
    // setlocale's result points at storage that the next setlocale call may overwrite, so it is
    // copied into a string before the locale changes.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    {
        // The block ends the server's and the handles' lifetimes before the locale is put back.
        StubServer server("local");
        Response rsp;
        // Every argument here, the group name included, is in the locale's single-byte encoding.
        ASSERT_EQ(oxadmin_action_create_in_group(server.ctx, "\xFC", "l\xF6schen", "t\xFCp", "gr\xFCn", rsp.out()),
                  OXADMIN_TRUE);
        EXPECT_EQ(server.lastPayload(),
                  "actionid=\"\xFC\" description=\"l\xC3\xB6schen\" actiontype=\"t\xC3\xBCp\" "
                  "groupname=\"gr\xC3\xBCn\"")
            << "the action name goes as given";

        // The stored reply is UTF-8 throughout.
        server.replyOk(groupRecord({{"\xC3\xBC", "l\xC3\xB6schen", "t\xC3\xBCp"}}));
        unsigned int count = 0;
        oxadmin_action* actions = nullptr;
        ASSERT_EQ(oxadmin_action_list_in_group(server.ctx, "gr\xFCn", &count, &actions, rsp.out()), OXADMIN_TRUE);
        // The group name of a list call is converted to UTF-8 as well.
        EXPECT_EQ(server.lastPayload(), "groupname=\"gr\xC3\xBCn\"");
        ASSERT_EQ(count, 1u);
        EXPECT_STREQ(oxadmin_action_getid(actions[0]), "\xC3\xBC") << "the name stays UTF-8";
        // Description and type come back converted into the locale's encoding, the reverse of what
        // create did with them.
        EXPECT_STREQ(oxadmin_action_getdescription(actions[0]), "l\xF6schen");
        EXPECT_STREQ(oxadmin_action_gettype(actions[0]), "t\xFCp");
        releaseActions(count, actions);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Entry points that hand straight to an internal routine trace an entry line with their arguments,
// and the internal routine traces its own entry and exit. The create trace shows groupname NULL,
// so a plain create goes through the same internal routine as a create in a group.
TEST(Actions, ThinEntriesTraceThenCallTheInternalOperation) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    oxadmin_action_create(server.ctx, "x", "d", "0", rsp.out());
    oxadmin_action_delete(server.ctx, "x", rsp.out());
    unsigned int count = 0;
    oxadmin_action* actions = nullptr;
    // Given a null response, this call fails and is expected to trace that reason on exit.
    oxadmin_action_list_in_group(server.ctx, "web", &count, &actions, nullptr);
    const std::string t = trace.text();
    // Each fragment is searched for anywhere in the captured text, so the order between fragments
    // is not checked; a miss prints the whole trace.
    for (const char* line : {
             "; actionid = x; description = d; type = 0, ",
             "API ENTRY: oxadmin_action_create_internal() -- ctx = ",
             "; actionid = x; description = d; type = 0; groupname = NULL\n",
             "API EXIT: oxadmin_action_create_internal()\n",
             "; actionid = x, and calls/returns oxadmin_action_delete_internal()\n",
             "API EXIT: oxadmin_action_delete_internal()\n",
             "API ENTRY/EXIT: oxadmin_action_list_in_group() -- ctx = ",
             "API EXIT: oxadmin_action_list_internal() returned OXADMIN_FALSE, rsp is NULL\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

}  // namespace

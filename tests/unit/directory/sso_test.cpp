/*
 * Tests the single sign-on calls for web resources, resource groups and per-user credentials. It
 * checks each call's command code and payload, its argument checks, the handles built from replies
 * and their accessors, code set conversion of group names, and that passwords stay out of the
 * trace. Credential types are passed as OXADMIN_SSOCRED_SSOWEB or OXADMIN_SSOCRED_SSOGROUP and
 * travel as the resourcetype texts "Web Resource" and "Resource Group". Handles from get and list
 * calls carry a memory class tag checked with soxadmin_memory::classOf and are released with
 * oxadmin_free; string arrays are released with freeArray.
 */
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

// Status from the argument checks, whether or not a context is given.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
constexpr std::uint32_t kRefused = 0x14C0A003u;  // any refusal by the server

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;
using Names = std::vector<std::string>;

// Builds a credential get reply with one value each: resource, type text, owning user, back-end
// user and password.
RVObject credential(const char* resource, const char* type, const char* user, const char* ssouser,
                    const char* ssopassword) {
    RVObject r;
    r.addStringValue("resourceid", resource);
    r.addStringValue("resourcetype", type);
    r.addStringValue("userid", user);
    r.addStringValue("resourceuserid", ssouser);
    r.addStringValue("resourcepassword", ssopassword);
    return r;
}

TEST(Sso, EachOperationSendsItsCommandAndAttributes) {
    // Out-arguments for the list and get rows, freed and reset after every row.
    unsigned int count = 0;
    char** ids = nullptr;
    oxadmin_ssoweb web = nullptr;
    oxadmin_ssogroup group = nullptr;
    oxadmin_ssocred cred = nullptr;
    oxadmin_ssocred* creds = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        // The payload text in sending order, which differs by command. ssocred_create sends userid
        // last, ssocred_set right after resourcetype, and ssocred_get between resourceid and
        // resourcetype. ssoweb_create adds resourcetype itself. ssocred_set replaces an empty
        // back-end user with the fixed text shown but sends an empty password as is.
        const char* payload;
    } cases[] = {
        {"ssoweb_create sends the web resource type",
         [](auto c, auto r) { return oxadmin_ssoweb_create(c, "web1", "mail", r); }, 13500,
         R"(resourceid="web1" description="mail" resourcetype="Web Resource")"},
        {"ssoweb_delete", [](auto c, auto r) { return oxadmin_ssoweb_delete(c, "web1", r); }, 13501,
         R"(resourceid="web1")"},
        {"ssoweb_list", [&](auto c, auto r) { return oxadmin_ssoweb_list(c, &count, &ids, r); }, 13502, ""},
        {"ssoweb_get", [&](auto c, auto r) { return oxadmin_ssoweb_get(c, "web1", &web, r); }, 13503,
         R"(resourceid="web1")"},
        {"ssocred_create for a web resource",
         [](auto c, auto r) { return oxadmin_ssocred_create(c, "web1", OXADMIN_SSOCRED_SSOWEB, "ann", "a1", "p1", r); },
         13504,
         R"(resourceid="web1" resourceuserid="a1" resourcepassword="p1" resourcetype="Web Resource" userid="ann")"},
        {"ssocred_create for a resource group",
         [](auto c, auto r) { return oxadmin_ssocred_create(c, "g1", OXADMIN_SSOCRED_SSOGROUP, "ann", "a1", "p1", r); },
         13504,
         R"(resourceid="g1" resourceuserid="a1" resourcepassword="p1" resourcetype="Resource Group" userid="ann")"},
        {"ssocred_delete",
         [](auto c, auto r) { return oxadmin_ssocred_delete(c, "g1", OXADMIN_SSOCRED_SSOGROUP, "ann", r); }, 13505,
         R"(resourceid="g1" resourcetype="Resource Group" userid="ann")"},
        {"ssocred_set",
         [](auto c, auto r) { return oxadmin_ssocred_set(c, "web1", OXADMIN_SSOCRED_SSOWEB, "ann", "a2", "p2", r); },
         13506,
         R"(resourceid="web1" resourcetype="Web Resource" userid="ann" resourceuserid="a2" resourcepassword="p2")"},
        {"ssocred_set with an empty back-end user and password",
         [](auto c, auto r) { return oxadmin_ssocred_set(c, "web1", OXADMIN_SSOCRED_SSOWEB, "ann", "", "", r); },
         13506,
         R"(resourceid="web1" resourcetype="Web Resource" userid="ann" resourceuserid="-signon@%null" )"
         R"(resourcepassword="")"},
        {"ssocred_list", [&](auto c, auto r) { return oxadmin_ssocred_list(c, "ann", &count, &creds, r); }, 13507,
         R"(userid="ann")"},
        {"ssocred_get",
         [&](auto c, auto r) { return oxadmin_ssocred_get(c, "g1", OXADMIN_SSOCRED_SSOGROUP, "ann", &cred, r); },
         13508, R"(resourceid="g1" userid="ann" resourcetype="Resource Group")"},
        {"ssogroup_create", [](auto c, auto r) { return oxadmin_ssogroup_create(c, "g1", "portal", r); }, 13509,
         R"(resourcegroupid="g1" description="portal")"},
        {"ssogroup_delete", [](auto c, auto r) { return oxadmin_ssogroup_delete(c, "g1", r); }, 13510,
         R"(resourcegroupid="g1")"},
        {"ssogroup_addres", [](auto c, auto r) { return oxadmin_ssogroup_addres(c, "g1", "web1", r); }, 13511,
         R"(resourcegroupid="g1" resourceid="web1")"},
        {"ssogroup_removeres", [](auto c, auto r) { return oxadmin_ssogroup_removeres(c, "g1", "web1", r); }, 13512,
         R"(resourcegroupid="g1" resourceid="web1")"},
        {"ssogroup_list", [&](auto c, auto r) { return oxadmin_ssogroup_list(c, &count, &ids, r); }, 13513, ""},
        {"ssogroup_get", [&](auto c, auto r) { return oxadmin_ssogroup_get(c, "g1", &group, r); }, 13514,
         R"(resourcegroupid="g1")"},
    };
    // A fresh server per row; with no reply queued, every call returns TRUE.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        // The row stops unless there was exactly one send, since lastCode would otherwise describe
        // another send or none.
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Every out-handle and array is freed after each row, even ones the row left null or
        // empty, and then reset so the next row starts from null.
        oxadmin_free(web);
        oxadmin_free(group);
        oxadmin_free(cred);
        web = nullptr;
        group = nullptr;
        cred = nullptr;
        freeArray(count, ids);
        ids = nullptr;
        count = 0;
    }
}

// Each row must fail three ways. With the context and with a null context it must give the
// invalid-argument status; with a null response only the return value can show the failure. The
// credential types 2 and 7 are rejected.
TEST(Sso, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    unsigned int count = 0;
    char** ids = nullptr;
    oxadmin_ssoweb web = nullptr;
    oxadmin_ssocred cred = nullptr;
    oxadmin_ssocred* creds = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"ssoweb_create without a description",
         [](auto c, auto r) { return oxadmin_ssoweb_create(c, "web1", nullptr, r); }},
        {"ssoweb_delete without an id", [](auto c, auto r) { return oxadmin_ssoweb_delete(c, nullptr, r); }},
        {"ssoweb_get without an out-argument", [](auto c, auto r) { return oxadmin_ssoweb_get(c, "w", nullptr, r); }},
        {"ssoweb_get without an id", [&](auto c, auto r) { return oxadmin_ssoweb_get(c, nullptr, &web, r); }},
        {"ssoweb_list without a count", [&](auto c, auto r) { return oxadmin_ssoweb_list(c, nullptr, &ids, r); }},
        {"ssogroup_create without a description",
         [](auto c, auto r) { return oxadmin_ssogroup_create(c, "g1", nullptr, r); }},
        {"ssogroup_addres without a resource",
         [](auto c, auto r) { return oxadmin_ssogroup_addres(c, "g1", nullptr, r); }},
        {"ssogroup_removeres without a group",
         [](auto c, auto r) { return oxadmin_ssogroup_removeres(c, nullptr, "web1", r); }},
        {"ssogroup_list without an array",
         [&](auto c, auto r) { return oxadmin_ssogroup_list(c, &count, nullptr, r); }},
        {"ssocred_create without a password",
         [](auto c, auto r) { return oxadmin_ssocred_create(c, "w", 0, "ann", "a", nullptr, r); }},
        {"ssocred_create without a back-end user",
         [](auto c, auto r) { return oxadmin_ssocred_create(c, "w", 0, "ann", nullptr, "p", r); }},
        {"ssocred_create with type 2",
         [](auto c, auto r) { return oxadmin_ssocred_create(c, "w", 2, "ann", "a", "p", r); }},
        {"ssocred_set with type 2",
         [](auto c, auto r) { return oxadmin_ssocred_set(c, "w", 2, "ann", "a", "p", r); }},
        {"ssocred_set without a user",
         [](auto c, auto r) { return oxadmin_ssocred_set(c, "w", 0, nullptr, "a", "p", r); }},
        {"ssocred_delete with type 7", [](auto c, auto r) { return oxadmin_ssocred_delete(c, "w", 7, "ann", r); }},
        {"ssocred_get with type 2", [&](auto c, auto r) { return oxadmin_ssocred_get(c, "w", 2, "ann", &cred, r); }},
        {"ssocred_get without an out-argument",
         [](auto c, auto r) { return oxadmin_ssocred_get(c, "w", 0, "ann", nullptr, r); }},
        {"ssocred_list without a user",
         [&](auto c, auto r) { return oxadmin_ssocred_list(c, nullptr, &count, &creds, r); }},
        {"ssocred_list without an array",
         [&](auto c, auto r) { return oxadmin_ssocred_list(c, "ann", &count, nullptr, r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        Response noContext;
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what << ": without a response";
    }
    // No row reached the server in any of its three tries.
    EXPECT_EQ(server.count(), 0u);
}

TEST(Sso, AnUnknownCredentialTypeIsTracedByEachOperation) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    oxadmin_ssocred cred = nullptr;
    // Type 2 goes through each credential call, and each call must write its own exit line with
    // the reason invalid ssotype.
    oxadmin_ssocred_create(server.ctx, "w", 2, "ann", "a", "p", rsp.out());
    oxadmin_ssocred_set(server.ctx, "w", 2, "ann", "a", "p", rsp.out());
    oxadmin_ssocred_delete(server.ctx, "w", 2, "ann", rsp.out());
    oxadmin_ssocred_get(server.ctx, "w", 2, "ann", &cred, rsp.out());
    const std::string t = trace.text();
    for (const char* name : {"create", "set", "delete", "get"}) {
        const std::string line =
            std::string("bca.10:4 API EXIT: oxadmin_ssocred_") + name + "() returned OXADMIN_FALSE, invalid ssotype\n";
        EXPECT_NE(t.find(line), std::string::npos) << line << t;
    }
}

TEST(Sso, WebResourceAndGroupHandlesHoldTheirRecords) {
    StubServer server;
    Response rsp;
    // The web resource record the get call will read.
    RVObject web;
    web.addStringValue("resourceid", "web1");
    web.addStringValue("description", "mail");
    server.replyOk(web);
    oxadmin_ssoweb ssoweb = nullptr;
    ASSERT_EQ(oxadmin_ssoweb_get(server.ctx, "web1", &ssoweb, rsp.out()), OXADMIN_TRUE);
    EXPECT_STREQ(oxadmin_ssoweb_getid(ssoweb), "web1");
    EXPECT_STREQ(oxadmin_ssoweb_getdescription(ssoweb), "mail");
    // The class tag marks the handle as a web resource, apart from groups and credentials.
    EXPECT_EQ(soxadmin_memory::classOf(ssoweb), static_cast<std::uint32_t>(OX_CLASS_SSOWEB));
    oxadmin_free(ssoweb);

    // Group members are repeated resourceid values.
    RVObject group;
    group.addStringValue("resourcegroupid", "g1");
    group.addStringValue("description", "portal");
    group.addStringValue("resourceid", "web1");
    group.addStringValue("resourceid", "web2");
    server.replyOk(group);
    oxadmin_ssogroup ssogroup = nullptr;
    ASSERT_EQ(oxadmin_ssogroup_get(server.ctx, "g1", &ssogroup, rsp.out()), OXADMIN_TRUE);
    EXPECT_STREQ(oxadmin_ssogroup_getid(ssogroup), "g1");
    EXPECT_STREQ(oxadmin_ssogroup_getdescription(ssogroup), "portal");
    EXPECT_EQ(soxadmin_memory::classOf(ssogroup), static_cast<std::uint32_t>(OX_CLASS_SSOGROUP));
    unsigned int count = 0;
    char** members = nullptr;
    // Members come back as their own array, freed with freeArray apart from the handle.
    ASSERT_EQ(oxadmin_ssogroup_getresources(ssogroup, &count, &members), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, members), (Names{"web1", "web2"}));
    freeArray(count, members);
    // A NULL out-argument touches nothing.
    members = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(oxadmin_ssogroup_getresources(ssogroup, nullptr, &members), OXADMIN_FALSE);
    EXPECT_EQ(members, reinterpret_cast<char**>(0x1));
    // A null array pointer makes the call fail as well.
    EXPECT_EQ(oxadmin_ssogroup_getresources(ssogroup, &count, nullptr), OXADMIN_FALSE);
    oxadmin_free(ssogroup);

    // Both deleteName calls run, so that no resourceid value is left and the group has no members.
    group.deleteName("resourceid");
    group.deleteName("resourceid");
    server.replyOk(group);
    ASSERT_EQ(oxadmin_ssogroup_get(server.ctx, "g1", &ssogroup, rsp.out()), OXADMIN_TRUE);
    // Set to 7, so a 0 afterwards shows the call wrote it.
    count = 7;
    ASSERT_EQ(oxadmin_ssogroup_getresources(ssogroup, &count, &members), OXADMIN_TRUE) << "a group without members";
    EXPECT_EQ(count, 0u);
    // A group without members gives a null array rather than an empty one.
    EXPECT_EQ(members, nullptr);
    oxadmin_free(ssogroup);

    server.replyFailure(kRefused);
    // Dummy value, so the test can see a refused get reset the handle to null.
    ssoweb = reinterpret_cast<oxadmin_ssoweb>(0x1);
    EXPECT_EQ(oxadmin_ssoweb_get(server.ctx, "none", &ssoweb, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(ssoweb, nullptr);
    EXPECT_EQ(rsp.code(), kRefused);

    // Accessors given a null handle return null, and getresources returns FALSE.
    EXPECT_EQ(oxadmin_ssoweb_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssoweb_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssogroup_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssogroup_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssogroup_getresources(nullptr, &count, &members), OXADMIN_FALSE);
}

TEST(Sso, GroupMembersComeInTheCodeSetTheGroupWasReadIn) {
    // Saved so the locale can be put back at the end.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // The ISO-8859-1 locale must be installed on the machine; the failure message names the setup
    // script.
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    // Created with code set "local", so the name passed in is taken in the locale set above.
    StubServer server("local");
    RVObject group;
    // Reply strings arrive as UTF-8 bytes, as the server sends them.
    group.addStringValue("resourcegroupid", "Gr\xC3\xBCn");
    group.addStringValue("resourceid", "M\xC3\xBCller");
    server.replyOk(group);
    Response rsp;
    oxadmin_ssogroup ssogroup = nullptr;
    ASSERT_EQ(oxadmin_ssogroup_get(server.ctx, "Gr\xFCn", &ssogroup, rsp.out()), OXADMIN_TRUE);
    // The name passed in the local code set goes out converted to UTF-8.
    EXPECT_EQ(server.lastPayload(), "resourcegroupid=\"Gr\xC3\xBCn\"");
    // Both the id and the members read back from the handle are converted to the local code set
    // again.
    EXPECT_STREQ(oxadmin_ssogroup_getid(ssogroup), "Gr\xFCn");
    unsigned int count = 0;
    char** members = nullptr;
    ASSERT_EQ(oxadmin_ssogroup_getresources(ssogroup, &count, &members), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, members), (Names{"M\xFCller"}));
    freeArray(count, members);
    oxadmin_free(ssogroup);
    // Restores the locale so later tests run in the one they started with.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Sso, CredentialGetAndItsType) {
    StubServer server;
    Response rsp;
    struct Case {
        const char* type;
        unsigned int expected;
    } cases[] = {{"Web Resource", OXADMIN_SSOCRED_SSOWEB},
                 {"Resource Group", OXADMIN_SSOCRED_SSOGROUP},
                 {"Resource Group ", 0},
                 {"resource group", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        // Only the type text changes from row to row; the other fields stay fixed.
        server.replyOk(credential("g1", c.type, "ann", "ann-at-g1", "pw-g1"));
        oxadmin_ssocred cred = nullptr;
        // The type passed to the call does not decide gettype; only the reply's type text does.
        ASSERT_EQ(oxadmin_ssocred_get(server.ctx, "g1", OXADMIN_SSOCRED_SSOGROUP, "ann", &cred, rsp.out()),
                  OXADMIN_TRUE);
        EXPECT_EQ(oxadmin_ssocred_gettype(cred), c.expected) << '"' << c.type << '"';
        EXPECT_STREQ(oxadmin_ssocred_getid(cred), "g1");
        EXPECT_STREQ(oxadmin_ssocred_getuser(cred), "ann");
        EXPECT_STREQ(oxadmin_ssocred_getssouser(cred), "ann-at-g1");
        EXPECT_STREQ(oxadmin_ssocred_getssopassword(cred), "pw-g1");
        // The class tag marks a credential handle.
        EXPECT_EQ(soxadmin_memory::classOf(cred), static_cast<std::uint32_t>(OX_CLASS_SSOCRED));
        oxadmin_free(cred);
    }
    // A null handle gives 0 from gettype and null from the string accessors.
    EXPECT_EQ(oxadmin_ssocred_gettype(nullptr), 0u);
    EXPECT_EQ(oxadmin_ssocred_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssocred_getuser(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssocred_getssouser(nullptr), nullptr);
    EXPECT_EQ(oxadmin_ssocred_getssopassword(nullptr), nullptr);
}

TEST(Sso, CredentialListBuildsOneHandlePerIndex) {
    RVObject reply;
    const char* resources[] = {"web1", "g1", "web2"};
    const char* types[] = {"Web Resource", "Resource Group", "Web Resource"};
    const char* users[] = {"a1", "a2", "a3"};
    const char* passwords[] = {"p1", "p2", "p3"};
    // Parallel value lists: the i-th resourceid, resourcetype, resourceuserid and resourcepassword
    // belong together, and the reply carries no userid.
    for (int i = 0; i < 3; ++i) {
        reply.addStringValue("resourceid", resources[i]);
        reply.addStringValue("resourcetype", types[i]);
        reply.addStringValue("resourceuserid", users[i]);
        reply.addStringValue("resourcepassword", passwords[i]);
    }
    StubServer server;
    server.replyOk(reply);
    Response rsp;
    unsigned int count = 0;
    oxadmin_ssocred* creds = nullptr;
    ASSERT_EQ(oxadmin_ssocred_list(server.ctx, "ann", &count, &creds, rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(count, 3u);
    ASSERT_NE(creds, nullptr);
    // The array itself carries the plain class tag; each element carries the credential tag.
    EXPECT_EQ(soxadmin_memory::classOf(creds), static_cast<std::uint32_t>(OX_CLASS_PLAIN));
    for (unsigned int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // The user comes from the call's argument, since the reply does not hold one.
        EXPECT_STREQ(oxadmin_ssocred_getuser(creds[i]), "ann") << "the user asked for";
        EXPECT_STREQ(oxadmin_ssocred_getid(creds[i]), resources[i]);
        EXPECT_EQ(oxadmin_ssocred_gettype(creds[i]), i == 1 ? OXADMIN_SSOCRED_SSOGROUP : OXADMIN_SSOCRED_SSOWEB);
        EXPECT_STREQ(oxadmin_ssocred_getssouser(creds[i]), users[i]);
        EXPECT_STREQ(oxadmin_ssocred_getssopassword(creds[i]), passwords[i]);
        EXPECT_EQ(soxadmin_memory::classOf(creds[i]), static_cast<std::uint32_t>(OX_CLASS_SSOCRED));
        // Each credential is freed on its own, then the array that held them.
        oxadmin_free(creds[i]);
    }
    oxadmin_free(creds);

    // An ok reply with no values is a successful empty list: count 0, a null array and an ok
    // response.
    server.replyOk();
    creds = reinterpret_cast<oxadmin_ssocred*>(0x1);
    ASSERT_EQ(oxadmin_ssocred_list(server.ctx, "nobody", &count, &creds, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(creds, nullptr);
    EXPECT_TRUE(rsp.ok());

    // A refusal also leaves count 0 and a null array.
    server.replyFailure(kRefused);
    EXPECT_EQ(oxadmin_ssocred_list(server.ctx, "ann", &count, &creds, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(creds, nullptr);
    EXPECT_EQ(rsp.code(), kRefused);
}

// Passwords given to create and set, and read back by get and list, must not reach the level-9
// trace; each of the five contains "Secret", so one search covers them all.
TEST(Sso, NoPasswordReachesTheTrace) {
    TraceCapture trace(9);
    StubServer server;
    Response rsp;
    oxadmin_ssocred_create(server.ctx, "web1", 0, "ann", "a1", "Sent-Secret-1", rsp.out());
    oxadmin_ssocred_set(server.ctx, "web1", 0, "ann", "a1", "Sent-Secret-2", rsp.out());
    server.replyOk(credential("web1", "Web Resource", "ann", "a1", "Stored-Secret-3"));
    oxadmin_ssocred cred = nullptr;
    oxadmin_ssocred_get(server.ctx, "web1", 0, "ann", &cred, rsp.out());
    // The caller still gets the stored password from the handle; only the trace hides it.
    EXPECT_STREQ(oxadmin_ssocred_getssopassword(cred), "Stored-Secret-3");
    oxadmin_free(cred);
    RVObject list;
    list.addStringValue("resourceid", "web1");
    list.addStringValue("resourcetype", "Web Resource");
    list.addStringValue("resourceuserid", "a1");
    list.addStringValue("resourcepassword", "Listed-Secret-4");
    list.addStringValue("resourceid", "web2");
    list.addStringValue("resourcetype", "Web Resource");
    list.addStringValue("resourceuserid", "a2");
    list.addStringValue("resourcepassword", "Listed-Secret-5");
    server.replyOk(list);
    unsigned int count = 0;
    oxadmin_ssocred* creds = nullptr;
    oxadmin_ssocred_list(server.ctx, "ann", &count, &creds, rsp.out());
    for (unsigned int i = 0; i < count; ++i) oxadmin_free(creds[i]);
    oxadmin_free(creds);

    const std::string t = trace.text();
    EXPECT_EQ(t.find("Secret"), std::string::npos) << "a password reached the trace:\n" << t;
    // The create entry line shows *** in place of the password but keeps the other arguments.
    EXPECT_NE(t.find("bca.10:4 API ENTRY: oxadmin_ssocred_create() -- ctx = sec_master@Default; ssoid = web1; ssotype "
                     "= 0; userid = ann; ssouserid = a1; ssopassword = ***\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("ssopassword = ***"), std::string::npos) << t;
    // The attribute name must appear; otherwise the missing secrets could only mean the payloads
    // were never traced.
    EXPECT_NE(t.find("resourcepassword"), std::string::npos) << "the payloads themselves were traced:\n" << t;
}

}  // namespace

/*
 * Unit tests for the user operations of the admin API, run against a stub server that records each
 * command code and payload it receives and can be told to reply with a record or a failure code.
 * Each test builds a StubServer, whose ctx goes into the oxadmin_user_* calls, and a Response that
 * collects the result code and code set. Handles and string arrays the calls hand back are
 * released with oxadmin_free and freeArray. The tests cover what each call sends, which argument
 * checks refuse a call before anything is sent, how replies become handles and lists, code-set
 * conversion under a Latin-1 locale, and what reaches the trace.
 */
#include "adminapi/directory/user_handle.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>

namespace {

// Short name for the status every rejected argument is expected to produce, so the table checks
// below stay readable.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// A failure code the stub is told to reply with; the tests only check that it reaches the caller's
// response unchanged.
constexpr std::uint32_t kUnknownUser = 0x14C012F7u;

// One operation as the tests drive it: a context and a response in, the result out.
using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// Builds a reply with every attribute the user accessors read back, so a get can be checked field
// by field. The dn is derived from the id, so "bob" gives "cn=bob,o=acme". authmech defaults to
// text containing LDAP, which maps to mechanism 1.
RVObject userRecord(const char* id, const char* authmech = "LDAP") {
    RVObject r;
    r.addStringValue("loginid", id);
    r.addStringValue("description", "the test user");
    r.addStringValue("dn", (std::string("cn=") + id + ",o=acme").c_str());
    r.addStringValue("cn", id);
    r.addStringValue("sn", "Tester");
    r.addBooleanValue("accountvalid", true);
    r.addBooleanValue("passwordvalid", false);
    r.addBooleanValue("gsouser", true);
    r.addStringValue("authmech", authmech);
    return r;
}

// Builds a reply holding one attribute repeated once per value, in the given order, which is the
// shape the list and membership calls read their string arrays from.
RVObject names(const char* attribute, std::initializer_list<const char*> values) {
    RVObject r;
    for (const char* v : values) r.addStringValue(attribute, v);
    return r;
}

// Table-driven check that each operation sends exactly one command with its expected code and
// payload. Flags passed as 1 or 0 appear as true or false, and authmech 0 or 1 is sent as the text
// DCE or LDAP. The create cases show the group rules: an empty group for create2 drops the
// attribute, while create3 drops empty entries but still sends the list.
TEST(Users, EachOperationSendsItsCommandAndAttributes) {
    // Out-arguments shared by the lambdas that capture by reference; they are released and reset
    // after every case so no case sees the previous one's result.
    unsigned int count = 0;
    char** array = nullptr;
    oxadmin_user user = nullptr;
    // The empty middle entry is what the create3 cases use to show empty group names being
    // skipped.
    const char* grps[] = {"staff", "", "audit"};
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create2 with a group",
         [](auto c, auto r) { return oxadmin_user_create2(c, "bob", "cn=bob", "Bob", "B", "pw", "staff", 1, 0, r); },
         13401,
         R"(loginid="bob" dn="cn=bob" cn="Bob" sn="B" pwd="pw" groupid="staff" gsouser=true nopwdpolicy=false)"},
        {"create2 with an empty group sends no group attribute",
         [](auto c, auto r) { return oxadmin_user_create2(c, "bob", "cn=bob", "Bob", "B", "pw", "", 0, 1, r); },
         13401, R"(loginid="bob" dn="cn=bob" cn="Bob" sn="B" pwd="pw" gsouser=false nopwdpolicy=true)"},
        {"create3 skips empty group entries",
         [&](auto c, auto r) { return oxadmin_user_create3(c, "bob", "cn=bob", "Bob", "B", "pw", 3, grps, 0, 0, r); },
         13401,
         R"(loginid="bob" dn="cn=bob" cn="Bob" sn="B" pwd="pw" groupid=["staff","audit"] gsouser=false )"
         R"(nopwdpolicy=false)"},
        {"create3 with only empty entries sends an empty group list",
         [&](auto c, auto r) {
             // Passing grps + 1 with a count of 1 hands over only the empty entry, so the payload
             // carries groupid=[] rather than no group attribute at all.
             return oxadmin_user_create3(c, "bob", "cn=bob", "Bob", "B", "pw", 1, grps + 1, 0, 0, r);
         },
         13401, R"(loginid="bob" dn="cn=bob" cn="Bob" sn="B" pwd="pw" groupid=[] gsouser=false nopwdpolicy=false)"},
        {"import2 without a group",
         [](auto c, auto r) { return oxadmin_user_import2(c, "bob", "cn=bob", nullptr, 1, r); }, 13402,
         R"(loginid="bob" dn="cn=bob" gsouser=true)"},
        {"import2 with a group",
         [](auto c, auto r) { return oxadmin_user_import2(c, "bob", "cn=bob", "staff", 0, r); }, 13402,
         R"(loginid="bob" dn="cn=bob" groupid="staff" gsouser=false)"},
        {"setdescription", [](auto c, auto r) { return oxadmin_user_setdescription(c, "bob", "new", r); }, 13403,
         R"(loginid="bob" description="new")"},
        {"setpassword", [](auto c, auto r) { return oxadmin_user_setpassword(c, "bob", "n3w", r); }, 13404,
         R"(loginid="bob" pwd="n3w")"},
        {"setauthmech 0", [](auto c, auto r) { return oxadmin_user_setauthmech(c, "bob", 0, r); }, 13405,
         R"(loginid="bob" authmech="DCE")"},
        {"setauthmech 1", [](auto c, auto r) { return oxadmin_user_setauthmech(c, "bob", 1, r); }, 13405,
         R"(loginid="bob" authmech="LDAP")"},
        {"setaccountvalid", [](auto c, auto r) { return oxadmin_user_setaccountvalid(c, "bob", 1, r); }, 13406,
         R"(loginid="bob" accountvalid=true)"},
        {"setpasswordvalid", [](auto c, auto r) { return oxadmin_user_setpasswordvalid(c, "bob", 0, r); }, 13407,
         R"(loginid="bob" passwordvalid=false)"},
        {"delete2", [](auto c, auto r) { return oxadmin_user_delete2(c, "bob", 1, r); }, 13408,
         R"(loginid="bob" registry=true)"},
        {"getmemberships",
         [&](auto c, auto r) { return oxadmin_user_getmemberships(c, "bob", &count, &array, r); }, 13409,
         R"(loginid="bob")"},
        {"get", [&](auto c, auto r) { return oxadmin_user_get(c, "bob", &user, r); }, 13410, R"(loginid="bob")"},
        {"getbydn", [&](auto c, auto r) { return oxadmin_user_getbydn(c, "cn=bob", &user, r); }, 13411,
         R"(dn="cn=bob")"},
        {"list", [&](auto c, auto r) { return oxadmin_user_list(c, "b*", 20, &count, &array, r); }, 13412,
         R"(pattern="b*" maxreturn=20)"},
        {"listbydn", [&](auto c, auto r) { return oxadmin_user_listbydn(c, "cn=*", 0, &count, &array, r); }, 13413,
         R"(pattern="cn=*" maxreturn=0)"},
        {"setssouser", [](auto c, auto r) { return oxadmin_user_setssouser(c, "bob", 1, r); }, 13425,
         R"(loginid="bob" gsouser=true)"},
    };
    // A fresh server per case keeps the send count at one for the case under test, so lastCode and
    // lastPayload belong to it.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        // ASSERT stops the case here if nothing or too much was sent, since the code and payload
        // checks would then read the wrong command.
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Cases that fill user or array leave them owned by the test, so they are freed here
        // before the next case can overwrite them.
        oxadmin_free(user);
        user = nullptr;
        freeArray(count, array);
        array = nullptr;
    }
}

// Every case breaks one argument rule and must fail with the invalid-argument status without
// sending anything. Flags other than 0 and 1, a missing required string or out-pointer, and a NULL
// context are all refused. withContext tells which code set the response must carry: the server's
// UTF8 when a context was passed, local when it was not.
TEST(Users, InvalidArgumentsFailInOrderWithoutSending) {
    // The server's code set is UTF8, so a response that reports UTF8 shows the call reached the
    // context before it failed.
    StubServer server("UTF8");
    // Non-null marker values that are never dereferenced; they let the end of the test prove that
    // no failing call wrote its out-arguments.
    oxadmin_user user = reinterpret_cast<oxadmin_user>(0x1);
    unsigned int count = 7;
    char** array = reinterpret_cast<char**>(0x1);
    // The NULL in the middle is refused even though the call also passes no context, and the
    // expected code set is local.
    const char* holes[] = {"staff", nullptr, "audit"};
    struct Case {
        const char* what;
        std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)> op;
        bool withContext;
    } cases[] = {
        {"create2 without a password",
         [](auto c, auto r) { return oxadmin_user_create2(c, "bob", "dn", "cn", "sn", nullptr, nullptr, 0, 0, r); },
         true},
        {"create2 with ssouser 2",
         [](auto c, auto r) { return oxadmin_user_create2(c, "bob", "dn", "cn", "sn", "pw", nullptr, 2, 0, r); }, true},
        {"create2 with nopwdpolicy 2",
         [](auto c, auto r) { return oxadmin_user_create2(c, "bob", "dn", "cn", "sn", "pw", nullptr, 0, 2, r); }, true},
        {"create2 without a context",
         [](auto, auto r) { return oxadmin_user_create2(nullptr, "bob", "dn", "cn", "sn", "pw", nullptr, 0, 0, r); },
         false},
        {"create3 with a NULL group entry is refused before the context is looked at",
         [&](auto, auto r) { return oxadmin_user_create3(nullptr, "b", "d", "c", "s", "p", 3, holes, 0, 0, r); },
         false},
        {"create3 with groups but no array",
         [](auto c, auto r) { return oxadmin_user_create3(c, "b", "d", "c", "s", "p", 1, nullptr, 0, 0, r); }, true},
        {"import2 with ssouser 2", [](auto c, auto r) { return oxadmin_user_import2(c, "b", "d", nullptr, 2, r); },
         true},
        {"import2 without a dn", [](auto c, auto r) { return oxadmin_user_import2(c, "b", nullptr, "g", 0, r); }, true},
        {"delete2 with registry 2", [](auto c, auto r) { return oxadmin_user_delete2(c, "b", 2, r); }, true},
        {"setdescription without one", [](auto c, auto r) { return oxadmin_user_setdescription(c, "b", nullptr, r); },
         true},
        {"setpassword without one", [](auto c, auto r) { return oxadmin_user_setpassword(c, "b", nullptr, r); }, true},
        {"setauthmech 2", [](auto c, auto r) { return oxadmin_user_setauthmech(c, "b", 2, r); }, true},
        {"setaccountvalid 2", [](auto c, auto r) { return oxadmin_user_setaccountvalid(c, "b", 2, r); }, true},
        {"setpasswordvalid 2", [](auto c, auto r) { return oxadmin_user_setpasswordvalid(c, "b", 2, r); }, true},
        {"setssouser 2", [](auto c, auto r) { return oxadmin_user_setssouser(c, "b", 2, r); }, true},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_user_get(c, "b", nullptr, r); }, true},
        {"get without a user id", [&](auto c, auto r) { return oxadmin_user_get(c, nullptr, &user, r); }, true},
        {"getbydn without a dn", [&](auto c, auto r) { return oxadmin_user_getbydn(c, nullptr, &user, r); }, true},
        {"list without a pattern", [&](auto c, auto r) { return oxadmin_user_list(c, nullptr, 0, &count, &array, r); },
         true},
        {"list without a count", [&](auto c, auto r) { return oxadmin_user_list(c, "*", 0, nullptr, &array, r); },
         true},
        {"listbydn without an array",
         [&](auto c, auto r) { return oxadmin_user_listbydn(c, "*", 0, &count, nullptr, r); }, true},
        {"getmemberships without a user id",
         [&](auto c, auto r) { return oxadmin_user_getmemberships(c, nullptr, &count, &array, r); }, true},
    };
    // One server is shared by all cases so the single count check after the loop proves none of
    // them sent anything.
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.codeset(), c.withContext ? "UTF8" : "local") << c.what;
    }
    // Zero sends across every case shows each check fails before the command is built.
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(user, reinterpret_cast<oxadmin_user>(0x1)) << "out-arguments are untouched by a failed check";
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(array, reinterpret_cast<char**>(0x1));
}

// With no response object a call only returns false; it neither sends nor writes its out-argument,
// and the trace records why. The create3 call also passes a NULL group entry, yet its trace exit
// names the missing response, so that check runs before the group entries are examined.
TEST(Users, WithoutAResponseNothingHappens) {
    TraceCapture trace;
    StubServer server;
    oxadmin_user user = reinterpret_cast<oxadmin_user>(0x1);
    const char* grps[] = {nullptr};
    EXPECT_EQ(oxadmin_user_get(server.ctx, "bob", &user, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_create3(server.ctx, "b", "d", "c", "s", "p", 1, grps, 0, 0, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(user, reinterpret_cast<oxadmin_user>(0x1));
    EXPECT_EQ(server.count(), 0u);
    const std::string t = trace.text();
    EXPECT_NE(t.find("API EXIT: oxadmin_user_get() returned OXADMIN_FALSE, rsp is NULL"), std::string::npos) << t;
    EXPECT_NE(t.find("API EXIT: oxadmin_user_create3() returned OXADMIN_FALSE, rsp is NULL"), std::string::npos) << t;
}

// Regression: with no groups the group array must not be read at all.
TEST(Users, Create3WithNoGroupsNeverReadsTheGroupArray) {
    // Zero groups must send no groupid attribute at all, unlike create3 with one empty entry,
    // which sends groupid=[].
    StubServer server;
    Response rsp;
    auto none = std::make_unique<const char*[]>(0);  // a zero-length array: reading [0] overflows
    EXPECT_EQ(oxadmin_user_create3(server.ctx, "bob", "dn", "cn", "sn", "pw", 0, none.get(), 0, 0, rsp.out()),
              OXADMIN_TRUE);
    // The payload has no groupid attribute, which shows the empty group list was never built from
    // the array.
    EXPECT_EQ(server.lastPayload(),
              R"(loginid="bob" dn="dn" cn="cn" sn="sn" pwd="pw" gsouser=false nopwdpolicy=false)");
}

// A get builds a handle whose accessors return the reply's fields, and on a failed reply it sets
// the out-argument to NULL and passes the server's code to the response.
TEST(Users, GetMakesAHandleOnlyFromAnOkReply) {
    StubServer server;
    server.replyOk(userRecord("bob"));
    oxadmin_user user = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_user_get(server.ctx, "bob", &user, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(oxadmin_user_getid(user), "bob");
    EXPECT_STREQ(oxadmin_user_getdescription(user), "the test user");
    EXPECT_STREQ(oxadmin_user_getdn(user), "cn=bob,o=acme");
    EXPECT_STREQ(oxadmin_user_getcn(user), "bob");
    EXPECT_STREQ(oxadmin_user_getsn(user), "Tester");
    EXPECT_EQ(oxadmin_user_getaccountvalid(user), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_user_getpasswordvalid(user), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_getssouser(user), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_user_getauthmech(user), 1u);
    // The handle is tagged with the user class, which oxadmin_free and the memory layer can check.
    EXPECT_EQ(soxadmin_memory::classOf(user), static_cast<std::uint32_t>(OX_CLASS_USER));
    EXPECT_EQ(user->scope.str(), "bob");
    oxadmin_free(user);

    user = nullptr;
    ASSERT_EQ(oxadmin_user_getbydn(server.ctx, "cn=bob,o=acme", &user, rsp.out()), OXADMIN_TRUE);
    // getbydn stores the dn it was called with as the scope, while get stores the login id.
    EXPECT_EQ(user->scope.str(), "cn=bob,o=acme") << "the scope is the key as sent";
    oxadmin_free(user);

    server.replyFailure(kUnknownUser);
    // Starting from a non-null marker shows a failed get actively clears the out-argument rather
    // than leaving it alone.
    user = reinterpret_cast<oxadmin_user>(0x1);
    EXPECT_EQ(oxadmin_user_get(server.ctx, "nobody", &user, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(rsp.code(), kUnknownUser) << "the server's messages reach the caller";
}

// The mechanism is 1 only when the reply's text contains LDAP in upper case anywhere, as in
// "x-LDAP-bind". Lower-case "ldap" and text without it give 0.
TEST(Users, AuthMechIsLdapWhenTheTextNamesIt) {
    struct Case { const char* text; unsigned int mech; } cases[] = {
        {"LDAP", 1}, {"x-LDAP-bind", 1}, {"DCE", 0}, {"ldap", 0}, {"", 0}};
    for (const auto& c : cases) {
        StubServer server;
        server.replyOk(userRecord("bob", c.text));
        oxadmin_user user = nullptr;
        Response rsp;
        ASSERT_EQ(oxadmin_user_get(server.ctx, "bob", &user, rsp.out()), OXADMIN_TRUE);
        EXPECT_EQ(oxadmin_user_getauthmech(user), c.mech) << c.text;
        oxadmin_free(user);
    }
}

// Each accessor handles a NULL handle by returning NULL, false or 0, so none of them dereferences
// it.
TEST(Users, AccessorsOfANullHandleGiveNothing) {
    EXPECT_EQ(oxadmin_user_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_user_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_user_getdn(nullptr), nullptr);
    EXPECT_EQ(oxadmin_user_getcn(nullptr), nullptr);
    EXPECT_EQ(oxadmin_user_getsn(nullptr), nullptr);
    EXPECT_EQ(oxadmin_user_getaccountvalid(nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_getpasswordvalid(nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_getssouser(nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_getauthmech(nullptr), 0u);
}

// List calls turn a reply's repeated attribute into a counted string array. An empty reply gives
// count 0 and a NULL array, and a failed reply clears both out-arguments and carries the server's
// code.
TEST(Users, ListsComeBackOnlyFromAnOkReply) {
    StubServer server;
    unsigned int count = 0;
    char** ids = nullptr;
    Response rsp;

    server.replyOk(names("loginid", {"ann", "bob", "cy"}));
    ASSERT_EQ(oxadmin_user_list(server.ctx, "*", 0, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"ann", "bob", "cy"}));
    freeArray(count, ids);

    // Memberships are read from the groupid attribute, not loginid, so this reply uses a different
    // attribute than the list reply above.
    server.replyOk(names("groupid", {"staff"}));
    ASSERT_EQ(oxadmin_user_getmemberships(server.ctx, "bob", &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), std::vector<std::string>{"staff"});
    freeArray(count, ids);

    server.replyOk(RVObject());
    // The marker and the count of 1 left by the previous call show an empty reply overwrites both
    // out-arguments.
    ids = reinterpret_cast<char**>(0x1);
    ASSERT_EQ(oxadmin_user_listbydn(server.ctx, "*", 0, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr) << "an empty result is count 0 and a NULL array";

    // count is 1 from the membership call and ids holds a marker, so zeroes afterwards prove the
    // failure path resets them.
    server.replyFailure(0x14C01259u);
    ids = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(oxadmin_user_list(server.ctx, "*", 0, &count, &ids, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(rsp.code(), 0x14C01259u);
}

// Under a Latin-1 locale with the local code set, strings go to the server as UTF-8 and come back
// in Latin-1. The one byte 0xFC is sent as the two bytes 0xC3 0xBC, while the handle's scope keeps
// the UTF-8 form it was sent in.
TEST(Users, LocalCodeSetRoundTripsThroughCreateGetAndList) {
    // The result is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // The test needs this locale installed on the machine, and fails with a hint instead of
    // running in the wrong locale.
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    {
        // The local code set makes the API convert between the process locale and UTF-8 in both
        // directions.
        StubServer server("local");
        const char* latin1 = "j\xFCrgen";    // ISO-8859-1
        const char* utf8 = "j\xC3\xBCrgen";  // the same name in UTF-8
        Response rsp;
        ASSERT_EQ(oxadmin_user_create2(server.ctx, latin1, "cn=j\xFCrgen", latin1, "M\xFCller", "pw", nullptr, 0, 0,
                                       rsp.out()),
                  OXADMIN_TRUE);
        // Every string field, including the one built into the dn, is converted before sending,
        // while the ASCII password and flags are sent unchanged.
        EXPECT_EQ(server.lastPayload(), std::string("loginid=\"") + utf8 + "\" dn=\"cn=" + utf8 + "\" cn=\"" + utf8 +
                                            "\" sn=\"M\xC3\xBCller\" pwd=\"pw\" gsouser=false nopwdpolicy=false");
        EXPECT_EQ(rsp.codeset(), "local");

        // The reply holds UTF-8, so the accessors below returning Latin-1 show replies are
        // converted back to the locale.
        server.replyOk(userRecord(utf8));
        oxadmin_user user = nullptr;
        ASSERT_EQ(oxadmin_user_get(server.ctx, latin1, &user, rsp.out()), OXADMIN_TRUE);
        EXPECT_EQ(server.lastPayload(), std::string("loginid=\"") + utf8 + "\"");
        EXPECT_STREQ(oxadmin_user_getid(user), latin1);
        EXPECT_STREQ(oxadmin_user_getdn(user), "cn=j\xFCrgen,o=acme");
        EXPECT_EQ(user->scope.str(), utf8) << "the scope name stays UTF-8";
        oxadmin_free(user);

        server.replyOk(names("loginid", {utf8, "bob"}));
        unsigned int count = 0;
        char** ids = nullptr;
        ASSERT_EQ(oxadmin_user_list(server.ctx, "j*", 0, &count, &ids, rsp.out()), OXADMIN_TRUE);
        EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{latin1, "bob"}));
        freeArray(count, ids);
    }
    // Restores the locale saved at the start so later tests run in the locale they started with.
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Entry trace lines list each call's arguments with passwords masked as ***, setpassword logs only
// the context and user, and a rejected authmech value logs why the call failed.
TEST(Users, TraceShowsTheCallButNeverAPassword) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    const char* grps[] = {"staff", "audit"};
    oxadmin_user_create2(server.ctx, "bob", "cn=bob", "Bob", "B", "Secr3t-1", "staff", 1, 0, rsp.out());
    oxadmin_user_create3(server.ctx, "bob", "cn=bob", "Bob", "B", "Secr3t-2", 2, grps, 0, 0, rsp.out());
    oxadmin_user_setpassword(server.ctx, "bob", "Secr3t-3", rsp.out());
    // 5 is outside the 0 or 1 range, so this call fails its argument check and its exit line names
    // the reason.
    oxadmin_user_setauthmech(server.ctx, "bob", 5, rsp.out());
    const std::string t = trace.text();
    for (const char* line : {
             "API ENTRY: oxadmin_user_create2() -- ctx = sec_master@Default; userid = bob; dn = cn=bob; cn = Bob; sn = "
             "B; pwd = ***; groupid = staff; ssouser = 1; nopwdpolicy = 0",
             "API ENTRY: oxadmin_user_create3() -- ctx = sec_master@Default; userid = bob; dn = cn=bob; cn = Bob; sn = "
             "B; pwd = ***; groupsCount = 2; grps = staff audit; ssouser = 0; nopwdpolicy = 0",
             "API EXIT: oxadmin_user_create2()",
             "API ENTRY: oxadmin_user_setpassword -- ctx = sec_master@Default; userid = bob",
             "API EXIT: oxadmin_user_setauthmech() returned OXADMIN_FALSE, invalid authmech",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    // Searching for the shared prefix covers all three passwords at once, in entry, exit or any
    // other trace line.
    EXPECT_EQ(t.find("Secr3t"), std::string::npos) << "a password reached the trace:\n" << t;
}

}  // namespace

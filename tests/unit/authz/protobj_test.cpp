/*
 * Tests the protected-object and object-space calls of the oxadmin C API against a StubServer. The
 * stub records each request's command code and payload, and replyOk or replyFailure set what it
 * answers. Operation tests check what each call sends, that argument checks send nothing, and how
 * replies become out-arrays, handles and response codes. objectRecord builds the server's record
 * for /web/a. Fetched runs a get on such a record so the reader tests can inspect the handle
 * without further traffic. Two tests change the process locale, and the code-set test restores it
 * when it ends.
 */
#include "runtime/azn/attrlist.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <oxadmin/azn.h>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

// The single code each argument check in MissingArgumentsSendNothing must leave in the response,
// with or without a context.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// Tests expect this code back unchanged in rsp.code() after the server refuses, and the
// out-arguments cleared.
constexpr std::uint32_t kRefused = 0x14C0A001u;  // any refusal by the server
// First response code when list3's reply carries a plug-in status. The plug-in's own status
// follows as the second code.
constexpr std::uint32_t kPluginFailed = 0x14C011CEu;
// Command code that get3 sends. get2 and get send kShowV417 instead.
constexpr std::uint32_t kShow = 13141;
constexpr std::uint32_t kShowV417 = 13136;
// 0x80000007 is 2147483655 in decimal, which is how the create payload prints it.
constexpr std::uint32_t kType = 0x80000007u;  // passed through uninterpreted
// The object every test acts on. objectRecord also uses it as the scope of the object's own
// values.
constexpr const char* kObj = "/web/a";

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;
using Names = std::vector<std::string>;

// Passing nullptr queries the current LC_ALL name without changing it. exists, list3 and the gets
// send this name as objlocale, so the expected payloads are built from it at run time.
std::string locale() { return std::setlocale(LC_ALL, nullptr); }

// What is attached to /web/a ("" for nothing) and where its extended attributes come from.
struct Attached {
    // An empty name means nothing of that kind is attached. objectRecord then writes the root's
    // name as the effective one and writes no record for that policy.
    const char* acl = "acl1";
    const char* pop = "pop1";
    const char* rule = "rule1";
    // Any other value is the ancestor that effattrlist reports, and attrlist or attrget on the
    // handle then find nothing of their own.
    const char* attrSource = "";  // "": the object's own
};

// /web/a as the server returns it: its record under the scope of the name as sent, beside the
// records of what is attached, each under the attached name. When nothing is attached the
// effective ACL, POP and rule are inherited from the root.
RVObject objectRecord(const Attached& a = {}) {
    // The object's own values are scoped under the name as sent. The client can then tell them
    // apart from the attached records, which are scoped under each policy's own name.
    const char* sc = kObj;
    RVObject r;
    r.addStringValue("pobjid", kObj, sc);
    r.addStringValue("pobjdesc", "the page", sc);
    r.addIntegerValue("pobjtype", kType, sc);
    r.addBooleanValue("pobjpolattach", true, sc);
    r.addStringValue("pobjattacl", a.acl, sc);
    r.addStringValue("pobjattpop", a.pop, sc);
    r.addStringValue("pobjattrule", a.rule, sc);
    // *a.acl is false only for "". For example, objectRecord({"", "", "", ""}) yields pobjeffacl
    // "default-root", pobjeffpop "pop-root" and pobjeffrule "rule-root".
    r.addStringValue("pobjeffacl", *a.acl ? a.acl : "default-root", sc);
    r.addStringValue("pobjeffpop", *a.pop ? a.pop : "pop-root", sc);
    r.addStringValue("pobjeffrule", *a.rule ? a.rule : "rule-root", sc);
    // Empty means the attributes are the object's own. The tests then expect effattrlist to return
    // "/web/a".
    r.addStringValue("effect-extattr-pobj-loc", a.attrSource, sc);
    // extattrnames lists the keys, and each key holds its values under its own name. So color has
    // red and blue in that order, and size has 9.
    r.addStringValue("extattrnames", "color", sc);
    r.addStringValue("extattrnames", "size", sc);
    r.addStringValue("color", "red", sc);
    r.addStringValue("color", "blue", sc);
    r.addStringValue("size", "9", sc);
    // The ACL record has one entry for "ann" with actions "Tr". oxadmin_acl_getuser returns those
    // actions in HandlesOfWhatIsAttachedComeFromTheSameRecord.
    if (*a.acl) {
        r.addStringValue("aclid", a.acl, a.acl);
        r.addStringValue("acldesc", "acl text", a.acl);
        r.addIntegerValue("aclentrycount", 1, a.acl);
        r.addIntegerValue("aclentrytype", 3, a.acl);
        r.addStringValue("aclentryid", "ann", a.acl);
        r.addStringValue("aclentryactions", "Tr", a.acl);
    }
    if (*a.pop) {
        r.addStringValue("popid", a.pop, a.pop);
        r.addStringValue("popdesc", "pop text", a.pop);
    }
    // The rule's values use generic names. getauthzrule reads them as its id, description, rule
    // text and fail reason.
    if (*a.rule) {
        r.addStringValue("name", a.rule, a.rule);
        r.addStringValue("description", "rule text", a.rule);
        r.addStringValue("text", "day < 6", a.rule);
        r.addStringValue("reason", "closed", a.rule);
    }
    return r;
}

// Fetches /web/a from a server answering with record.
struct Fetched {
    // The reply is set before the get so it answers that request. The code set goes to the stub,
    // and "local" makes the client convert names.
    explicit Fetched(const RVObject& record, const char* codeset = "UTF8") : server(codeset) {
        server.replyOk(record);
        EXPECT_EQ(oxadmin_protobj_get(server.ctx, kObj, &obj, rsp.out()), OXADMIN_TRUE);
    }
    // The handle is freed in the destructor body, which runs before the members are destroyed. The
    // server whose context produced the handle therefore outlives it.
    ~Fetched() { oxadmin_free(obj); }
    StubServer server;
    Response rsp;
    oxadmin_protobj obj = nullptr;
};

// One objlist value per child, in the order given. The list2 and list3 tests show the client
// sorting them afterwards.
RVObject childList(const Names& children) {
    RVObject reply;
    for (const auto& c : children) reply.addStringValue("objlist", c.c_str());
    return reply;
}

// Each case must send exactly one request with its command code and exact payload text. The stub's
// default answer counts as success.
TEST(Protobj, EachServerOperationSendsItsCommandAndAttributes) {
    const std::string loc = locale();
    // The lambdas capture these by reference. The loop frees and resets them after every case, so
    // no case sees an earlier case's arrays or handle.
    unsigned int count = 0, results = 0;
    char** names = nullptr;
    char** strings = nullptr;
    oxadmin_boolean exists = OXADMIN_FALSE;
    oxadmin_protobj obj = nullptr;
    // what labels failures, op runs against the per-case context and response, code is the
    // expected command, and payload is the expected request text.
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        std::string payload;
    } cases[] = {
        {"objectspace create always policy-attachable",
         [](auto c, auto r) { return oxadmin_objectspace_create(c, "/web", 7, "pages", r); }, 13103,
         R"(objid="/web" objtype=7 objdesc="pages" objpolicyattach=true)"},
        {"objectspace delete", [](auto c, auto r) { return oxadmin_objectspace_delete(c, "/web", r); }, 13104,
         R"(objid="/web")"},
        {"objectspace list", [&](auto c, auto r) { return oxadmin_objectspace_list(c, &count, &names, r); }, 13105, ""},
        {"create makes a policy-attachable object",
         [](auto c, auto r) { return oxadmin_protobj_create(c, kObj, kType, "the page", r); }, 13106,
         R"(objid="/web/a" objtype=2147483655 objdesc="the page" objpolicyattach=true)"},
        {"delete", [](auto c, auto r) { return oxadmin_protobj_delete(c, kObj, r); }, 13107, R"(objid="/web/a")"},
        {"setname sends the old name first",
         [](auto c, auto r) { return oxadmin_protobj_setname(c, kObj, "/web/b", r); }, 13110,
         R"(oldname="/web/a" newname="/web/b")"},
        {"setdesc", [](auto c, auto r) { return oxadmin_protobj_setdesc(c, kObj, "new", r); }, 13111,
         R"(objid="/web/a" objdesc="new")"},
        {"settype", [](auto c, auto r) { return oxadmin_protobj_settype(c, kObj, 12, r); }, 13112,
         R"(objid="/web/a" objtype=12)"},
        {"setpolicyattachable off",
         [](auto c, auto r) { return oxadmin_protobj_setpolicyattachable(c, kObj, OXADMIN_FALSE, r); }, 13114,
         R"(objid="/web/a" objpolicyattach=false)"},
        {"setpolicyattachable with any non-zero flag",
         [](auto c, auto r) { return oxadmin_protobj_setpolicyattachable(c, kObj, 5, r); }, 13114,
         R"(objid="/web/a" objpolicyattach=true)"},
        {"attrput", [](auto c, auto r) { return oxadmin_protobj_attrput(c, kObj, "color", "red", r); }, 13115,
         R"(objid="/web/a" attributename="color" attributevalue="red")"},
        {"attrdelkey", [](auto c, auto r) { return oxadmin_protobj_attrdelkey(c, kObj, "color", r); }, 13116,
         R"(objid="/web/a" attributename="color")"},
        {"attrdelval", [](auto c, auto r) { return oxadmin_protobj_attrdelval(c, kObj, "color", "red", r); }, 13117,
         R"(objid="/web/a" attributename="color" attributevalue="red")"},
        {"attachacl", [](auto c, auto r) { return oxadmin_protobj_attachacl(c, kObj, "acl1", r); }, 13120,
         R"(objid="/web/a" aclname="acl1")"},
        {"detachacl", [](auto c, auto r) { return oxadmin_protobj_detachacl(c, kObj, r); }, 13121, R"(objid="/web/a")"},
        {"attachauthzrule", [](auto c, auto r) { return oxadmin_protobj_attachauthzrule(c, kObj, "rule1", r); }, 13957,
         R"(objid="/web/a" name="rule1")"},
        {"detachauthzrule", [](auto c, auto r) { return oxadmin_protobj_detachauthzrule(c, kObj, r); }, 13958,
         R"(objid="/web/a")"},
        {"exists", [&](auto c, auto r) { return oxadmin_protobj_exists(c, kObj, &exists, r); }, 13139,
         R"(objid="/web/a" objlocale=")" + loc + '"'},
        {"listbyacl", [&](auto c, auto r) { return oxadmin_protobj_listbyacl(c, "acl1", &count, &names, r); }, 13005,
         R"(aclid="acl1")"},
        {"listbyauthzrule",
         [&](auto c, auto r) { return oxadmin_protobj_listbyauthzrule(c, "rule1", &count, &names, r); }, 13959,
         R"(name="rule1")"},
        {"list3",
         [&](auto c, auto r) {
             // With both attribute-list arguments nullptr, the expected payload holds only objid
             // and objlocale, with no objindata.
             return oxadmin_protobj_list3(c, "/web", nullptr, &count, &names, nullptr, &results, &strings, r);
         },
         13137, R"(objid="/web" objlocale=")" + loc + '"'},
        {"get3 sends the current show",
         [&](auto c, auto r) { return oxadmin_protobj_get3(c, kObj, nullptr, &obj, nullptr, &results, &strings, r); },
         kShow, R"(objid="/web/a" objlocale=")" + loc + '"'},
        {"get2 sends the earlier show",
         [&](auto c, auto r) { return oxadmin_protobj_get2(c, kObj, nullptr, &obj, nullptr, &results, &strings, r); },
         kShowV417, R"(objid="/web/a" objlocale=")" + loc + '"'},
        {"get is get2", [&](auto c, auto r) { return oxadmin_protobj_get(c, kObj, &obj, r); }, kShowV417,
         R"(objid="/web/a" objlocale=")" + loc + '"'},
    };
    // A fresh server per case lets count() == 1 prove that this case alone sent one request.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        // ASSERT stops the test here, so lastCode and lastPayload are never read when nothing or
        // too much was sent.
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // This runs after every case, including those that filled nothing. The arrays are then
        // still 0 and nullptr.
        freeArray(count, names);
        freeArray(results, strings);
        count = results = 0;
        names = strings = nullptr;
        oxadmin_free(obj);
        obj = nullptr;
    }
}

// Each case leaves out one required argument. Every call must fail before any traffic, whether it
// has a context, no context or no response pointer.
TEST(Protobj, MissingArgumentsSendNothing) {
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_boolean flag = OXADMIN_FALSE;
    oxadmin_protobj obj = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"objectspace create without a description",
         [](auto c, auto r) { return oxadmin_objectspace_create(c, "/web", 0, nullptr, r); }},
        {"objectspace list without a count",
         [&](auto c, auto r) { return oxadmin_objectspace_list(c, nullptr, &names, r); }},
        {"create without a name", [](auto c, auto r) { return oxadmin_protobj_create(c, nullptr, 0, "d", r); }},
        {"setname without the new name", [](auto c, auto r) { return oxadmin_protobj_setname(c, kObj, nullptr, r); }},
        {"setdesc without one", [](auto c, auto r) { return oxadmin_protobj_setdesc(c, kObj, nullptr, r); }},
        {"settype without a name", [](auto c, auto r) { return oxadmin_protobj_settype(c, nullptr, 1, r); }},
        {"attrput without a value", [](auto c, auto r) { return oxadmin_protobj_attrput(c, kObj, "k", nullptr, r); }},
        {"attrdelval without a key",
         [](auto c, auto r) { return oxadmin_protobj_attrdelval(c, kObj, nullptr, "v", r); }},
        {"attachacl without an ACL", [](auto c, auto r) { return oxadmin_protobj_attachacl(c, kObj, nullptr, r); }},
        {"detachacl without an object", [](auto c, auto r) { return oxadmin_protobj_detachacl(c, nullptr, r); }},
        {"attachauthzrule without a rule",
         [](auto c, auto r) { return oxadmin_protobj_attachauthzrule(c, kObj, nullptr, r); }},
        {"exists without the flag", [](auto c, auto r) { return oxadmin_protobj_exists(c, kObj, nullptr, r); }},
        {"exists without a name", [&](auto c, auto r) { return oxadmin_protobj_exists(c, nullptr, &flag, r); }},
        {"listbyacl without an array",
         [&](auto c, auto r) { return oxadmin_protobj_listbyacl(c, "acl1", &count, nullptr, r); }},
        {"listbyauthzrule without a rule",
         [&](auto c, auto r) { return oxadmin_protobj_listbyauthzrule(c, nullptr, &count, &names, r); }},
        {"list3 without the result array",
         [&](auto c, auto r) {
             // The result count is given but its array is nullptr. count serves as both the child
             // count and the result count, since only the missing array matters.
             return oxadmin_protobj_list3(c, "/", nullptr, &count, &names, nullptr, &count, nullptr, r);
         }},
        {"list2 without a count", [&](auto c, auto r) { return oxadmin_protobj_list2(c, "/", nullptr, &names, r); }},
        {"get3 without a result count",
         [&](auto c, auto r) { return oxadmin_protobj_get3(c, kObj, nullptr, &obj, nullptr, nullptr, &names, r); }},
        {"get2 without the handle",
         [&](auto c, auto r) { return oxadmin_protobj_get2(c, kObj, nullptr, nullptr, nullptr, &count, &names, r); }},
        {"get without a name", [&](auto c, auto r) { return oxadmin_protobj_get(c, nullptr, &obj, r); }},
    };
    // One server is shared by all cases, so the single count check at the end covers every call.
    StubServer server;
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        // The response holds exactly one code, kInvalid, with the context's code set. Without a
        // context the code set reads "local" instead.
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.count(), 1u) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        // With no response to fill, the call still returns OXADMIN_FALSE.
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    EXPECT_EQ(server.count(), 0u);
    // No failing get, get2 or get3 wrote a handle.
    EXPECT_EQ(obj, nullptr);
}

// exists trims one trailing slash only from names of three or more bytes. "/w/" becomes "/w" and
// "/web//" becomes "/web/", while "//" and "/" are sent as given.
TEST(Protobj, ExistsDropsOneTrailingSlashFromNamesLongerThanTwoBytes) {
    const struct {
        const char* given;
        const char* sent;
    } cases[] = {{"/web/a/", "/web/a"}, {"/w/", "/w"}, {"/web//", "/web/"}, {"//", "//"}, {"/", "/"}, {"/web", "/web"}};
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        oxadmin_boolean exists = OXADMIN_FALSE;
        ASSERT_EQ(oxadmin_protobj_exists(server.ctx, c.given, &exists, rsp.out()), OXADMIN_TRUE) << c.given;
        // at(0) throws if no request was recorded, so a call that sent nothing fails here too.
        EXPECT_EQ(server.sent.at(0).payload().getStringValue("objid").str(), c.sent) << c.given;
    }
}

// Three replies: objexists true gives OXADMIN_TRUE, and an ok reply without objexists gives
// OXADMIN_FALSE while the call succeeds. A refusal fails the call and clears the flag that was set
// to OXADMIN_TRUE beforehand.
TEST(Protobj, ExistsReportsTheServersAnswerAndNoFromARefusal) {
    StubServer server;
    Response rsp;
    oxadmin_boolean exists = OXADMIN_FALSE;
    RVObject yes;
    yes.addBooleanValue("objexists", true);
    server.replyOk(yes);
    ASSERT_EQ(oxadmin_protobj_exists(server.ctx, kObj, &exists, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(exists, OXADMIN_TRUE);
    server.replyOk();
    ASSERT_EQ(oxadmin_protobj_exists(server.ctx, kObj, &exists, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(exists, OXADMIN_FALSE);
    exists = OXADMIN_TRUE;
    server.replyFailure(kRefused);
    EXPECT_EQ(oxadmin_protobj_exists(server.ctx, kObj, &exists, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(exists, OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kRefused);
}

// All three list calls hand back the objid values of an ok reply. On a refusal they clear both the
// count and the array.
TEST(Protobj, ListsHandBackNamesOnlyFromAnOkReply) {
    StubServer server;
    RVObject reply;
    // These lists read objid values, whereas list2 and list3 read objlist.
    for (const char* n : {"/web", "/apps"}) reply.addStringValue("objid", n);
    server.replyOk(reply);
    using List = std::function<oxadmin_boolean(unsigned int*, char***, oxadmin_response*)>;
    const struct {
        const char* what;
        List op;
    } cases[] = {
        {"objectspace list", [&](auto n, auto a, auto r) { return oxadmin_objectspace_list(server.ctx, n, a, r); }},
        {"listbyacl", [&](auto n, auto a, auto r) { return oxadmin_protobj_listbyacl(server.ctx, "acl1", n, a, r); }},
        {"listbyauthzrule",
         [&](auto n, auto a, auto r) { return oxadmin_protobj_listbyauthzrule(server.ctx, "rule1", n, a, r); }},
    };
    for (const auto& c : cases) {
        // The reply is set again each round because the refusal at the end of the previous round
        // replaced it.
        server.replyOk(reply);
        Response rsp;
        // A non-zero start shows the call writes the count: 9 becomes 2 for the two names.
        unsigned int count = 9;
        char** names = nullptr;
        ASSERT_EQ(c.op(&count, &names, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_EQ(toVector(count, names), (Names{"/web", "/apps"})) << c.what;
        freeArray(count, names);

        server.replyFailure(kRefused);
        // The address of count is only a non-null marker. The call must overwrite it, and the test
        // never dereferences it.
        names = reinterpret_cast<char**>(&count);  // stale values are cleared
        EXPECT_EQ(c.op(&count, &names, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kRefused) << c.what;
        EXPECT_EQ(count, 0u) << c.what;
        EXPECT_EQ(names, nullptr) << c.what;
    }
}

// list2 returns children by their last path component, sorted by full name.
TEST(Protobj, List2ReturnsEachChildByItsLastPathComponent) {
    StubServer server;
    // Sorting full names bytewise puts "/web/x" before "/web/y" before "orphan", because '/' sorts
    // below 'o'. That gives x, y, orphan.
    server.replyOk(childList({"/web/y", "orphan", "/web/x"}));
    Response rsp;
    unsigned int count = 0;
    char** names = nullptr;
    ASSERT_EQ(oxadmin_protobj_list2(server.ctx, "/web", &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_TRUE(rsp.ok());
    // In the order of the full names; a name without a slash is kept whole.
    EXPECT_EQ(toVector(count, names), (Names{"x", "y", "orphan"}));
    freeArray(count, names);

    // Under "/", the child "/web" comes back as "web".
    server.replyOk(childList({"/web"}));
    ASSERT_EQ(oxadmin_protobj_list2(server.ctx, "/", &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, names), (Names{"web"}));
    freeArray(count, names);

    // An ok reply with no objlist is a successful empty listing: count 0 and a nullptr array, not
    // a failure.
    server.replyOk();
    names = reinterpret_cast<char**>(&count);
    ASSERT_EQ(oxadmin_protobj_list2(server.ctx, "/web/x", &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(names, nullptr);

    server.replyFailure(kRefused);
    EXPECT_EQ(oxadmin_protobj_list2(server.ctx, "/nowhere", &count, &names, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kRefused);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(names, nullptr);
}

// list3 sends indata as objindata and fills outdata from the reply's objoutdata. The result
// strings are handed back even when the plug-in status turns the call into a failure.
TEST(Protobj, List3PassesTheAttributeListsAndKeepsResultsOfAFailedPlugIn) {
    // Both handles start invalid and are created before use. They are deleted at the end, after
    // the calls that wrote to them.
    azn_attrlist_h_t indata = AZN_C_INVALID_HANDLE, outdata = AZN_C_INVALID_HANDLE;
    ASSERT_EQ(azn_attrlist_create(&indata), AZN_S_COMPLETE);
    ASSERT_EQ(azn_attrlist_create(&outdata), AZN_S_COMPLETE);
    azn_attrlist_add_entry(indata, "want", "summary");

    RVObject reply = childList({"/web/b", "/web/a"});
    AznAttrList out;
    out.add("summary", AznAttrValue::string("2 pages"));
    reply.addAttrListValue("objoutdata", out);
    reply.addStringValue("objresults", "plugin: ok");

    StubServer server;
    server.replyOk(reply);
    Response rsp;
    unsigned int count = 0, results = 0;
    char** names = nullptr;
    char** strings = nullptr;
    ASSERT_EQ(
        oxadmin_protobj_list3(server.ctx, "/web", &indata, &count, &names, &outdata, &results, &strings, rsp.out()),
        OXADMIN_TRUE);
    // The reply listed /web/b first, but the children come back sorted.
    EXPECT_EQ(toVector(count, names), (Names{"/web/a", "/web/b"}));
    EXPECT_EQ(toVector(results, strings), (Names{"plugin: ok"}));
    AznAttrList sent;
    ASSERT_TRUE(server.sent.at(0).payload().attrListValue("objindata", sent));
    // azn_handle_resolve maps each handle to its AznAttrList, so the lists sent and received can
    // be compared by value.
    EXPECT_EQ(sent, *static_cast<AznAttrList*>(azn_handle_resolve(indata)));
    EXPECT_EQ(*static_cast<AznAttrList*>(azn_handle_resolve(outdata)), out);
    freeArray(count, names);
    freeArray(results, strings);

    // A plug-in that fails turns the reply into a failure after its result strings were read:
    // the children are withheld, the results still explain what happened.
    reply.addIntegerValue("objoutdata_pluginstatus", 0x2A);
    // The old result string is deleted first so objresults holds only the new one.
    reply.deleteName("objresults");
    reply.addStringValue("objresults", "plugin: no such page");
    server.replyOk(reply);
    EXPECT_EQ(
        oxadmin_protobj_list3(server.ctx, "/web", nullptr, &count, &names, nullptr, &results, &strings, rsp.out()),
        OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(0), kPluginFailed);
    EXPECT_EQ(rsp.code(1), 0x2Au);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(toVector(results, strings), (Names{"plugin: no such page"}));
    freeArray(results, strings);

    azn_attrlist_delete(&indata);
    azn_attrlist_delete(&outdata);
}

// get3 turns the reply into a handle whose readers answer from the record alone. Results come from
// objresults.
TEST(Protobj, GetMakesASnapshotReadLocally) {
    RVObject record = objectRecord();
    record.addStringValue("objresults", "shown");
    StubServer server;
    server.replyOk(record);
    Response rsp;
    oxadmin_protobj obj = nullptr;
    unsigned int results = 0;
    char** strings = nullptr;
    ASSERT_EQ(oxadmin_protobj_get3(server.ctx, kObj, nullptr, &obj, nullptr, &results, &strings, rsp.out()),
              OXADMIN_TRUE);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(toVector(results, strings), (Names{"shown"}));
    freeArray(results, strings);
    EXPECT_STREQ(oxadmin_protobj_getid(obj), "/web/a");
    EXPECT_STREQ(oxadmin_protobj_getdesc(obj), "the page");
    EXPECT_EQ(oxadmin_protobj_gettype(obj), kType);
    EXPECT_EQ(oxadmin_protobj_getpolicyattachable(obj), OXADMIN_TRUE);
    EXPECT_STREQ(oxadmin_protobj_getaclid(obj), "acl1");
    EXPECT_STREQ(oxadmin_protobj_getpopid(obj), "pop1");
    EXPECT_STREQ(oxadmin_protobj_getauthzruleid(obj), "rule1");
    EXPECT_STREQ(oxadmin_protobj_geteffaclid(obj), "acl1");
    EXPECT_STREQ(oxadmin_protobj_geteffpopid(obj), "pop1");
    EXPECT_STREQ(oxadmin_protobj_geteffauthzruleid(obj), "rule1");
    oxadmin_free(obj);

    // Nothing attached: the inherited names are the effective ones.
    Fetched bare(objectRecord({"", "", "", ""}));
    EXPECT_STREQ(oxadmin_protobj_getaclid(bare.obj), "");
    EXPECT_STREQ(oxadmin_protobj_geteffaclid(bare.obj), "default-root");
    EXPECT_STREQ(oxadmin_protobj_geteffpopid(bare.obj), "pop-root");
    EXPECT_STREQ(oxadmin_protobj_geteffauthzruleid(bare.obj), "rule-root");
}

// Runs get3 and then get2 against a refusal.
TEST(Protobj, AFailedGetLeavesNoHandle) {
    for (bool v417 : {false, true}) {
        StubServer server;
        server.replyFailure(kRefused);
        Response rsp;
        // The server's address serves as a non-null stale handle that a failed get must reset to
        // nullptr.
        auto* obj = reinterpret_cast<oxadmin_protobj>(&server);  // stale values are cleared
        // A non-zero start shows the result count is written back to 0 on failure.
        unsigned int results = 9;
        char** strings = nullptr;
        const oxadmin_boolean rc =
            v417 ? oxadmin_protobj_get2(server.ctx, kObj, nullptr, &obj, nullptr, &results, &strings, rsp.out())
                 : oxadmin_protobj_get3(server.ctx, kObj, nullptr, &obj, nullptr, &results, &strings, rsp.out());
        EXPECT_EQ(rc, OXADMIN_FALSE);
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(results, 0u);
        EXPECT_EQ(rsp.code(), kRefused);
    }
}

// The ACL, POP and rule handles are built from the records scoped under the attached names. The
// request count taken after the get must not grow.
TEST(Protobj, HandlesOfWhatIsAttachedComeFromTheSameRecord) {
    Fetched f(objectRecord());
    const std::size_t sent = f.server.count();

    oxadmin_acl acl = oxadmin_protobj_getacl(f.obj);
    ASSERT_NE(acl, nullptr);
    EXPECT_STREQ(oxadmin_acl_getid(acl), "acl1");
    EXPECT_STREQ(oxadmin_acl_getdescription(acl), "acl text");
    // The returned string is owned by the caller and freed right after the check.
    char* perms = oxadmin_acl_getuser(acl, "ann");
    EXPECT_STREQ(perms, "Tr");
    oxadmin_free(perms);
    oxadmin_free(acl);

    oxadmin_pop pop = oxadmin_protobj_getpop(f.obj);
    ASSERT_NE(pop, nullptr);
    EXPECT_STREQ(oxadmin_pop_getid(pop), "pop1");
    EXPECT_STREQ(oxadmin_pop_getdescription(pop), "pop text");
    oxadmin_free(pop);

    oxadmin_authzrule rule = oxadmin_protobj_getauthzrule(f.obj);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(oxadmin_authzrule_getid(rule), "rule1");
    EXPECT_STREQ(oxadmin_authzrule_getdescription(rule), "rule text");
    EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "day < 6");
    EXPECT_STREQ(oxadmin_authzrule_getfailreason(rule), "closed");
    oxadmin_free(rule);

    EXPECT_EQ(f.server.count(), sent) << "no server traffic";
}

// Handles are given only for what is attached to the object itself. An inherited effective name
// yields nullptr.
TEST(Protobj, InheritedPoliciesGiveNoHandles) {
    Fetched f(objectRecord({"", "", "", ""}));
    EXPECT_EQ(oxadmin_protobj_getacl(f.obj), nullptr);
    EXPECT_EQ(oxadmin_protobj_getpop(f.obj), nullptr);
    EXPECT_EQ(oxadmin_protobj_getauthzrule(f.obj), nullptr);

    // Only the ACL attached: the POP and rule are still the ancestor's.
    Fetched onlyAcl(objectRecord({"acl1", "", "", ""}));
    oxadmin_acl acl = oxadmin_protobj_getacl(onlyAcl.obj);
    EXPECT_NE(acl, nullptr);
    oxadmin_free(acl);
    EXPECT_EQ(oxadmin_protobj_getpop(onlyAcl.obj), nullptr);
    EXPECT_EQ(oxadmin_protobj_getauthzrule(onlyAcl.obj), nullptr);
}

// attrlist and attrget read only the object's own attributes. effattrget and effattrlist read the
// effective ones and report where they come from.
TEST(Protobj, OwnAttributesAreReadOnlyWhenNotInherited) {
    Fetched own(objectRecord());
    unsigned int count = 0;
    char** values = nullptr;
    ASSERT_EQ(oxadmin_protobj_attrlist(own.obj, &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, values), (Names{"color", "size"}));
    freeArray(count, values);
    ASSERT_EQ(oxadmin_protobj_attrget(own.obj, "color", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, values), (Names{"red", "blue"}));
    freeArray(count, values);
    // A missing key is not an error: OXADMIN_TRUE with count 0.
    ASSERT_EQ(oxadmin_protobj_attrget(own.obj, "absent", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    // effattrlist returns the source location. With attrSource empty, that is the object's own
    // name.
    EXPECT_STREQ(oxadmin_protobj_effattrlist(own.obj, &count, &values), "/web/a") << "its own name";
    EXPECT_EQ(toVector(count, values), (Names{"color", "size"}));
    freeArray(count, values);

    Fetched inherited(objectRecord({"acl1", "pop1", "rule1", "/web"}));
    values = reinterpret_cast<char**>(&count);
    // When the attributes are inherited, attrlist fails and clears its outputs. attrget still
    // succeeds but returns nothing.
    EXPECT_EQ(oxadmin_protobj_attrlist(inherited.obj, &count, &values), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(values, nullptr);
    ASSERT_EQ(oxadmin_protobj_attrget(inherited.obj, "color", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(values, nullptr);
    ASSERT_EQ(oxadmin_protobj_effattrget(inherited.obj, "color", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, values), (Names{"red", "blue"}));
    freeArray(count, values);
    EXPECT_STREQ(oxadmin_protobj_effattrlist(inherited.obj, &count, &values), "/web") << "the ancestor";
    EXPECT_EQ(toVector(count, values), (Names{"color", "size"}));
    freeArray(count, values);
}

// Names, keys and values sent and read through a "local" context must move between the LC_CTYPE
// code set and UTF-8. So must the handles taken from the object.
TEST(Protobj, LocalCodeSetConvertsNamesKeysAndTheAttachedHandles) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // ASSERT stops the test if the ISO-8859-1 locale is unavailable, before any conversion is
    // attempted.
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    {
        // In UTF-8 on the wire: the object "/web/ü", its ACL "acl-ü" and an attribute "größe".
        const char* obj8 = "/web/\xC3\xBC";
        const char* acl8 = "acl-\xC3\xBC";
        const char* key8 =
            "gr\xC3\xB6\xC3\x9F"
            "e";
        RVObject record;
        record.addStringValue("pobjid", obj8, obj8);
        record.addStringValue("pobjattacl", acl8, obj8);
        record.addStringValue("pobjeffacl", acl8, obj8);
        record.addStringValue("extattrnames", key8, obj8);
        record.addStringValue(key8, "gro\xC3\x9F", obj8);
        record.addStringValue("aclid", acl8, acl8);
        record.addStringValue("acldesc", "\xC3\xBC", acl8);

        // A "local" code set makes the client convert between the locale's code set and UTF-8 on
        // the wire.
        StubServer server("local");
        server.replyOk(record);
        Response rsp;
        oxadmin_protobj obj = nullptr;
        // The name goes in its ISO-8859-1 form and must appear on the wire as obj8.
        ASSERT_EQ(oxadmin_protobj_get(server.ctx, "/web/\xFC", &obj, rsp.out()), OXADMIN_TRUE);
        EXPECT_EQ(server.sent.at(0).payload().getStringValue("objid").str(), obj8);
        EXPECT_STREQ(oxadmin_protobj_getid(obj), "/web/\xFC");
        EXPECT_STREQ(oxadmin_protobj_getaclid(obj), "acl-\xFC");
        unsigned int count = 0;
        char** values = nullptr;
        ASSERT_EQ(oxadmin_protobj_attrget(obj,
                                          "gr\xF6\xDF"
                                          "e",
                                          &count, &values),
                  OXADMIN_TRUE);
        EXPECT_EQ(toVector(count, values), (Names{"gro\xDF"}));
        freeArray(count, values);
        EXPECT_STREQ(oxadmin_protobj_effattrlist(obj, &count, &values), "/web/\xFC");
        EXPECT_EQ(toVector(count, values), (Names{"gr\xF6\xDF"
                                                  "e"}));
        freeArray(count, values);

        oxadmin_acl acl = oxadmin_protobj_getacl(obj);
        ASSERT_NE(acl, nullptr);
        // The ACL handle converts its id and description with the same code set as the object it
        // came from.
        EXPECT_STREQ(oxadmin_acl_getid(acl), "acl-\xFC") << "the object's code set";
        EXPECT_STREQ(oxadmin_acl_getdescription(acl), "\xFC");
        oxadmin_free(acl);
        oxadmin_free(obj);

        // exists drops the slash of the converted name.
        oxadmin_boolean exists = OXADMIN_FALSE;
        // The trailing slash is dropped after conversion, so the wire again carries obj8.
        ASSERT_EQ(oxadmin_protobj_exists(server.ctx, "/web/\xFC/", &exists, rsp.out()), OXADMIN_TRUE);
        EXPECT_EQ(server.sent.back().payload().getStringValue("objid").str(), obj8);
    }
    // Restored after the block, so the server and every handle are destroyed while the test locale
    // is still in effect.
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Readers given a null handle return nullptr, 0 or OXADMIN_FALSE. The attribute readers also fail
// when any required out-argument is nullptr.
TEST(Protobj, ReadersAreSafeWithoutAHandleOrOutArguments) {
    EXPECT_EQ(oxadmin_protobj_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_protobj_getdesc(nullptr), nullptr);
    EXPECT_EQ(oxadmin_protobj_gettype(nullptr), 0u);
    EXPECT_EQ(oxadmin_protobj_getpolicyattachable(nullptr), OXADMIN_FALSE);
    // The six id readers share one signature, so a single loop checks them all.
    for (auto reader : {oxadmin_protobj_getaclid, oxadmin_protobj_getpopid, oxadmin_protobj_getauthzruleid,
                        oxadmin_protobj_geteffaclid, oxadmin_protobj_geteffpopid, oxadmin_protobj_geteffauthzruleid})
        EXPECT_EQ(reader(nullptr), nullptr);
    EXPECT_EQ(oxadmin_protobj_getacl(nullptr), nullptr);
    EXPECT_EQ(oxadmin_protobj_getpop(nullptr), nullptr);
    EXPECT_EQ(oxadmin_protobj_getauthzrule(nullptr), nullptr);

    // A valid handle isolates each check to the one nullptr argument it passes.
    Fetched f(objectRecord());
    unsigned int count = 0;
    char** values = nullptr;
    EXPECT_EQ(oxadmin_protobj_attrlist(nullptr, &count, &values), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_protobj_attrlist(f.obj, nullptr, &values), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_protobj_attrget(f.obj, nullptr, &count, &values), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_protobj_attrget(f.obj, "color", &count, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_protobj_effattrget(nullptr, "color", &count, &values), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_protobj_effattrget(f.obj, "color", nullptr, &values), OXADMIN_FALSE);
    // effattrlist returns the source name, so its failure value is nullptr rather than
    // OXADMIN_FALSE.
    EXPECT_EQ(oxadmin_protobj_effattrlist(nullptr, &count, &values), nullptr);
    EXPECT_EQ(oxadmin_protobj_effattrlist(f.obj, &count, nullptr), nullptr);
}

// The calls record why they returned what they did in the trace. Each expected line is searched
// for anywhere in the captured text, so their order is not checked.
TEST(Protobj, ReasonsAreTraced) {
    TraceCapture trace;
    // Nothing is attached and the attributes come from /web, so the attribute readers take their
    // inherited paths.
    Fetched inherited(objectRecord({"", "", "", "/web"}));
    unsigned int count = 0;
    char** values = nullptr;
    // Return values are ignored here. Only the trace text is checked.
    oxadmin_protobj_attrlist(inherited.obj, &count, &values);
    oxadmin_protobj_attrget(inherited.obj, "color", &count, &values);
    oxadmin_protobj_attrget(inherited.obj, nullptr, &count, &values);
    oxadmin_protobj_effattrlist(inherited.obj, &count, &values);
    // Only effattrlist fills count and values, because the attrlist and attrget calls above leave
    // them empty. One free therefore releases everything.
    freeArray(count, values);
    // With no flag and no response, the trace reports the missing response.
    oxadmin_protobj_exists(inherited.server.ctx, kObj, nullptr, nullptr);
    const std::string t = trace.text();
    // The entry line is matched only up to "ctx = ", so the value that follows is not compared.
    for (const char* line : {
             "API ENTRY: oxadmin_protobj_get() -- ctx = ",
             "API EXIT: oxadmin_protobj_get() return calls oxadmin_protobj_get2()\n",
             "API EXIT: oxadmin_protobj_get2() return values are obj = /web/a; resultcount = 0; results = \n",
             "API EXIT: oxadmin_protobj_attrlist() returned OXADMIN_FALSE, attributes for this object are effective\n",
             "API EXIT: oxadmin_protobj_attrget() returned OXADMIN_TRUE (but attributes for this object are "
             "inherited)\n",
             "API EXIT: oxadmin_protobj_attrget() returned OXADMIN_FALSE, input parameter attr_key is NULL\n",
             "API EXIT LINE2: oxadmin_protobj_effattrlist() returns effprotobjloc (inherited) = /web\n",
             "API EXIT: oxadmin_protobj_exists() returned OXADMIN_FALSE, rsp is NULL\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n--- trace ---\n" << t;
}

}  // namespace

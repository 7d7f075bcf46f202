/*
 * Tests the access-check entry points against a StubServer scripted with nested result records
 * built by answer(). Each test inspects the command that was sent and how the library turned the
 * reply into per-request result handles. Requests are read back from the last command by
 * sentRequests and printed by dumpRecord, so expectations are plain strings. Cases cover request
 * content, the for-user variant, result order and lifetime, mismatched or refused replies,
 * argument checks that send nothing, code set conversion, and reading a missing result.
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

constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
constexpr std::uint32_t kRefused = 0x14C0A001u;  // any refusal by the server
// These are the command codes expected for a check on behalf of the caller and for a named user.
constexpr std::uint32_t kAccess = 13140;
constexpr std::uint32_t kAccessAs = 13143;
// This status is placed in a single answer row to show that a failing row still yields its own
// response.
constexpr std::uint32_t kNoSuchObject = 0x14C01432u;

// One attribute list the test owns.
struct AttrList {
    // The list is created on construction and deleted on destruction. Copying is deleted so the
    // handle is released exactly once.
    AttrList() { azn_attrlist_create(&h); }
    ~AttrList() { azn_attrlist_delete(&h); }
    AttrList(const AttrList&) = delete;
    AttrList& operator=(const AttrList&) = delete;
    // Resolves the handle to the library's list object, so it can be compared with the record that
    // was sent.
    const AznAttrList& list() const { return *static_cast<AznAttrList*>(azn_handle_resolve(h)); }
    azn_attrlist_h_t h = AZN_C_INVALID_HANDLE;
};

struct Result {
    // One row of the scripted answer: a per-object status, an outcome, and one reason string.
    std::uint32_t status;
    std::uint32_t outcome;
    const char* why;  // the permission information's one entry
};

// The server's answer: one nested record per result, in the order given.
RVObject answer(const std::vector<Result>& results) {
    ZArrayList_6_0 records;
    for (const Result& r : results) {
        auto* rec = new RVObject;
        rec->addIntegerValue("objstatus", r.status);
        rec->addIntegerValue("objauthzoutcome", r.outcome);
        // Each row's permission information holds a single entry named reason, which permInfo
        // reads back.
        AznAttrList why;
        why.add("reason", AznAttrValue::string(r.why));
        rec->addAttrListValue("objperminfo", why);
        records.add(rec);
    }
    RVObject reply;
    // All rows go under accessobject as one object array, in vector order.
    reply.addObjectArrayValue("accessobject", records);
    return reply;
}

// The requests of the last command, one record each.
std::vector<RVObject> sentRequests(const StubServer& server) {
    std::vector<RVObject> out;
    const RVObject& p = server.sent.back().payload();
    // Each accessobject value is copied out by index. The length is the number of request records
    // in the last command.
    for (std::size_t i = 0; i < p.length("accessobject"); ++i) {
        out.emplace_back();
        p.objectValue("accessobject", out.back(), i);
    }
    return out;
}

std::string permInfo(oxadmin_accessOutdata result) {
    // Any status other than AZN_S_COMPLETE gives "(none)". On success the string is copied and
    // then released.
    char* text = nullptr;
    if (azn_attrlist_get_entry_string_value(oxadmin_accessOutdata_getPermInfo(result), "reason", 0, &text) !=
        AZN_S_COMPLETE)
        return "(none)";
    std::string out = text;
    azn_release_string(&text);
    return out;
}

void freeResults(oxadmin_accessOutdata* results, int count) {
    // The loop is skipped for a null array, and the array itself is freed after its elements.
    for (int i = 0; results && i < count; ++i) oxadmin_free(results[i]);
    oxadmin_free(results);
}

TEST(Access, RequestsCarryOnlyWhatIsGiven) {
    AttrList app;
    azn_attrlist_add_entry(app.h, "ip", "10.0.0.1");
    // The third object id and the second permission are empty. The expected records below show
    // that empty strings and a null context are left out, not sent empty.
    const char* objids[] = {"/web/a", "/web/b", ""};
    const char* perms[] = {"r", "", "Tx"};
    // The one context list goes to the first and third requests; the second gets a null handle
    // pointer.
    azn_attrlist_h_t* contexts[] = {&app.h, nullptr, &app.h};
    StubServer server;
    server.replyOk(answer({{0, 1, "a"}, {0, 1, "b"}, {0, 1, "c"}}));
    Response rsp;
    oxadmin_accessOutdata* results = nullptr;
    ASSERT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, contexts, &results, 3, rsp.out()), OXADMIN_TRUE);
    freeResults(results, 3);
    ASSERT_EQ(server.count(), 1u);
    EXPECT_EQ(server.lastCode(), kAccess);
    const auto requests = sentRequests(server);
    ASSERT_EQ(requests.size(), 3u);
    // dumpRecord prints objappcontext as ? because it is neither a string, an integer nor a
    // boolean. Its content is compared separately below.
    EXPECT_EQ(dumpRecord(requests[0]), R"(objresource="/web/a" objaccessperm="r" objappcontext=?)");
    EXPECT_EQ(dumpRecord(requests[1]), R"(objresource="/web/b")") << "no permission, no application context";
    EXPECT_EQ(dumpRecord(requests[2]), R"(objaccessperm="Tx" objappcontext=?)") << "no object name";
    AznAttrList sent;
    ASSERT_TRUE(requests[0].attrListValue("objappcontext", sent));
    EXPECT_EQ(sent, app.list());
    // The library adds a non-empty objlocale to the command on its own.
    EXPECT_FALSE(server.sent.back().payload().getStringValue("objlocale").isEmpty());

    // Without the array no request has an application context.
    server.replyOk(answer({{0, 1, "a"}}));
    // With a null contexts array and count 1, only the first object and permission are sent, with
    // no context.
    ASSERT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, nullptr, &results, 1, rsp.out()), OXADMIN_TRUE);
    freeResults(results, 1);
    EXPECT_EQ(dumpRecord(sentRequests(server).at(0)), R"(objresource="/web/a" objaccessperm="r")");
}

// For another user: the user id, then the very requests of the caller's own check; the trace
// names the operation and the user.
TEST(Access, ACheckForAUserSendsItsIdBeforeTheSameRequests) {
    AttrList app;
    azn_attrlist_add_entry(app.h, "approver", "ann");
    const char* objids[] = {"/web/a", "/web/b"};
    const char* perms[] = {"r", "Tx"};
    azn_attrlist_h_t* contexts[] = {&app.h, nullptr};
    StubServer server;
    server.replyOk(answer({{0, 1, "a"}, {0, 0, "b"}}));
    // Repeating replyOk changes nothing. The script already answers every later command, including
    // the for-user check.
    server.replyOk(answer({{0, 1, "a"}, {0, 0, "b"}}));
    Response rsp;
    oxadmin_accessOutdata* results = nullptr;
    ASSERT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, contexts, &results, 2, rsp.out()), OXADMIN_TRUE);
    freeResults(results, 2);
    // The caller's own payload as text. The for-user payload must equal userid followed by exactly
    // this.
    const std::string own = dumpRecord(server.sent.back().payload());

    TraceCapture trace;
    ASSERT_EQ(oxadmin_protobj_multiaccessas(server.ctx, "ann", objids, perms, contexts, &results, 2, rsp.out()),
              OXADMIN_TRUE);
    EXPECT_EQ(server.lastCode(), kAccessAs);
    // Only the userid differs. Requests, contexts and locale match the caller's own check.
    EXPECT_EQ(dumpRecord(server.sent.back().payload()), "userid=\"ann\" " + own);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(results[0]), OXADMIN_ACCESS_PERMITTED);
    EXPECT_EQ(permInfo(results[1]), "b");
    freeResults(results, 2);
    EXPECT_NE(trace.text().find("API ENTRY:oxadmin_protobj_multiaccessas -- ctx info="), std::string::npos)
        << trace.text();
    EXPECT_NE(trace.text().find("; user_id = ann;"), std::string::npos) << trace.text();
    EXPECT_NE(trace.text().find("API EXIT:oxadmin_protobj_multiaccessas()"), std::string::npos) << trace.text();
}

TEST(Access, ResultsComeBackInRequestOrder) {
    const char* objids[] = {"/web/open", "/web/closed"};
    const char* perms[] = {"r", "r"};
    StubServer server;
    server.replyOk(
        answer({{0, OXADMIN_ACCESS_PERMITTED, "acl grants r"}, {kNoSuchObject, OXADMIN_ACCESS_DENIED, "no"}}));
    Response rsp;
    oxadmin_accessOutdata* results = nullptr;
    ASSERT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, nullptr, &results, 2, rsp.out()), OXADMIN_TRUE);
    EXPECT_TRUE(rsp.ok());
    ASSERT_NE(results, nullptr);

    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(results[0]), OXADMIN_ACCESS_PERMITTED);
    EXPECT_EQ(permInfo(results[0]), "acl grants r");
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(results[1]), OXADMIN_ACCESS_DENIED);
    EXPECT_EQ(permInfo(results[1]), "no");

    // Each result yields its own response with one message. The failing row's response is not ok
    // and reports the row status in the context's code set. These responses are freed by the test
    // separately from the results.
    oxadmin_response ok = oxadmin_accessOutdata_getResponseInfo(results[0]);
    oxadmin_response missing = oxadmin_accessOutdata_getResponseInfo(results[1]);
    EXPECT_EQ(oxadmin_response_getcount(ok), 1u);
    EXPECT_EQ(oxadmin_response_getcode(ok, 0), 0u);
    EXPECT_EQ(oxadmin_response_getok(ok), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_response_getcode(missing, 0), kNoSuchObject);
    EXPECT_EQ(oxadmin_response_getok(missing), OXADMIN_FALSE);
    EXPECT_STREQ(missing->codesetName.getChars(), "UTF8");
    oxadmin_free(ok);
    oxadmin_free(missing);

    // The permission information lives and dies with its result.
    const azn_attrlist_h_t info = oxadmin_accessOutdata_getPermInfo(results[0]);
    // Resolving the handle serves as the liveness probe: non-null before the results are freed,
    // null after.
    EXPECT_NE(azn_handle_resolve(info), nullptr);
    freeResults(results, 2);
    EXPECT_EQ(azn_handle_resolve(info), nullptr);
}

TEST(Access, AnAnswerThatDoesNotMatchTheRequestsIsRefusedWithoutAResponse) {
    const char* objids[] = {"/a", "/b"};
    const char* perms[] = {"r", "r"};
    // The cases are one row too few, one too many, and none; any count other than the two
    // requested must fail.
    for (const auto& results : {std::vector<Result>{{0, 1, "a"}},
                                std::vector<Result>{{0, 1, "a"}, {0, 1, "b"}, {0, 1, "c"}}, std::vector<Result>{}}) {
        TraceCapture trace;
        StubServer server;
        server.replyOk(answer(results));
        Response rsp;
        oxadmin_accessOutdata* out = nullptr;
        // A count mismatch fails without returning a response or any results, and the trace
        // records why.
        EXPECT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, nullptr, &out, 2, rsp.out()), OXADMIN_FALSE)
            << results.size();
        EXPECT_EQ(rsp.get(), nullptr) << results.size();
        EXPECT_EQ(out, nullptr) << results.size();
        EXPECT_NE(trace.text().find("API EXIT: oxadmin_protobj_multiaccess() returned length returned by server and "
                                    "count does not match.\n"),
                  std::string::npos);
    }
}

TEST(Access, ARefusedCheckHandsBackTheServersResponse) {
    const char* objids[] = {"/a"};
    const char* perms[] = {"r"};
    StubServer server;
    // A refused command gets a message only. The library passes that response on and leaves
    // results null.
    server.replyFailure(kRefused);
    Response rsp;
    oxadmin_accessOutdata* out = nullptr;
    EXPECT_EQ(oxadmin_protobj_multiaccess(server.ctx, objids, perms, nullptr, &out, 1, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kRefused);
    EXPECT_EQ(out, nullptr);
}

TEST(Access, MissingArgumentsSendNothing) {
    // The second name is null, so only the case with count 2 reaches it.
    const char* objids[] = {"/a", nullptr};
    const char* perms[] = {"r", "r"};
    const char* noPerm[] = {nullptr};
    oxadmin_accessOutdata* out = nullptr;
    oxadmin_accessOutdata one = nullptr;
    using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;
    const struct {
        const char* what;
        Op op;
    } cases[] = {
        {"count 0", [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, objids, perms, nullptr, &out, 0, r); }},
        {"count -1",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, objids, perms, nullptr, &out, -1, r); }},
        {"no out array",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, objids, perms, nullptr, nullptr, 1, r); }},
        {"a NULL name within count",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, objids, perms, nullptr, &out, 2, r); }},
        {"a NULL permission",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, objids, noPerm, nullptr, &out, 1, r); }},
        {"no name array",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccess(c, nullptr, perms, nullptr, &out, 1, r); }},
        {"for no user",
         [&](auto c, auto r) {
             return oxadmin_protobj_multiaccessas(c, nullptr, objids, perms, nullptr, &out, 1, r);
         }},
        {"for a user, count 0",
         [&](auto c, auto r) { return oxadmin_protobj_multiaccessas(c, "ann", objids, perms, nullptr, &out, 0, r); }},
        {"access without a name",
         [&](auto c, auto r) { return oxadmin_protobj_access(c, nullptr, "r", nullptr, &one, r); }},
        {"access without a permission",
         [&](auto c, auto r) { return oxadmin_protobj_access(c, "/a", nullptr, nullptr, &one, r); }},
        {"access without an out-argument",
         [&](auto c, auto r) { return oxadmin_protobj_access(c, "/a", "r", nullptr, nullptr, r); }},
    };
    StubServer server;
    // Each case runs three ways. With a context, the response holds one invalid-argument message
    // in the context's code set. Without a context, the response uses the local code set. Without
    // a response pointer, the call still fails.
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.count(), 1u) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    // No case reached the server, and no out-argument was written.
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(one, nullptr);

    TraceCapture trace;
    Response rsp;
    oxadmin_protobj_multiaccess(server.ctx, objids, perms, nullptr, &out, 0, rsp.out());
    // A count of zero leaves this specific exit line in the trace.
    EXPECT_NE(trace.text().find("API EXIT: oxadmin_protobj_multiaccess() returned OXADMIN_FALSE, count is <= 0\n"),
              std::string::npos)
        << trace.text();
}

TEST(Access, SingleCheckIsAOneObjectMultiaccess) {
    AttrList app;
    azn_attrlist_add_entry(app.h, "ip", "10.0.0.1");
    StubServer server;
    server.replyOk(answer({{0, OXADMIN_ACCESS_PERMITTED, "yes"}}));
    Response rsp;
    oxadmin_accessOutdata result = nullptr;
    // The single check sends the same record that a one-entry multiaccess would.
    ASSERT_EQ(oxadmin_protobj_access(server.ctx, "/web/a", "r", &app.h, &result, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(result), OXADMIN_ACCESS_PERMITTED);
    EXPECT_EQ(permInfo(result), "yes");
    oxadmin_free(result);
    EXPECT_EQ(dumpRecord(sentRequests(server).at(0)), R"(objresource="/web/a" objaccessperm="r" objappcontext=?)");

    server.replyFailure(kRefused);
    // Any non-null value serves here; the check is that a failure overwrites it with null. It is
    // never dereferenced.
    result = reinterpret_cast<oxadmin_accessOutdata>(&server);  // a stale value is cleared
    EXPECT_EQ(oxadmin_protobj_access(server.ctx, "/web/a", "r", nullptr, &result, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(rsp.code(), kRefused);
}

TEST(Access, NamesAndPermissionsFollowTheContextsCodeSet) {
    // The locale is saved and restored around the test, because the local context needs an
    // ISO-8859-1 LC_CTYPE.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // The de_DE.ISO-8859-1 locale must be installed; the failure message points to the bootstrap
    // script.
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    const struct {
        const char* codeset;
        const char* objid;
        const char* permission;
    } cases[] = {{"local", "/web/\xFC", "\xFC"}, {"UTF8", "/web/\xC3\xBC", "\xC3\xBC"}};
    for (const auto& c : cases) {
        StubServer server(c.codeset);
        server.replyOk(answer({{0, 1, "a"}}));
        Response rsp;
        oxadmin_accessOutdata result = nullptr;
        ASSERT_EQ(oxadmin_protobj_access(server.ctx, c.objid, c.permission, nullptr, &result, rsp.out()), OXADMIN_TRUE)
            << c.codeset;
        oxadmin_free(result);
        EXPECT_EQ(dumpRecord(sentRequests(server).at(0)), "objresource=\"/web/\xC3\xBC\" objaccessperm=\"\xC3\xBC\"")
            << c.codeset;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Access, AMissingResultReadsAsDenied) {
    // A null result reads as denied, with no response and an invalid handle, instead of failing.
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(nullptr), OXADMIN_ACCESS_DENIED);
    EXPECT_EQ(oxadmin_accessOutdata_getResponseInfo(nullptr), nullptr);
    EXPECT_EQ(oxadmin_accessOutdata_getPermInfo(nullptr), AZN_C_INVALID_HANDLE);
}

}  // namespace

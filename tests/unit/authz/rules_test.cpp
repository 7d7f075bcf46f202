/*
 * Drives the authorization-rule calls of the admin API against a StubServer, which records each
 * command it receives and replays the reply set beforehand with replyOk or replyFailure.
 * Table-driven cases pair each call with the command code and attribute payload it must send, or
 * with the argument checks that must reject it before anything is sent. Other tests read a rule
 * back through get and the handle accessors, list names, convert text under a local code set and
 * match trace lines caught by TraceCapture. Each Response receives what a call writes through
 * rsp.out(), read back as code, count and code set.
 */
#include "adminapi/authz/rule_handle.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace {

// Status each argument check below must report, in the UTF8 code set when a context is given.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// Failure the stub returns for rejected rule text; the value is only compared with what the
// response reports.
constexpr std::uint32_t kBadRuleText = 0x14C0A010u;

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// A rule record as the server returns it: under the scope of the rule name as sent.
RVObject ruleRecord(const char* name, const char* text) {
    // Every field goes under the scope named by name, so get must take the fields out of that
    // scope and keep the name in the handle's scope instead.
    RVObject r;
    r.addStringValue("name", name, name);
    r.addStringValue("description", "weekdays only", name);
    r.addStringValue("text", text, name);
    r.addStringValue("reason", "closed", name);
    return r;
}

// Each case runs on a fresh StubServer, so count(), lastCode() and lastPayload() see only that
// case's one command. The payload order is name, text, description, reason even though create
// takes description before text, and a null optional attribute is left out rather than sent empty.
TEST(Rules, EachOperationSendsItsCommandAndAttributes) {
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_authzrule rule = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create sends name, text, description, reason",
         [](auto c, auto r) { return oxadmin_authzrule_create(c, "r1", "desc", "day < 6", "closed", r); }, 13950,
         R"(name="r1" text="day < 6" description="desc" reason="closed")"},
        {"create without a description or reason leaves them out",
         [](auto c, auto r) { return oxadmin_authzrule_create(c, "r1", nullptr, "day < 6", nullptr, r); }, 13950,
         R"(name="r1" text="day < 6")"},
        {"delete", [](auto c, auto r) { return oxadmin_authzrule_delete(c, "r1", r); }, 13951, R"(name="r1")"},
        {"list", [&](auto c, auto r) { return oxadmin_authzrule_list(c, &count, &names, r); }, 13956, ""},
        {"get", [&](auto c, auto r) { return oxadmin_authzrule_get(c, "r1", &rule, r); }, 13955, R"(name="r1")"},
        {"setdescription", [](auto c, auto r) { return oxadmin_authzrule_setdescription(c, "r1", "d", r); }, 13954,
         R"(name="r1" description="d")"},
        {"setruletext", [](auto c, auto r) { return oxadmin_authzrule_setruletext(c, "r1", "true", r); }, 13952,
         R"(name="r1" text="true")"},
        {"setfailreason", [](auto c, auto r) { return oxadmin_authzrule_setfailreason(c, "r1", "no", r); }, 13953,
         R"(name="r1" reason="no")"},
    };
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Only the get case fills rule; every other case passes nullptr here, and the reset keeps
        // a later case from freeing the same handle again.
        oxadmin_free(rule);
        rule = nullptr;
    }
}

// One server serves every case, so the final count() of zero shows that no rejected call, with or
// without a context or response, reached it.
TEST(Rules, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_authzrule rule = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create without a rule text",
         [](auto c, auto r) { return oxadmin_authzrule_create(c, "r1", "d", nullptr, "f", r); }},
        {"create without a name",
         [](auto c, auto r) { return oxadmin_authzrule_create(c, nullptr, "d", "t", "f", r); }},
        {"delete without a name", [](auto c, auto r) { return oxadmin_authzrule_delete(c, nullptr, r); }},
        {"list without a count", [&](auto c, auto r) { return oxadmin_authzrule_list(c, nullptr, &names, r); }},
        {"list without an array", [&](auto c, auto r) { return oxadmin_authzrule_list(c, &count, nullptr, r); }},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_authzrule_get(c, "r1", nullptr, r); }},
        {"get without a name", [&](auto c, auto r) { return oxadmin_authzrule_get(c, nullptr, &rule, r); }},
        {"setdescription without one",
         [](auto c, auto r) { return oxadmin_authzrule_setdescription(c, "r1", nullptr, r); }},
        {"setruletext without one", [](auto c, auto r) { return oxadmin_authzrule_setruletext(c, "r1", nullptr, r); }},
        {"setfailreason without a name",
         [](auto c, auto r) { return oxadmin_authzrule_setfailreason(c, nullptr, "x", r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        // Without a context the response still gets a status, its code set then being local rather
        // than UTF8.
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        // A null response must fail as well; only the return value can be checked.
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    EXPECT_EQ(server.count(), 0u);
}

TEST(Rules, GetHoldsTheRuleWithoutItsScope) {
    StubServer server;
    RVObject reply = ruleRecord("r1", "day < 6");
    // Under scope r2, this field would change the dump below if get copied more than the r1 scope.
    reply.addStringValue("name", "other", "r2");  // anything beside the rule stays out of the handle
    server.replyOk(reply);
    oxadmin_authzrule rule = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_authzrule_get(server.ctx, "r1", &rule, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(rule, nullptr);
    // The handle must carry the rule class tag, not merely be non-null.
    EXPECT_EQ(soxadmin_memory::classOf(rule), static_cast<std::uint32_t>(OX_CLASS_AUTHZRULE));
    EXPECT_STREQ(oxadmin_authzrule_getid(rule), "r1");
    EXPECT_STREQ(oxadmin_authzrule_getdescription(rule), "weekdays only");
    EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "day < 6");
    EXPECT_STREQ(oxadmin_authzrule_getfailreason(rule), "closed");
    // The fields are held unscoped, in the order ruleRecord added them, while the scope name moves
    // to rule->scope.
    EXPECT_EQ(dumpRecord(rule->object), R"(name="r1" description="weekdays only" text="day < 6" reason="closed")");
    EXPECT_TRUE(rule->object.scopeNames().empty());
    EXPECT_EQ(rule->scope.str(), "r1");

    // A later change on the server leaves the handle as it was.
    ASSERT_EQ(oxadmin_authzrule_setruletext(server.ctx, "r1", "day < 8", rsp.out()), OXADMIN_TRUE);
    EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "day < 6");
    oxadmin_free(rule);

    server.replyFailure(0x14C01264u);
    // A non-null sentinel shows that a failed get clears the out-argument instead of leaving it as
    // it was.
    rule = reinterpret_cast<oxadmin_authzrule>(0x1);
    EXPECT_EQ(oxadmin_authzrule_get(server.ctx, "nope", &rule, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rule, nullptr);
    EXPECT_EQ(rsp.code(), 0x14C01264u);

    // Each accessor returns nullptr for a null handle.
    EXPECT_EQ(oxadmin_authzrule_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_authzrule_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_authzrule_getruletext(nullptr), nullptr);
    EXPECT_EQ(oxadmin_authzrule_getfailreason(nullptr), nullptr);
}

// The server's rejection must reach the caller alone: count() of 1 with the server's code means
// the call adds no message of its own.
TEST(Rules, ARejectedRuleTextCarriesOnlyTheServersMessages) {
    StubServer server;
    server.replyFailure(kBadRuleText);
    Response rsp;
    EXPECT_EQ(oxadmin_authzrule_create(server.ctx, "r1", nullptr, "day <", nullptr, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.count(), 1u);
    EXPECT_EQ(rsp.code(), kBadRuleText);
    // rsp is reused, and its count is 1 again, so each call replaces what the previous one left.
    EXPECT_EQ(oxadmin_authzrule_setruletext(server.ctx, "r1", "((", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.count(), 1u);
    EXPECT_EQ(rsp.code(), kBadRuleText);
}

TEST(Rules, ListReturnsTheNames) {
    StubServer server;
    RVObject names;
    // Two values under one key, with no scope, must come back as an array in the order added;
    // freeArray releases both the strings and the array.
    names.addStringValue("name", "r1");
    names.addStringValue("name", "r2");
    server.replyOk(names);
    unsigned int count = 0;
    char** ids = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_authzrule_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"r1", "r2"}));
    freeArray(count, ids);
}

TEST(Rules, LocalCodeSetConvertsEveryText) {
    // The locale is process-wide, so it is saved here and restored after the block.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // Stops the test with a hint when the ISO-8859-1 locale is not installed.
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    {
        // A context using the local code set converts each string argument from the C locale's
        // encoding to UTF-8 before sending, and values read from a handle back again.
        StubServer server("local");
        Response rsp;
        ASSERT_EQ(oxadmin_authzrule_create(server.ctx, "r\xFC", "d\xFC", "t\xFC", "f\xFC", rsp.out()), OXADMIN_TRUE);
        // Each single byte of local text appears as a two-byte UTF-8 sequence, in all four
        // attributes, with the same attribute order as without conversion.
        EXPECT_EQ(server.lastPayload(),
                  "name=\"r\xC3\xBC\" text=\"t\xC3\xBC\" description=\"d\xC3\xBC\" reason=\"f\xC3\xBC\"");

        server.replyOk(ruleRecord("r\xC3\xBC", "t\xC3\xBC"));
        oxadmin_authzrule rule = nullptr;
        // The name is passed in local form, while the reply record is in UTF-8; the accessors must
        // give local text back.
        ASSERT_EQ(oxadmin_authzrule_get(server.ctx, "r\xFC", &rule, rsp.out()), OXADMIN_TRUE);
        ASSERT_NE(rule, nullptr);
        EXPECT_STREQ(oxadmin_authzrule_getid(rule), "r\xFC");
        EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "t\xFC");
        EXPECT_EQ(rule->scope.str(), "r\xC3\xBC") << "the scope name stays UTF-8";
        oxadmin_free(rule);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Fragments are matched with find, so whatever follows ctx = is never compared.
TEST(Rules, TraceLinesFollowTheConvention) {
    TraceCapture trace;
    StubServer server;
    server.replyOk(ruleRecord("r1", "true"));
    Response rsp;
    oxadmin_authzrule rule = nullptr;
    // Return values are ignored; only the trace is checked, including setruletext failing on a
    // null response.
    oxadmin_authzrule_get(server.ctx, "r1", &rule, rsp.out());
    oxadmin_authzrule_getfailreason(rule);
    oxadmin_authzrule_setdescription(server.ctx, "r1", "d", rsp.out());
    oxadmin_authzrule_setruletext(server.ctx, "r1", "t", nullptr);
    oxadmin_free(rule);
    const std::string t = trace.text();
    // The forms differ per call, such as setdescription's entry line lacking parentheses, and each
    // fragment must match exactly as written.
    for (const char* line : {
             "API EXIT: oxadmin_authzrule_get() returns ruleid = r1;",
             "API ENTRY/EXIT: oxadmin_authzrule_getfailreason() ruleid = r1\n",
             "API ENTRY: oxadmin_authzrule_setdescription -- ctx = ",
             "API EXIT: oxadmin_authzrule_setdescription()\n",
             "API ENTRY: oxadmin_authzrule_setruletext() -- ctx = ",
             "; ruleid = r1; ruletext=t\n",
             "API EXIT: oxadmin_authzrule_setruletext() returned OXADMIN_FALSE, rsp is NULL\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

}  // namespace

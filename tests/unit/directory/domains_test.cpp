/*
 * Tests the domain calls of the C API against a StubServer that records each command it receives
 * and answers as scripted. Table-driven cases wrap one call each in an Op so the same checks run
 * for every call. They cover the command code and payload sent, the arguments refused before
 * anything is sent, how get and list build a handle or an array from an ok reply, and the masking
 * of the administrator's password in the trace.
 */
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// The tests expect this status back unchanged from rsp.code() after replyFailure, in both get and
// list.
constexpr std::uint32_t kNoSuchDomain = 0x14C0A002u;  // any refusal by the server

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// Builds a get reply's record: the getters return pobjid as the id and pobjdesc as the
// description, as the get test checks.
RVObject domainRecord(const char* id, const char* description) {
    RVObject r;
    r.addStringValue("pobjid", id);
    r.addStringValue("pobjdesc", description);
    return r;
}

TEST(Domains, EachOperationSendsItsCommandAndAttributes) {
    // These out-arguments are captured by reference in the get and list lambdas, so the loop can
    // free whatever a case handed back.
    unsigned int count = 0;
    char** ids = nullptr;
    oxadmin_domain domain = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create", [](auto c, auto r) { return oxadmin_domain_create(c, "sales", "boss", "pw1", "the sales", r); },
         13900, R"(name="sales" userid="boss" password="pw1" description="the sales")"},
        {"create without a description leaves it out",
         [](auto c, auto r) { return oxadmin_domain_create(c, "sales", "boss", "pw1", nullptr, r); }, 13900,
         R"(name="sales" userid="boss" password="pw1")"},
        {"delete with its registry data", [](auto c, auto r) { return oxadmin_domain_delete(c, "sales", 1, r); },
         13901, R"(name="sales" registry=true)"},
        {"setdescription", [](auto c, auto r) { return oxadmin_domain_setdescription(c, "sales", "new", r); }, 13902,
         R"(name="sales" description="new")"},
        {"get", [&](auto c, auto r) { return oxadmin_domain_get(c, "sales", &domain, r); }, 13903,
         R"(name="sales")"},
        {"list", [&](auto c, auto r) { return oxadmin_domain_list(c, &count, &ids, r); }, 13904, ""},
    };
    // A fresh server per case keeps count(), lastCode() and lastPayload() about this call alone;
    // with no reply scripted, each call still succeeds.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        // The expected payloads show create's null description left out and delete's registry flag
        // 1 sent as registry=true.
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Reset after freeing so that a later case, which leaves these untouched, does not free
        // the same handle or array again.
        oxadmin_free(domain);
        domain = nullptr;
        freeArray(count, ids);
        ids = nullptr;
    }
}

// One server serves every case, so the final count of zero shows that no refused call sent
// anything.
TEST(Domains, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    oxadmin_domain domain = nullptr;
    unsigned int count = 0;
    char** ids = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create without a domain", [](auto c, auto r) { return oxadmin_domain_create(c, nullptr, "a", "p", "", r); }},
        {"create without an administrator",
         [](auto c, auto r) { return oxadmin_domain_create(c, "d", nullptr, "p", "", r); }},
        {"create without a password",
         [](auto c, auto r) { return oxadmin_domain_create(c, "d", "a", nullptr, "", r); }},
        {"delete with registry 2", [](auto c, auto r) { return oxadmin_domain_delete(c, "d", 2, r); }},
        {"delete without a domain", [](auto c, auto r) { return oxadmin_domain_delete(c, nullptr, 0, r); }},
        {"setdescription without one",
         [](auto c, auto r) { return oxadmin_domain_setdescription(c, "d", nullptr, r); }},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_domain_get(c, "d", nullptr, r); }},
        {"get without a domain", [&](auto c, auto r) { return oxadmin_domain_get(c, nullptr, &domain, r); }},
        {"list without a count", [&](auto c, auto r) { return oxadmin_domain_list(c, nullptr, &ids, r); }},
        {"list without an array", [&](auto c, auto r) { return oxadmin_domain_list(c, &count, nullptr, r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        // A refused call puts the invalid-argument status into the response, in the UTF8 codeset
        // when a context is given.
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        // A null context is refused the same way and still fills the response with the
        // invalid-argument status.
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
        // A null response pointer is refused as well, and the count check below shows that it sent
        // nothing either.
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what << ": without a response";
    }
    EXPECT_EQ(server.count(), 0u);
    // No refused get wrote a handle.
    EXPECT_EQ(domain, nullptr);
}

TEST(Domains, GetMakesAHandleOnlyFromAnOkReply) {
    StubServer server;
    server.replyOk(domainRecord("sales", "the sales people"));
    oxadmin_domain domain = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_domain_get(server.ctx, "sales", &domain, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(domain, nullptr);
    EXPECT_STREQ(oxadmin_domain_getid(domain), "sales");
    EXPECT_STREQ(oxadmin_domain_getdescription(domain), "the sales people");
    EXPECT_EQ(soxadmin_memory::classOf(domain), static_cast<std::uint32_t>(OX_CLASS_DOMAIN));
    oxadmin_free(domain);

    server.replyFailure(kNoSuchDomain);
    // A non-null sentinel shows that the failure path writes nullptr instead of leaving the
    // caller's value.
    domain = reinterpret_cast<oxadmin_domain>(0x1);
    EXPECT_EQ(oxadmin_domain_get(server.ctx, "nowhere", &domain, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(domain, nullptr);
    EXPECT_EQ(rsp.code(), kNoSuchDomain);

    // Both getters return nullptr for a null handle instead of failing.
    EXPECT_EQ(oxadmin_domain_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_domain_getdescription(nullptr), nullptr);
}

TEST(Domains, ListReturnsEveryDomainOrNothing) {
    StubServer server;
    // The reply lists one name value per domain, and the array keeps their order.
    RVObject names;
    names.addStringValue("name", "Default");
    names.addStringValue("name", "sales");
    server.replyOk(names);
    Response rsp;
    unsigned int count = 0;
    char** ids = nullptr;
    ASSERT_EQ(oxadmin_domain_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"Default", "sales"}));
    freeArray(count, ids);

    // An ok reply with no name values yields count 0 and a null array, not an empty allocated one;
    // the 0x1 sentinel shows that ids is overwritten.
    server.replyOk();
    ids = reinterpret_cast<char**>(0x1);
    ASSERT_EQ(oxadmin_domain_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);

    // A refusal clears count and ids as well, and passes the server's status on.
    server.replyFailure(kNoSuchDomain);
    EXPECT_EQ(oxadmin_domain_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(rsp.code(), kNoSuchDomain);
}

TEST(Domains, TheAdministratorsPasswordNeverReachesTheTrace) {
    TraceCapture trace(9);
    StubServer server;
    Response rsp;
    ASSERT_EQ(oxadmin_domain_create(server.ctx, "sales", "boss", "Xy9-secret", "desc", rsp.out()), OXADMIN_TRUE);
    const std::string t = trace.text();
    EXPECT_EQ(t.find("Xy9-secret"), std::string::npos) << t;
    // The entry line names every argument, with the password replaced by ***, and the raw password
    // appears nowhere in the captured text.
    EXPECT_NE(t.find("bca.14:4 API ENTRY: oxadmin_domain_create() -- ctx = sec_master@Default; domainid = sales; "
                     "adminid = boss; password = ***; description = desc\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("API EXIT: oxadmin_domain_create()\n"), std::string::npos) << t;
}

}  // namespace

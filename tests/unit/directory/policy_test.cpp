/*
 * Tests the password and account policy calls at two levels. Each global oxadmin_context_set/get
 * function and its oxadmin_user_ counterpart for one user id must send the same command code, and
 * the per-user payload adds userid after the value. Setters are judged by the value text they
 * send. Getters are judged by how a queued reply text lands in their output pointers. Failing
 * calls are judged by the response status and the stub's send count. Table tests build a fresh
 * StubServer per case, so lastCode and lastPayload describe only that case; tests that must prove
 * nothing was sent share one server and check its count once at the end.
 */
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// Status that every argument check gives when it fails before sending; the invalid-argument test
// compares rsp.code() with it.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// A setter at both levels: the global one, and the per-user one for "bob".
struct SetCase {
    // Label streamed after each failing expectation so the row can be found.
    const char* what;
    // The call without a user id; its payload is only value="...".
    Op global;
    // The same arguments with "bob" inserted after the context; its payload adds userid="bob".
    Op perUser;
    // Command code that both levels must record; global and per-user calls share it.
    std::uint32_t code;
    // Text expected inside value="...", for example "unset" whenever the minpwdlen flag after the
    // length is 1, whatever the length.
    const char* value;
};

// Expands to two comma-separated lambdas, so one macro use fills both the global and perUser
// fields of a SetCase. The key is pasted into both function names and the same trailing arguments
// go to both: OX_SET(minpwdlen, 8, 0) calls oxadmin_context_setminpwdlen(c, 8, 0, r) and
// oxadmin_user_setminpwdlen(c, "bob", 8, 0, r).
#define OX_SET(key, ...)                                                                             \
    [](auto c, auto r) { return oxadmin_context_set##key(c, __VA_ARGS__, r); },                      \
        [](auto c, auto r) { return oxadmin_user_set##key(c, "bob", __VA_ARGS__, r); }

TEST(Policy, SettersSendTheEncodedValueGloballyOrForOneUser) {
    // The rows show precedence. Accexpdate with its flag after the seconds at 1 sends "unlimited"
    // and drops the 5. Maxconcurwebsess with both middle flags raised sends "displace".
    // Disabletimeint with its flag raised sends "0" in place of 300. Todaccess joins days, start,
    // end and reference with colons, or sends "unset" when its last argument is 1.
    const SetCase cases[] = {
        {"minpwdlen", OX_SET(minpwdlen, 8, 0), 13626, "8"},
        {"minpwdlen unset wins", OX_SET(minpwdlen, 8, 1), 13626, "unset"},
        {"maxpwdage", OX_SET(maxpwdage, 86400, 0), 13612, "86400"},
        {"accexpdate unlimited ignores the seconds", OX_SET(accexpdate, 5, 1, 0), 13606, "unlimited"},
        {"accexpdate latest", OX_SET(accexpdate, 2082779999u, 0, 0), 13606, "2082779999"},
        {"maxlgnfails", OX_SET(maxlgnfails, 5, 0), 13600, "5"},
        {"maxlgnfails unset", OX_SET(maxlgnfails, 10, 1), 13600, "unset"},
        {"maxconcurwebsess displace wins", OX_SET(maxconcurwebsess, 0, 1, 1, 0), 13639, "displace"},
        {"maxconcurwebsess unlimited", OX_SET(maxconcurwebsess, 0, 0, 1, 0), 13639, "unlimited"},
        {"maxconcurwebsess count", OX_SET(maxconcurwebsess, 3, 0, 0, 0), 13639, "3"},
        {"disabletimeint disabled", OX_SET(disabletimeint, 300, 1, 0), 13602, "0"},
        {"disabletimeint seconds", OX_SET(disabletimeint, 300, 0, 0), 13602, "300"},
        {"maxpwdrepchars", OX_SET(maxpwdrepchars, 2, 0), 13616, "2"},
        {"minpwdalphas", OX_SET(minpwdalphas, 4, 0), 13618, "4"},
        {"minpwdnonalphas", OX_SET(minpwdnonalphas, 1, 0), 13620, "1"},
        {"pwdspaces allowed", OX_SET(pwdspaces, 1, 0), 13624, "true"},
        {"pwdspaces refused", OX_SET(pwdspaces, 0, 0), 13624, "false"},
        {"todaccess weekdays 8 to 17 local", OX_SET(todaccess, 62, 480, 1020, 0, 0), 13636, "62:480:1020:0"},
        {"todaccess unset", OX_SET(todaccess, 62, 480, 1020, 0, 1), 13636, "unset"},
    };
    // A new server per row, so the recorded code and payload can only come from this row's two
    // calls.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        // The global call is checked first, because the per-user call replaces what lastCode and
        // lastPayload report.
        EXPECT_EQ(c.global(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), std::string("value=\"") + c.value + "\"") << c.what;
        EXPECT_EQ(c.perUser(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        // The same value text, then a space and userid="bob"; in every row the user id follows the
        // value.
        EXPECT_EQ(server.lastPayload(), std::string("value=\"") + c.value + "\" userid=\"bob\"") << c.what;
    }
}

// A getter's outputs in argument order (unused ones stay 99).
struct Outs {
    // No reply in the getter table yields 99, so an output the getter never wrote still reads 99;
    // the todaccess rows rely on this.
    unsigned int v[4] = {99, 99, 99, 99};
    // The unset output is kept apart from v, since its position in the argument list differs from
    // getter to getter.
    unsigned int unset = 99;
};
using Get = std::function<oxadmin_boolean(oxadmin_context, Outs&, oxadmin_response*)>;

struct GetCase {
    const char* what;
    Get global;
    Get perUser;
    std::uint32_t code;
    // Text the stub returns under the attribute "value".
    const char* reply;
    // Expected v[0], v[1] and so on in order; only as many entries as listed are compared.
    std::vector<unsigned int> values;
    // Expected unset output.
    unsigned int unset;
};

// Works like OX_SET, but each lambda also takes the Outs o that the trailing arguments point into.
// One row thus states which outputs a getter writes and in what order. Maxconcurwebsess passes
// &o.unset second, after the count and before its two flags.
#define OX_GET(key, ...)                                                                                      \
    [](auto c, Outs& o, auto r) { return oxadmin_context_get##key(c, __VA_ARGS__, r); },                      \
        [](auto c, Outs& o, auto r) { return oxadmin_user_get##key(c, "bob", __VA_ARGS__, r); }
// For getters with one value output followed by the unset flag, such as minpwdlen.
#define OX_GET1(key) OX_GET(key, &o.v[0], &o.unset)
// For getters with a value and one flag before unset: the seconds and unlimited for accexpdate, or
// the seconds and disabled for disabletimeint.
#define OX_GET2(key) OX_GET(key, &o.v[0], &o.v[1], &o.unset)

TEST(Policy, GettersReportExactlyWhatTheTextSays) {
    // "unset" raises the unset output and zeroes the value. For disabletimeint, "0" also raises
    // the disabled flag. Pwdspaces gives 1 only for the exact text "true", so "TRUE" reads 0.
    // Todaccess writes its four outputs only when all four numbers are present, so "unset" and
    // "62:480" leave them at 99.
    const GetCase cases[] = {
        {"minpwdlen", OX_GET1(minpwdlen), 13627, "8", {8}, 0},
        {"minpwdlen unset", OX_GET1(minpwdlen), 13627, "unset", {0}, 1},
        {"maxpwdage", OX_GET1(maxpwdage), 13613, "86400", {86400}, 0},
        {"accexpdate unlimited", OX_GET2(accexpdate), 13607, "unlimited", {0, 1}, 0},
        {"accexpdate seconds", OX_GET2(accexpdate), 13607, "1700000000", {1700000000, 0}, 0},
        {"maxlgnfails", OX_GET1(maxlgnfails), 13601, "5", {5}, 0},
        {"maxconcurwebsess displace", OX_GET(maxconcurwebsess, &o.v[0], &o.unset, &o.v[1], &o.v[2]), 13640,
         "displace", {0, 1, 0}, 0},
        {"maxconcurwebsess unlimited", OX_GET(maxconcurwebsess, &o.v[0], &o.unset, &o.v[1], &o.v[2]), 13640,
         "unlimited", {0, 0, 1}, 0},
        {"maxconcurwebsess count", OX_GET(maxconcurwebsess, &o.v[0], &o.unset, &o.v[1], &o.v[2]), 13640, "4",
         {4, 0, 0}, 0},
        {"disabletimeint 0 reads as disabled", OX_GET2(disabletimeint), 13603, "0", {0, 1}, 0},
        {"disabletimeint seconds", OX_GET2(disabletimeint), 13603, "300", {300, 0}, 0},
        {"maxpwdrepchars", OX_GET1(maxpwdrepchars), 13617, "2", {2}, 0},
        {"minpwdalphas", OX_GET1(minpwdalphas), 13619, "3", {3}, 0},
        {"minpwdnonalphas", OX_GET1(minpwdnonalphas), 13621, "1", {1}, 0},
        {"pwdspaces true", OX_GET1(pwdspaces), 13625, "true", {1}, 0},
        {"pwdspaces TRUE is not true", OX_GET1(pwdspaces), 13625, "TRUE", {0}, 0},
        {"pwdspaces false", OX_GET1(pwdspaces), 13625, "false", {0}, 0},
        {"todaccess", OX_GET(todaccess, &o.v[0], &o.v[1], &o.v[2], &o.v[3], &o.unset), 13637, "62:480:1020:1",
         {62, 480, 1020, 1}, 0},
        {"todaccess unset leaves the window alone", OX_GET(todaccess, &o.v[0], &o.v[1], &o.v[2], &o.v[3], &o.unset),
         13637, "unset", {99, 99, 99, 99}, 1},
        {"todaccess not four numbers leaves the window alone",
         OX_GET(todaccess, &o.v[0], &o.v[1], &o.v[2], &o.v[3], &o.unset), 13637, "62:480", {99, 99, 99, 99}, 0},
    };
    for (const auto& c : cases) {
        // Each row runs through both getters. Iterating over pointers lets the payload check
        // compare with &c.global to know which one ran.
        for (const Get* get : {&c.global, &c.perUser}) {
            // A fresh server per call, with the reply queued before the call, so the getter
            // decodes c.reply.
            StubServer server;
            RVObject reply;
            reply.addStringValue("value", c.reply);
            server.replyOk(reply);
            // A new Outs per call, so outputs left by the global run cannot satisfy the per-user
            // checks.
            Outs o;
            Response rsp;
            EXPECT_EQ((*get)(server.ctx, o, rsp.out()), OXADMIN_TRUE) << c.what;
            EXPECT_EQ(server.lastCode(), c.code) << c.what;
            // Getters send an empty payload for the global value and only userid="bob" for one
            // user; the command code alone selects the policy.
            EXPECT_EQ(server.lastPayload(), get == &c.global ? "" : R"(userid="bob")") << c.what;
            for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(o.v[i], c.values[i]) << c.what << " #" << i;
            EXPECT_EQ(o.unset, c.unset) << c.what;
        }
    }
}

TEST(Policy, AFailedGetReportsUnsetAndZeroValues) {
    StubServer server;
    // The only reply queued in this test; the todaccess call below also expects FALSE without
    // queuing another.
    server.replyFailure(0x14C012F7u);
    Response rsp;
    Outs o;
    EXPECT_EQ(oxadmin_user_getmaxconcurwebsess(server.ctx, "nobody", &o.v[0], &o.unset, &o.v[1], &o.v[2], rsp.out()),
              OXADMIN_FALSE);
    // The server's status is handed back in the response unchanged.
    EXPECT_EQ(rsp.code(), 0x14C012F7u);
    EXPECT_EQ(o.unset, 1u);
    // The sum is zero only if the count and both flags were cleared.
    EXPECT_EQ(o.v[0] + o.v[1] + o.v[2], 0u);

    // A separate Outs, so the 99 markers start fresh for the time-of-day call.
    Outs window;
    EXPECT_EQ(oxadmin_context_gettodaccess(server.ctx, &window.v[0], &window.v[1], &window.v[2], &window.v[3],
                                           &window.unset, rsp.out()),
              OXADMIN_FALSE);
    // Todaccess on failure raises unset but, unlike maxconcurwebsess, leaves its four window
    // values as given.
    EXPECT_EQ(window.unset, 1u);
    EXPECT_EQ(window.v[0], 99u) << "the time-of-day values are left as they were";
}

// These values pass the argument checks but are refused before sending. The call fails, the
// response carries a refusal status tagged with the context's code set, and the stub records no
// send.
TEST(Policy, RefusedSettingsAreNotSent) {
    // Read once at test start; the past-expiry row subtracts 60 seconds from it, so that value is
    // already behind the setter's clock.
    const auto now = static_cast<unsigned int>(std::time(nullptr));
    struct Case {
        const char* what;
        Op op;
        std::uint32_t status;
    } cases[] = {
        {"expiry in the past", [&](auto c, auto r) { return oxadmin_context_setaccexpdate(c, now - 60, 0, 0, r); },
         0x14C52FEBu},
        {"expiry after 2035", [](auto c, auto r) { return oxadmin_user_setaccexpdate(c, "bob", 2082780000u, 0, 0, r); },
         0x14C52FEBu},
        {"no sessions", [](auto c, auto r) { return oxadmin_context_setmaxconcurwebsess(c, 0, 0, 0, 0, r); },
         0x14C52B60u},
    };
    for (const auto& c : cases) {
        // The context reports code set "local", and the refusal is expected to carry that same
        // code set.
        StubServer server("local");
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), c.status) << c.what;
        EXPECT_EQ(rsp.codeset(), "local") << c.what;
        // A count of zero shows that each refusal came before any command went out.
        EXPECT_EQ(server.count(), 0u) << c.what;
    }
}

// Every row must fail with the invalid-argument status in code set "UTF8". One shared server must
// record no send at all.
TEST(Policy, InvalidArgumentsFailWithoutSending) {
    // Targets for the getter rows; each row only needs non-null addresses besides the one null
    // pointer it tests.
    unsigned int a = 0, b = 0, c3 = 0;
    // The rows pass flags of 2 and a null user id. They also pass length 0, todaccess days 128, a
    // start of 600 after an end of 599, an end of 1440, a reference or unset flag of 2, and one
    // null output pointer in each getter.
    Op cases[] = {
        [](auto c, auto r) { return oxadmin_context_setminpwdlen(c, 0, 1, r); },  // checked even when unset
        [](auto c, auto r) { return oxadmin_user_setminpwdlen(c, "bob", 0, 0, r); },
        [](auto c, auto r) { return oxadmin_context_setminpwdlen(c, 8, 2, r); },
        [](auto c, auto r) { return oxadmin_user_setmaxpwdage(c, nullptr, 5, 0, r); },
        [](auto c, auto r) { return oxadmin_context_setaccexpdate(c, 0, 2, 0, r); },
        [](auto c, auto r) { return oxadmin_context_setmaxconcurwebsess(c, 1, 2, 0, 0, r); },
        [](auto c, auto r) { return oxadmin_user_setmaxconcurwebsess(c, "bob", 1, 0, 2, 0, r); },
        [](auto c, auto r) { return oxadmin_context_setdisabletimeint(c, 1, 2, 0, r); },
        [](auto c, auto r) { return oxadmin_user_setpwdspaces(c, "bob", 2, 0, r); },
        [](auto c, auto r) { return oxadmin_context_settodaccess(c, 128, 0, 0, 0, 0, r); },
        [](auto c, auto r) { return oxadmin_context_settodaccess(c, 62, 600, 599, 0, 0, r); },
        [](auto c, auto r) { return oxadmin_user_settodaccess(c, "bob", 62, 0, 1440, 0, 0, r); },
        [](auto c, auto r) { return oxadmin_user_settodaccess(c, "bob", 62, 0, 10, 2, 0, r); },
        [](auto c, auto r) { return oxadmin_context_settodaccess(c, 62, 0, 10, 0, 2, r); },
        [&](auto c, auto r) { return oxadmin_user_getmaxlgnfails(c, nullptr, &a, &b, r); },
        [&](auto c, auto r) { return oxadmin_context_getmaxpwdage(c, nullptr, &b, r); },
        [&](auto c, auto r) { return oxadmin_context_getmaxconcurwebsess(c, &a, &b, nullptr, &c3, r); },
        [&](auto c, auto r) { return oxadmin_user_gettodaccess(c, "bob", &a, &b, &c3, &a, nullptr, r); },
    };
    StubServer server;
    // The row index is streamed with each expectation, since these rows carry no labels.
    int i = 0;
    for (const auto& op : cases) {
        Response rsp;
        EXPECT_EQ(op(server.ctx, rsp.out()), OXADMIN_FALSE) << "case " << i;
        EXPECT_EQ(rsp.code(), kInvalid) << "case " << i;
        EXPECT_EQ(rsp.codeset(), "UTF8") << "case " << i;
        ++i;
    }
    // One check after the loop covers every row.
    EXPECT_EQ(server.count(), 0u);
}

// An empty user id is treated like none: the user_ setter and getter send exactly the global
// payloads, without a userid attribute.
TEST(Policy, AnEmptyUserIdAddressesTheGlobalValue) {
    StubServer server;
    Response rsp;
    unsigned int failures = 0, unset = 0;
    EXPECT_EQ(oxadmin_user_setmaxlgnfails(server.ctx, "", 5, 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(server.lastPayload(), R"(value="5")");
    EXPECT_EQ(oxadmin_user_getmaxlgnfails(server.ctx, "", &failures, &unset, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(server.lastPayload(), "");
}

// Expected lines are searched for as substrings, so other trace lines may come between them.
TEST(Policy, TraceLines) {
    TraceCapture trace;
    StubServer server;
    RVObject reply;
    reply.addStringValue("value", "true");
    // The reply "true" makes the getter's exit line report allowed = 1.
    server.replyOk(reply);
    Response rsp;
    unsigned int allowed = 0, unset = 0;
    // The calls after the first two each fail one check: length 0, days 128, start 10 after end 9,
    // and days 128 again through the global setter.
    oxadmin_context_getpwdspaces(server.ctx, &allowed, &unset, rsp.out());
    oxadmin_user_setminpwdlen(server.ctx, "bob", 8, 0, rsp.out());
    oxadmin_context_setminpwdlen(server.ctx, 0, 0, rsp.out());
    oxadmin_user_settodaccess(server.ctx, "bob", 128, 0, 0, 0, 0, rsp.out());
    oxadmin_user_settodaccess(server.ctx, "bob", 1, 10, 9, 0, 0, rsp.out());
    oxadmin_context_settodaccess(server.ctx, 128, 0, 0, 0, 0, rsp.out());
    // The entry lines carry a "bca.<n>:4" prefix that differs between the context getter and the
    // user setter, and list the context as sec_master@Default followed by each argument.
    const std::string t = trace.text();
    for (const char* line : {
             "bca.0:4 API ENTRY: oxadmin_context_getpwdspaces() -- ctx = sec_master@Default",
             "API EXIT: oxadmin_context_getpwdspaces() returns \nallowed = 1; unset = 0",
             "bca.1:4 API ENTRY: oxadmin_user_setminpwdlen() -- ctx = sec_master@Default; userid = bob; length= 8; "
             "unset = 0",
             "API EXIT: oxadmin_user_setminpwdlen\n",
             "API EXIT: oxadmin_context_setminpwdlen() returned OXADMIN_FALSE, length < 1",
             "API EXIT: oxadmin_user_settodaccess() returned OXADMIN_FALSE, invalid days specified",
             "API EXIT: oxadmin_user_settodaccess() returned OXADMIN_FALSE, invalid timerange specified",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    EXPECT_EQ(t.find("oxadmin_context_settodaccess() returned"), std::string::npos)
        << "the global setter reports bad windows without a line of its own";
}

}  // namespace

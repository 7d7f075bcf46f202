/*
 * Checks the three trace formatters. The context dump writes user@domain into a caller's buffer
 * and truncates to fit. The response dump writes one bracketed group per message with code, text
 * and modifier, also truncated. The list dump returns a heap string of the items joined by single
 * blanks, which the caller releases with free.
 */
#include "adminapi/frame/context.h"
#include "adminapi/frame/memory.h"
#include "stub_protocol.h"
#include "runtime/names/cmd_response.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

soxadmin_context* makeContext(const char* user, const char* domain) {
    auto* proto = new StubProtocol(user, domain);
    return oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, proto, "UTF8", "mgmt");
}

TEST(Dumps, ContextDumpIsBoundedByTheBuffer) {
    soxadmin_context* ctx = makeContext("admin", "Default");
    char buf[64];
    EXPECT_STREQ(oxadmin_ctx_dump_trace(buf, sizeof buf, ctx), "admin@Default");
    char small[5];
    // Five bytes hold four characters plus the terminator, so "admin@Default" becomes "admi".
    EXPECT_STREQ(oxadmin_ctx_dump_trace(small, sizeof small, ctx), "admi");
    EXPECT_STREQ(oxadmin_ctx_dump_trace(buf, sizeof buf, nullptr), "NULL");
    oxadmin_free(ctx);  // deletes the protocol too (leak-checked under the sanitizers)

    soxadmin_context* local = oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, new StubProtocol("", ""), "local", "");
    // With an empty user and an empty domain, only the separator is left.
    EXPECT_STREQ(oxadmin_ctx_dump_trace(buf, sizeof buf, local), "@");
    oxadmin_free(local);
}

TEST(Dumps, ResponseDumpHasOneGroupPerMessage) {
    OXCmdResponse r;
    r.addMsg(0x14C012F7u, 3, ZUTF8String_6_0("no such user"));
    r.addMsg(0x1005B38Au, 0, ZUTF8String_6_0("bad"));
    char buf[256];
    // Each group is "[ code text modifier ] "; the code is printed with an upper-case 0X prefix
    // and lower-case hex digits.
    EXPECT_STREQ(oxadmin_rsp_dump_trace(buf, sizeof buf, &r), "[ 0X14c012f7 no such user 3 ] [ 0X1005b38a bad 0 ] ");
    char small[10];
    // Ten bytes keep the first nine characters of the full dump.
    EXPECT_STREQ(oxadmin_rsp_dump_trace(small, sizeof small, &r), "[ 0X14c01");
}

TEST(Dumps, ListDumpJoinsWithSingleBlanks) {
    const char* abc[] = {"a", "b", "c"};
    struct Case { const char** strings; int count; const char* want; } cases[] = {
        {abc, 3, "a b c"}, {abc, 1, "a"}, {abc, 0, ""}, {abc, -2, ""}, {nullptr, 3, ""},
    };
    for (const auto& c : cases) {
        char* s = oxadmin_list_dump_trace(c.strings, c.count);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.want);
        std::free(s);
    }
    const char* withNull[] = {"x", nullptr};
    char* s = oxadmin_list_dump_trace(withNull, 2);
    // A null entry is written as the word NULL.
    EXPECT_STREQ(s, "x NULL");
    std::free(s);
}

}  // namespace

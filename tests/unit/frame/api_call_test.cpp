/*
 * Exercises the call frame (OxApiCall) through sampleGet, a small operation built the way exported
 * functions are, and the typed handles made from a reply. sampleGet keeps the order the frame
 * expects: build the call, trace the entry, run start with the argument checks, clear the
 * out-argument, build a reply, trace the exit, then finish, which turns the reply into the
 * caller's response. The tests call it with null, invalid and valid arguments. They read the trace
 * through TraceCapture and the response through the public accessors.
 */
#include "adminapi/frame/api_call.h"
#include "adminapi/frame/handle.h"
#include "stub_protocol.h"

#include "trace_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A stand-in operation written on the frame, as every exported function is.
oxadmin_boolean sampleGet(soxadmin_context* ctx, const char* userid, void** out, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Users, "oxadmin_sample_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_sample_get() -- ctx = %s; userid = %s\n", call.ctxDump(), oxS(userid));
    // start gets one check per argument, in argument order; the second test expects a failed check
    // to return false with a kInvalidArgument response before *out is written.
    if (!call.start({call.hasContext(), userid != nullptr, out != nullptr})) return OXADMIN_FALSE;
    *out = nullptr;
    OXCmdResponse reply;
    // An empty user id adds one message to the reply; the third test expects finish to return
    // OXADMIN_FALSE and reason 1 for that reply.
    if (call.in(userid).isEmpty()) reply.addMsg(0x14C012F7u);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_sample_get()\n");
    return call.finish(reply);
}

soxadmin_context* makeContext(const char* codeset) {
    auto* proto = new StubProtocol;
    return oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, proto, codeset, "Default");
}

TEST(ApiFrame, NullResponseWritesItsExitLineAndNothingElse) {
    TraceCapture trace;
    // A non-null marker value, so the test can see whether the failed call wrote through out.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(sampleGet(nullptr, nullptr, &out, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    std::string t = trace.text();
    EXPECT_NE(t.find("API ENTRY: oxadmin_sample_get() -- ctx = NULL; userid = NULL"), std::string::npos) << t;
    EXPECT_NE(t.find("API EXIT: oxadmin_sample_get() returned OXADMIN_FALSE, rsp is NULL"), std::string::npos) << t;
    EXPECT_NE(t.find(" bca.1:4 "), std::string::npos) << "lines carry component, sub-component and level: " << t;
}

TEST(ApiFrame, ArgumentChecksFailInOrderWithTheRightCodeSet) {
    soxadmin_context* ctx = makeContext("UTF8");
    void* out = reinterpret_cast<void*>(0x1);
    // The first case has no context, so its response takes the "local" code set; the other two
    // take the context's "UTF8".
    struct Case { soxadmin_context* ctx; const char* userid; void** out; const char* codeset; } cases[] = {
        {nullptr, "bob", &out, "local"},  // no context: code set "local"
        {ctx, nullptr, &out, "UTF8"},
        {ctx, "bob", nullptr, "UTF8"},
    };
    for (const auto& c : cases) {
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(sampleGet(c.ctx, c.userid, c.out, &rsp), OXADMIN_FALSE);
        ASSERT_NE(rsp, nullptr);
        EXPECT_EQ(oxadmin_response_getcode(rsp, 0), oxstatus::kInvalidArgument);
        EXPECT_EQ(rsp->codesetName.str(), c.codeset);
        EXPECT_EQ(out, reinterpret_cast<void*>(0x1)) << "out-arguments are untouched on a failed check";
        oxadmin_free(rsp);
    }
    oxadmin_free(ctx);
}

TEST(ApiFrame, ReplyBecomesTheCallersResponse) {
    TraceCapture trace;
    soxadmin_context* ctx = makeContext("local");
    void* out = reinterpret_cast<void*>(0x1);
    // rsp starts as a non-null marker, so finish must overwrite whatever the caller left in it.
    oxadmin_response rsp = reinterpret_cast<oxadmin_response>(0x1);
    EXPECT_EQ(sampleGet(ctx, "bob", &out, &rsp), OXADMIN_TRUE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(oxadmin_response_getok(rsp), OXADMIN_TRUE);
    EXPECT_EQ(rsp->codesetName.str(), "local");
    oxadmin_free(rsp);
    // The same context is reused; an empty user id gives the failing reply built in sampleGet.
    EXPECT_EQ(sampleGet(ctx, "", &out, &rsp), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 0), 0x14C012F7u);
    EXPECT_EQ(oxadmin_response_getreason(rsp), 1u);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
    // The context dump is user@domain, taken from StubProtocol's default credentials.
    EXPECT_NE(trace.text().find("ctx = sec_master@Default; userid = bob"), std::string::npos);
}

TEST(Handles, HoldTextsInTheCallersCodeSetAndFreeEverything) {
    soxadmin_context* ctx = makeContext("UTF8");
    RVObject reply;
    reply.addStringValue("loginid", "j\xC3\xBCrgen");
    reply.addBooleanValue("accountvalid", true);
    using UserLike = soxadmin_text_handle<3>;
    auto* h = oxMakeHandle<UserLike>(OX_CLASS_USER, reply, ZUTF8String_6_0("j\xC3\xBCrgen"), *ctx,
                                     std::array<const char*, 3>{"loginid", "description", "dn"});
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->text(0), "j\xC3\xBCrgen");
    EXPECT_STREQ(h->text(1), "");  // absent attribute: empty text
    EXPECT_EQ(h->text(3), nullptr);
    EXPECT_TRUE(h->boolean("accountvalid"));
    oxadmin_free(h);  // through the class id and the virtual destructor; leak-checked under ASan
    oxadmin_free(ctx);
}

}  // namespace

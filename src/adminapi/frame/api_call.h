// The one frame of every exported operation. An operation is written as:
//
//   OxApiCall call(OxFamily::Users, "oxadmin_user_get", ctx, rsp);
//   OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_get() -- ctx = %s; userid = %s\n", call.ctxDump(), oxS(userid));
//   if (!call.start({call.hasContext(), userid != nullptr, user != nullptr})) return OXADMIN_FALSE;
//   *user = nullptr;
//   ... one command method ...
//   OX_TRACE_CALL(call, "API EXIT: oxadmin_user_get()\n");
//   return call.finish(reply);
//
// (the last two lines are call.finishTraced(reply) when the EXIT line is that plain one). The
// helpers for name arrays, lists and handles are in call_io.h.
//
// start() does the checks every operation shares, in the fixed order: a NULL response pointer
// writes the "rsp is NULL" EXIT line and fails with nothing allocated; then the argument checks
// in the order the operation lists them, the first failure giving a failure response for the
// invalid-argument status (code set "local" without a context); then *rsp is cleared.
// Trace arguments are evaluated only when the line is on.
#pragma once

#include "adminapi/frame/context.h"
#include "adminapi/frame/response.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>
#include <initializer_list>

// Trace sub-components of the library's handle, one per family of operations.
enum class OxFamily : unsigned {
    Context = 0,
    Users = 1,
    Groups = 2,
    Acl = 4,
    ProtObj = 5,
    ObjSpace = 6,
    Config = 7,
    SsoWeb = 8,
    SsoGroup = 9,
    SsoCred = 10,
    Action = 11,
    Server = 12,
    Pop = 13,
    Domain = 14,
    AuthzRule = 15,
    Decision = 16,
};

constexpr int OX_API_LEVEL = 4;
constexpr int OX_DETAIL_LEVEL = 9;
constexpr int OX_DUMP_SIZE = 8192;

// A trace argument for a text that may be NULL.
inline const char* oxS(const char* text) { return text ? text : "NULL"; }

class OxApiCall {
public:
    OxApiCall(OxFamily family, const char* name, soxadmin_context* ctx, oxadmin_response* rsp)
        : sub_(static_cast<unsigned>(family)), name_(name), ctx_(ctx), rsp_(rsp) {}
    OxApiCall(const OxApiCall&) = delete;
    OxApiCall& operator=(const OxApiCall&) = delete;

    bool tracing() const { return rv_svc_enabled(bca_svc_handle, sub_, OX_API_LEVEL); }
    // Writes one API line on the family's sub-component (callers test tracing() first).
    void write(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    // "userid@domain" of the context (or "NULL"), for the ENTRY line.
    const char* ctxDump();

    bool hasContext() const { return ctx_ != nullptr; }
    soxadmin_context& ctx() const { return *ctx_; }
    const char* name() const { return name_; }

    bool start(std::initializer_list<bool> checks);
    // The rsp check alone (for operations whose remaining checks are not plain conditions).
    bool responseGiven() const;

    // Every operation ends through one of these, or finish or finishTraced below.
    // Stores a failure response for status and fails.
    oxadmin_boolean fail(std::uint32_t status = oxstatus::kInvalidArgument) const;
    // Writes "API EXIT: <name>() returned OXADMIN_FALSE, <reason>\n", then fails with status.
    oxadmin_boolean failWith(std::uint32_t status, const char* reason) const;
    // Writes the same line for a failure that hands back no response (the library could not make
    // what it returns, or there is no rsp): the operation then returns OXADMIN_FALSE.
    void traceFailure(const char* reason) const;

    // A caller's text as UTF-8 (the context's code-set rule; NULL gives the empty text).
    ZUTF8String_6_0 in(const char* text) const { return ctx_ ? ctx_->input(text) : ZUTF8String_6_0(text); }
    // Hands the caller the reply as its response (the operation wrote its own EXIT line); the
    // result is the reply's ok flag.
    oxadmin_boolean finish(const OXCmdResponse& reply) const { return copyAndReturnResponse(reply, rsp_, ctx_); }
    // Writes "API EXIT: <name>()\n", then finish(reply).
    oxadmin_boolean finishTraced(const OXCmdResponse& reply) const;

private:
    unsigned sub_;
    const char* name_;
    soxadmin_context* ctx_;
    oxadmin_response* rsp_;
    char dump_[OX_DUMP_SIZE];  // filled only when a line is written
};

#define OX_TRACE_CALL(call, ...)                        \
    do {                                                \
        if ((call).tracing()) (call).write(__VA_ARGS__); \
    } while (0)

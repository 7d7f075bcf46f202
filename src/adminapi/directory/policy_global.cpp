// The global account and password policy (oxadmin_context_set<key> / _get<key>, trace
// sub-component 0). Each function is its own ENTRY and EXIT lines around the shared machinery.
#include "adminapi/directory/policy_call.h"

#include <oxadmin/oxadmin.h>

namespace {
using namespace oxpolicyapi;
// Each OxApiCall in this file is built with the context family and each operation targets
// oxGlobalPolicy(), so call.start never asks for a userid here.
constexpr OxFamily kFamily = OxFamily::Context;
}  // namespace

// kMinLength checks unset before length. With unset = 2 the call fails with no reason. With unset
// = 0 and length = 0 it fails with "length < 1", which the global setter traces too because that
// rule is not per-user-only.
OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdlen(oxadmin_context ctx, unsigned int length, unsigned int unset,
                                                         oxadmin_response* rsp) {
    // The call object is built before the ENTRY trace because the trace reads call.ctxDump().
    OxApiCall call(kFamily, "oxadmin_context_setminpwdlen", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setminpwdlen() -- ctx = %s; length = %i; unset = %i\n",
                  call.ctxDump(), length, unset);
    // The braced list fills the four-value array from the front, so {length} puts length in slot 0
    // and leaves the rest 0. The exit lambda runs only after every check has passed and the
    // command was sent.
    return oxPolicySet(call, kMinPwdLen, oxGlobalPolicy(), {length}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setminpwdlen()\n"); });
}

// Fails at call.start if ctx is missing or if length or unset is null. Otherwise length ends up as
// the number field of the value policyGet filled, and unset is 1 when that value is not marked
// set.
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdlen(oxadmin_context ctx, unsigned int* length,
                                                         unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getminpwdlen", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getminpwdlen() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMinPwdLen, oxGlobalPolicy(), {length}, unset, [&] {
        // Dereferencing the outs here relies on oxPolicyGetSend having already rejected null ones;
        // this lambda is never reached when that check fails.
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getminpwdlen() returns length = %i; unset = %i\n", *length,
                      *unset);
    });
}

// kUnsetFlag bounds only unset, to 0 or 1, so any seconds value reaches the command's number
// field.
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxpwdage(oxadmin_context ctx, unsigned int seconds,
                                                         unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setmaxpwdage", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setmaxpwdage() -- ctx = %s; seconds = %i; unset = %i\n",
                  call.ctxDump(), seconds, unset);
    return oxPolicySet(call, kMaxPwdAge, oxGlobalPolicy(), {seconds}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setmaxpwdage()\n"); });
}

// Follows the same path as the other single-number getters: seconds is zeroed, then replaced by
// the number field of the value read back.
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxpwdage(oxadmin_context ctx, unsigned int* seconds,
                                                         unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getmaxpwdage", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getmaxpwdage() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMaxPwdAge, oxGlobalPolicy(), {seconds}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getmaxpwdage() returns seconds = %i; unset = %i\n", *seconds,
                      *unset);
    });
}

// kOneFlag bounds unlimited (slot 1) and then unset, each to 0 or 1, and leaves seconds unchecked.
// seconds goes to the value's number and unlimited to its unlimited field.
OXADMIN_API oxadmin_boolean oxadmin_context_setaccexpdate(oxadmin_context ctx, unsigned int seconds,
                                                          unsigned int unlimited, unsigned int unset,
                                                          oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setaccexpdate", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_setaccexpdate() -- ctx = %s; seconds = %i; unlimited = %i; unset = %i\n",
                  call.ctxDump(), seconds, unlimited, unset);
    return oxPolicySet(call, kAccExpDate, oxGlobalPolicy(), {seconds, unlimited}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setaccexpdate()\n"); });
}

// Both seconds and unlimited must be non-null. The outs array follows kExpiry's order, seconds
// then unlimited, so each pointer receives the matching field.
OXADMIN_API oxadmin_boolean oxadmin_context_getaccexpdate(oxadmin_context ctx, unsigned int* seconds,
                                                          unsigned int* unlimited, unsigned int* unset,
                                                          oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getaccexpdate", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getaccexpdate() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kAccExpDate, oxGlobalPolicy(), {seconds, unlimited}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_getaccexpdate() returns seconds = %i; unlimited = %i; unset = %i\n",
                      *seconds, *unlimited, *unset);
    });
}

// Only unset is checked. For example, failures = 0 with unset = 1 is sent with the value's set
// flag at 0 and its number at 0.
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxlgnfails(oxadmin_context ctx, unsigned int failures,
                                                           unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setmaxlgnfails", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setmaxlgnfails() -- ctx = %s; failures = %i; unset = %i\n",
                  call.ctxDump(), failures, unset);
    return oxPolicySet(call, kMaxLgnFails, oxGlobalPolicy(), {failures}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setmaxlgnfails()\n"); });
}

// failures must be non-null as well as unset; after the read it holds the value's number field.
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxlgnfails(oxadmin_context ctx, unsigned int* failures,
                                                           unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getmaxlgnfails", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getmaxlgnfails() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMaxLgnFails, oxGlobalPolicy(), {failures}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getmaxlgnfails() returns failures = %i; unset = %i\n",
                      *failures, *unset);
    });
}

// kTwoFlags checks displace, then unlimited, then unset, each against 1, and leaves sessions
// unbounded. None of these rules carries a reason, so any failure here is traced without one.
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxconcurwebsess(oxadmin_context ctx, unsigned int sessions,
                                                                unsigned int displace, unsigned int unlimited,
                                                                unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setmaxconcurwebsess", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_setmaxconcurwebsess() -- ctx = %s; sessions = %i; displace = %i; "
                  "unlimited = %i unset = %i; \n",
                  call.ctxDump(), sessions, displace, unlimited, unset);
    // Argument order matches kSessions: sessions to number, displace to displace, unlimited to
    // unlimited.
    return oxPolicySet(call, kMaxConcurWebSess, oxGlobalPolicy(), {sessions, displace, unlimited}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setmaxconcurwebsess()\n"); });
}

// The C parameters put unset before displace, but the outs array follows kSessions' slot order
// (sessions, displace, unlimited) and unset is passed separately. The mapping therefore does not
// follow parameter position.
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxconcurwebsess(oxadmin_context ctx, unsigned int* sessions,
                                                                unsigned int* unset, unsigned int* displace,
                                                                unsigned int* unlimited, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getmaxconcurwebsess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getmaxconcurwebsess() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMaxConcurWebSess, oxGlobalPolicy(), {sessions, displace, unlimited}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_getmaxconcurwebsess() returns sessions = %i; displace = %i unlimited "
                      "= %i; unset = %i\n",
                      *sessions, *displace, *unlimited, *unset);
    });
}

// disable is slot 1 and must be 0 or 1 under kOneFlag. seconds goes to the value's number
// unchecked.
OXADMIN_API oxadmin_boolean oxadmin_context_setdisabletimeint(oxadmin_context ctx, unsigned int seconds,
                                                              unsigned int disable, unsigned int unset,
                                                              oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setdisabletimeint", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_setdisabletimeint() -- ctx = %s; seconds = %i; disable = %i; "
                  "unset = %i\n",
                  call.ctxDump(), seconds, disable, unset);
    return oxPolicySet(call, kDisableTimeInt, oxGlobalPolicy(), {seconds, disable}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setdisabletimeint()\n"); });
}

// seconds and disable receive the number and disable fields in kDisableTime's order, after being
// zeroed.
OXADMIN_API oxadmin_boolean oxadmin_context_getdisabletimeint(oxadmin_context ctx, unsigned int* seconds,
                                                              unsigned int* disable, unsigned int* unset,
                                                              oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getdisabletimeint", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getdisabletimeint() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kDisableTimeInt, oxGlobalPolicy(), {seconds, disable}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_getdisabletimeint() returns seconds = %i; disable = %i; unset = %i\n",
                      *seconds, *disable, *unset);
    });
}

// kUnsetFlag leaves chars unchecked, so the only argument failure possible after the ctx check is
// unset above 1.
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxpwdrepchars(oxadmin_context ctx, unsigned int chars,
                                                              unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setmaxpwdrepchars", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setmaxpwdrepchars() -- ctx = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), chars, unset);
    return oxPolicySet(call, kMaxPwdRepChars, oxGlobalPolicy(), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setmaxpwdrepchars()\n"); });
}

// chars reads the number field. A value the server reports as not set still overwrites chars with
// whatever the read value holds.
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxpwdrepchars(oxadmin_context ctx, unsigned int* chars,
                                                              unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getmaxpwdrepchars", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getmaxpwdrepchars() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMaxPwdRepChars, oxGlobalPolicy(), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getmaxpwdrepchars() returns chars = %i; unset = %i\n", *chars,
                      *unset);
    });
}

// Same checks as the other kUnsetFlag setters: ctx, then unset <= 1.
OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdalphas(oxadmin_context ctx, unsigned int chars,
                                                            unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setminpwdalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setminpwdalphas() -- ctx = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), chars, unset);
    return oxPolicySet(call, kMinPwdAlphas, oxGlobalPolicy(), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setminpwdalphas()\n"); });
}

// Like every non-window getter, the outs are cleared to 0 before the request, so they never keep
// the caller's earlier contents.
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdalphas(oxadmin_context ctx, unsigned int* chars,
                                                            unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getminpwdalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getminpwdalphas() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMinPwdAlphas, oxGlobalPolicy(), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getminpwdalphas() returns chars = %i; unset = %i\n", *chars,
                      *unset);
    });
}

// chars is sent unchecked. unset = 1 sends the value with its set flag 0, and chars still occupies
// the number field.
OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdnonalphas(oxadmin_context ctx, unsigned int chars,
                                                               unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setminpwdnonalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setminpwdnonalphas() -- ctx = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), chars, unset);
    return oxPolicySet(call, kMinPwdNonAlphas, oxGlobalPolicy(), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setminpwdnonalphas()\n"); });
}

// Requires chars and unset to be non-null; either missing fails the call before any command is
// sent.
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdnonalphas(oxadmin_context ctx, unsigned int* chars,
                                                               unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getminpwdnonalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getminpwdnonalphas() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kMinPwdNonAlphas, oxGlobalPolicy(), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getminpwdnonalphas() returns chars = %i; unset = %i\n", *chars,
                      *unset);
    });
}

// kFirstFlag bounds slot 0, here allowed, to 0 or 1, unlike the number policies whose slot 0 is
// unchecked. For example, allowed = 2 fails with no traced reason.
OXADMIN_API oxadmin_boolean oxadmin_context_setpwdspaces(oxadmin_context ctx, unsigned int allowed,
                                                         unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_setpwdspaces", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setpwdspaces() -- ctx = %s; allowed = %i; unset = %i\n",
                  call.ctxDump(), allowed, unset);
    return oxPolicySet(call, kPwdSpaces, oxGlobalPolicy(), {allowed}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setpwdspaces()\n"); });
}

// allowed is filled from the value's allowed field, not its number field, because kSpaces maps its
// one slot there.
OXADMIN_API oxadmin_boolean oxadmin_context_getpwdspaces(oxadmin_context ctx, unsigned int* allowed,
                                                         unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_getpwdspaces", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getpwdspaces() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kPwdSpaces, oxGlobalPolicy(), {allowed}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getpwdspaces() returns \nallowed = %i; unset = %i\n", *allowed,
                      *unset);
    });
}

// kWindow checks days <= 127, start <= end, end <= 1439, reference <= 1 and unset <= 1, in that
// order. As the global setter, it fails without a traced reason even on the first three, because
// their reasons are per-user-only. For example, start = 600 with end = 540 stops at the second
// rule.
OXADMIN_API oxadmin_boolean oxadmin_context_settodaccess(oxadmin_context ctx, unsigned int days, unsigned int start,
                                                         unsigned int end, unsigned int reference, unsigned int unset,
                                                         oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_settodaccess", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_settodaccess() -- ctx = %s; days = %i; start = %i; end = %i; reference = "
                  "%i; unset = %i\n",
                  call.ctxDump(), days, start, end, reference, unset);
    // The four values fill a time-of-day window, not the command value's own fields, and reach the
    // server only as the text formatTimeOfDay builds from that window.
    return oxPolicySet(call, kTodAccess, oxGlobalPolicy(), {days, start, end, reference}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_context_settodaccess()\n"); });
}

// Unlike the other getters, the outs are not zeroed first. If the server reports no window, or its
// text does not scan, days, start, end and reference keep what the caller passed in, while unset
// is still written.
OXADMIN_API oxadmin_boolean oxadmin_context_gettodaccess(oxadmin_context ctx, unsigned int* days, unsigned int* start,
                                                         unsigned int* end, unsigned int* reference,
                                                         unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_context_gettodaccess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_gettodaccess() -- ctx = %s\n", call.ctxDump());
    return oxPolicyGet(call, kTodAccess, oxGlobalPolicy(), {days, start, end, reference}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_gettodaccess() returns days = %i; start = %i; end = %i; reference = "
                      "%i; unset = %i\n",
                      *days, *start, *end, *reference, *unset);
    });
}

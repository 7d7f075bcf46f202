// One user's account and password policy (oxadmin_user_set<key> / _get<key>, trace
// sub-component 1). Each function is its own ENTRY and EXIT lines around the shared machinery.
#include "adminapi/directory/policy_call.h"

#include <oxadmin/oxadmin.h>

namespace {
using namespace oxpolicyapi;
// Each OxApiCall here is built with the users family and each operation passes
// oxUserPolicy(userid), so call.start also fails when userid is null.
constexpr OxFamily kFamily = OxFamily::Users;
}  // namespace

// Checks run ctx, userid, unset <= 1, then length >= 1. A null userid fails at call.start before
// any rule runs, and length = 0 with unset = 0 fails with the "length < 1" reason.
OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdlen(oxadmin_context ctx, const char* userid, unsigned int length,
                                                      unsigned int unset, oxadmin_response* rsp) {
    // The call object is built before the ENTRY trace because the trace reads call.ctxDump().
    OxApiCall call(kFamily, "oxadmin_user_setminpwdlen", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setminpwdlen() -- ctx = %s; userid = %s; length= %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), length, unset);
    // The userid reaches the command through targetUser, which passes it through call.in. The
    // values follow the same slot mapping as the global setter.
    return oxPolicySet(call, kMinPwdLen, oxUserPolicy(userid), {length}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setminpwdlen\n"); });
}

// Needs ctx, a non-null userid, length and unset; if any one is missing, the call fails at
// call.start and the exit lambda never runs.
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdlen(oxadmin_context ctx, const char* userid, unsigned int* length,
                                                      unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getminpwdlen", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getminpwdlen() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMinPwdLen, oxUserPolicy(userid), {length}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getminpwdlen returns length = %i; unset = %i\n", *length, *unset);
    });
}

// Only unset is bounded, to 0 or 1; seconds passes unchecked into the value's number field.
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxpwdage(oxadmin_context ctx, const char* userid, unsigned int seconds,
                                                      unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setmaxpwdage", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setmaxpwdage() -- ctx = %s; userid = %s; seconds = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), seconds, unset);
    return oxPolicySet(call, kMaxPwdAge, oxUserPolicy(userid), {seconds}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setmaxpwdage()\n"); });
}

// seconds is zeroed, then set from the number field of the user's value as read back.
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxpwdage(oxadmin_context ctx, const char* userid, unsigned int* seconds,
                                                      unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getmaxpwdage", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getmaxpwdage() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMaxPwdAge, oxUserPolicy(userid), {seconds}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getmaxpwdage() returns seconds = %i; unset = %i\n", *seconds,
                      *unset);
    });
}

// unlimited must be 0 or 1 and is checked before unset, so unlimited = 5 with unset = 3 fails on
// the unlimited rule. Neither rule carries a reason.
OXADMIN_API oxadmin_boolean oxadmin_user_setaccexpdate(oxadmin_context ctx, const char* userid, unsigned int seconds,
                                                       unsigned int unlimited, unsigned int unset,
                                                       oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setaccexpdate", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setaccexpdate() -- ctx = %s; userid = %s; seconds = %i; unlimited = %i; "
                  "unset = %i\n",
                  call.ctxDump(), oxS(userid), seconds, unlimited, unset);
    // seconds and unlimited fill slots 0 and 1 in kExpiry's order; slots 2 and 3 stay 0 and are
    // not copied.
    return oxPolicySet(call, kAccExpDate, oxUserPolicy(userid), {seconds, unlimited}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setaccexpdate()\n"); });
}

// Both outs and unset must be non-null. seconds receives the number field and unlimited the
// unlimited field.
OXADMIN_API oxadmin_boolean oxadmin_user_getaccexpdate(oxadmin_context ctx, const char* userid, unsigned int* seconds,
                                                       unsigned int* unlimited, unsigned int* unset,
                                                       oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getaccexpdate", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getaccexpdate() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kAccExpDate, oxUserPolicy(userid), {seconds, unlimited}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getaccexpdate returns seconds = %i; unlimited = %i; unset = %i\n",
                      *seconds, *unlimited, *unset);
    });
}

// Apart from the ctx and userid checks, only unset <= 1 is enforced; failures goes to the number
// field as given.
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxlgnfails(oxadmin_context ctx, const char* userid,
                                                        unsigned int failures, unsigned int unset,
                                                        oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setmaxlgnfails", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setmaxlgnfails() -- ctx = %s; userid = %s; failures = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), failures, unset);
    return oxPolicySet(call, kMaxLgnFails, oxUserPolicy(userid), {failures}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setmaxlgnfails()\n"); });
}

// failures and unset are overwritten only once call.start passes; on a null userid they are left
// untouched.
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxlgnfails(oxadmin_context ctx, const char* userid,
                                                        unsigned int* failures, unsigned int* unset,
                                                        oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getmaxlgnfails", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getmaxlgnfails() -- ctx = %s; userid = %s;", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMaxLgnFails, oxUserPolicy(userid), {failures}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getmaxlgnfails() -- failures= %i; unset = %i\n", *failures,
                      *unset);
    });
}

// displace and unlimited must each be 0 or 1, checked in that order before unset; sessions is
// unbounded. These rules have no reasons, so the per-user setter fails them bare too.
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxconcurwebsess(oxadmin_context ctx, const char* userid,
                                                             unsigned int sessions, unsigned int displace,
                                                             unsigned int unlimited, unsigned int unset,
                                                             oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setmaxconcurwebsess", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setmaxconcurwebsess() -- ctx = %s; userid = %s; sessions = %i; displace = "
                  "%i unlimited = %i unset = %i;\n",
                  call.ctxDump(), oxS(userid), sessions, displace, unlimited, unset);
    // The list order follows kSessions, so displace lands in the value's displace field and
    // unlimited in its unlimited field.
    return oxPolicySet(call, kMaxConcurWebSess, oxUserPolicy(userid), {sessions, displace, unlimited}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setmaxconcurwebsess()\n"); });
}

// As in the global getter, unset sits before displace in the C parameters, but the outs array is
// built in slot order and unset goes separately.
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxconcurwebsess(oxadmin_context ctx, const char* userid,
                                                             unsigned int* sessions, unsigned int* unset,
                                                             unsigned int* displace, unsigned int* unlimited,
                                                             oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getmaxconcurwebsess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getmaxconcurwebsess() -- ctx = %s; userid = %s", call.ctxDump(),
                  oxS(userid));
    // All three outs and unset are non-null by the time the exit lambda dereferences them, because
    // call.start rejected any null one.
    return oxPolicyGet(call, kMaxConcurWebSess, oxUserPolicy(userid), {sessions, displace, unlimited}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_user_getmaxconcurwebsess() -- sessions= %i; displace =%i; unlimited = %i "
                      "unset = %i;\n ",
                      *sessions, *displace, *unlimited, *unset);
    });
}

// disable (slot 1) must be 0 or 1 under kOneFlag; seconds is unchecked.
OXADMIN_API oxadmin_boolean oxadmin_user_setdisabletimeint(oxadmin_context ctx, const char* userid,
                                                           unsigned int seconds, unsigned int disable,
                                                           unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setdisabletimeint", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setdisabletimeint() -- ctx = %s; userid = %s; seconds = %i; disable = %i; "
                  "unset = %i\n",
                  call.ctxDump(), oxS(userid), seconds, disable, unset);
    return oxPolicySet(call, kDisableTimeInt, oxUserPolicy(userid), {seconds, disable}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setdisabletimeint()\n"); });
}

// seconds and disable are zeroed first, then take the value's number and disable fields.
OXADMIN_API oxadmin_boolean oxadmin_user_getdisabletimeint(oxadmin_context ctx, const char* userid,
                                                           unsigned int* seconds, unsigned int* disable,
                                                           unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getdisabletimeint", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getdisabletimeint() -- ctx = %s; userid = %s;", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kDisableTimeInt, oxUserPolicy(userid), {seconds, disable}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getdisabletimeint returns seconds = %i; disable = %i; unset = %i\n",
                      *seconds, *disable, *unset);
    });
}

// Only unset is bounded; chars goes unchecked to the number field of this user's value.
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxpwdrepchars(oxadmin_context ctx, const char* userid,
                                                           unsigned int chars, unsigned int unset,
                                                           oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setmaxpwdrepchars", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setmaxpwdrepchars() -- ctx = %s; userid = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), chars, unset);
    return oxPolicySet(call, kMaxPwdRepChars, oxUserPolicy(userid), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setmaxpwdrepchars()\n"); });
}

// Requires a non-null userid as well as chars and unset, then reports the number field of the
// value read back.
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxpwdrepchars(oxadmin_context ctx, const char* userid,
                                                           unsigned int* chars, unsigned int* unset,
                                                           oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getmaxpwdrepchars", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getmaxpwdrepchars() -- ctx = %s; userid = %s;", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMaxPwdRepChars, oxUserPolicy(userid), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getmaxpwdrepchars returns chars = %i; unset = %i\n", *chars,
                      *unset);
    });
}

// Same rule set as the other single-number setters: after ctx and userid, only unset <= 1.
OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdalphas(oxadmin_context ctx, const char* userid, unsigned int chars,
                                                         unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setminpwdalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setminpwdalphas() -- ctx = %s; userid = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), chars, unset);
    return oxPolicySet(call, kMinPwdAlphas, oxUserPolicy(userid), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setminpwdalphas()\n"); });
}

// chars is overwritten with the number field even when the reply marks the value as not set.
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdalphas(oxadmin_context ctx, const char* userid, unsigned int* chars,
                                                         unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getminpwdalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getminpwdalphas() -- ctx = %s; userid = %s;", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMinPwdAlphas, oxUserPolicy(userid), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getminpwdalphas returns chars = %i; unset = %i\n", *chars, *unset);
    });
}

// chars is unchecked. unset = 1 sends the value with its set flag 0, whatever chars holds.
OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdnonalphas(oxadmin_context ctx, const char* userid,
                                                            unsigned int chars, unsigned int unset,
                                                            oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setminpwdnonalphas", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_setminpwdnonalphas() -- ctx = %s; userid = %s; chars = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), chars, unset);
    return oxPolicySet(call, kMinPwdNonAlphas, oxUserPolicy(userid), {chars}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setminpwdnonalphas()\n"); });
}

// A null chars or unset fails at call.start, before any command is sent for this user.
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdnonalphas(oxadmin_context ctx, const char* userid,
                                                            unsigned int* chars, unsigned int* unset,
                                                            oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getminpwdnonalphas", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getminpwdnonalphas() -- ctx = %s; userid = %s;", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kMinPwdNonAlphas, oxUserPolicy(userid), {chars}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getminpwdnonalphas() -- chars = %i; unset = %i\n", *chars, *unset);
    });
}

// allowed is slot 0 and must be 0 or 1; allowed = 2 fails without a reason because kFirstFlag's
// rules carry none.
OXADMIN_API oxadmin_boolean oxadmin_user_setpwdspaces(oxadmin_context ctx, const char* userid, unsigned int allowed,
                                                      unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_setpwdspaces", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_setpwdspaces() -- ctx = %s; userid = %s; allowed = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), allowed, unset);
    return oxPolicySet(call, kPwdSpaces, oxUserPolicy(userid), {allowed}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_setpwdspaces()\n"); });
}

// allowed takes the value's allowed field, not its number field, per kSpaces.
OXADMIN_API oxadmin_boolean oxadmin_user_getpwdspaces(oxadmin_context ctx, const char* userid, unsigned int* allowed,
                                                      unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_getpwdspaces", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_getpwdspaces() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kPwdSpaces, oxUserPolicy(userid), {allowed}, unset, [&] {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_user_getpwdspaces() returns allowed = %i; unset = %i\n", *allowed,
                      *unset);
    });
}

// Only the per-user setter traces kWindow's reasons. days = 128 fails with "invalid days
// specified"; start = 600 with end = 540, or end = 1440, fails with "invalid timerange specified".
// reference or unset above 1 still fails with no reason.
OXADMIN_API oxadmin_boolean oxadmin_user_settodaccess(oxadmin_context ctx, const char* userid, unsigned int days,
                                                      unsigned int start, unsigned int end, unsigned int reference,
                                                      unsigned int unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_settodaccess", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_user_settodaccess() -- ctx = %s; userid = %s; days = %i; start = %i; end = %i; "
                  "reference = %i; unset = %i\n",
                  call.ctxDump(), oxS(userid), days, start, end, reference, unset);
    // The window's text form, built by formatTimeOfDay, is what carries days, start, end and
    // reference to the server for this user.
    return oxPolicySet(call, kTodAccess, oxUserPolicy(userid), {days, start, end, reference}, unset,
                       [&] { OX_TRACE_CALL(call, "API EXIT: oxadmin_user_settodaccess()\n"); });
}

// The outs are left as passed when no window is reported or its text does not scan, yet unset is
// written either way. unset = 0 therefore does not by itself mean the four values were filled.
OXADMIN_API oxadmin_boolean oxadmin_user_gettodaccess(oxadmin_context ctx, const char* userid, unsigned int* days,
                                                      unsigned int* start, unsigned int* end, unsigned int* reference,
                                                      unsigned int* unset, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_user_gettodaccess", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_gettodaccess() -- ctx = %s; userid = %s\n", call.ctxDump(),
                  oxS(userid));
    return oxPolicyGet(call, kTodAccess, oxUserPolicy(userid), {days, start, end, reference}, unset, [&] {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_user_gettodaccess returns days = %i; start = %i; end = %i; reference = %i; "
                      "unset = %i\n",
                      *days, *start, *end, *reference, *unset);
    });
}

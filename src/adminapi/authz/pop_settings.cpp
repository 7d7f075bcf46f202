// The POP setters (trace sub-component 13): each checks its values before anything is sent, then
// reads the POP, changes its one setting and writes the whole record back.
#include "adminapi/authz/pop_call.h"
#include "runtime/svc/statuses.h"
#include "wire/pop_record.h"

#include <oxadmin/oxadmin.h>

#include <cstring>
#include <utility>

using oxpop::Edit;

OXADMIN_API oxadmin_boolean oxadmin_pop_setdescription(oxadmin_context ctx, const char* popid, const char* description,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setdescription", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setdescription() -- ctx = %s; popid = %s; desc = %s\n", call.ctxDump(),
                  oxS(popid), oxS(description));
    // An empty description is accepted; only a null pointer is refused.
    if (!call.start({call.hasContext(), popid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    // The description goes through call.in, the same conversion the readers apply to popid, before
    // oxpop::setValues stores it.
    return oxpop::setValues(call, popid, std::pair{oxpop::kDescription, call.in(description)});
}

OXADMIN_API oxadmin_boolean oxadmin_pop_setwarnmode(oxadmin_context ctx, const char* popid, oxadmin_boolean warn_mode,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setwarnmode", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setwarnmode() -- ctx = %s; popid = %s; warn_mode= %i\n", call.ctxDump(),
                  oxS(popid), warn_mode);
    if (!call.start({call.hasContext(), popid != nullptr})) return OXADMIN_FALSE;
    // Any nonzero warn_mode is stored as true, so 2 and 1 set the same value.
    return oxpop::setValues(call, popid, std::pair{oxpop::kWarnMode, warn_mode != OXADMIN_FALSE});
}

OXADMIN_API oxadmin_boolean oxadmin_pop_setauditlevel(oxadmin_context ctx, const char* popid, unsigned int audit_level,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setauditlevel", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setauditlevel() -- ctx = %s; popid = %s; audit_level= %i\n",
                  call.ctxDump(), oxS(popid), audit_level);
    if (!call.start({call.hasContext(), popid != nullptr})) return OXADMIN_FALSE;
    // The range is checked before anything is sent; an audit_level equal to kMaxAuditLevel is
    // allowed.
    if (audit_level > oxpop::kMaxAuditLevel) return call.failWith(oxstatus::kInvalidArgument, "audit level is invalid");
    return oxpop::setValues(call, popid, std::pair{oxpop::kAuditLevel, audit_level});
}

OXADMIN_API oxadmin_boolean oxadmin_pop_setqop(oxadmin_context ctx, const char* popid, const char* qop_level,
                                               oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setqop", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setqop() -- ctx = %s; popid = %s; qop_level = %s\n", call.ctxDump(),
                  oxS(popid), oxS(qop_level));
    if (!call.start({call.hasContext(), popid != nullptr, qop_level != nullptr})) return OXADMIN_FALSE;
    // The name is checked only once the POP has been read: an unknown POP answers first.
    return oxpop::rewrite(call, popid, false, [&](RVObject& record, const char* scope) {
        // Matching uses strcmp, so it is exact and case-sensitive, and the first table entry with
        // that name supplies the stored value.
        for (const auto& qop : oxpop::kQopNames)
            if (std::strcmp(qop.name, qop_level) == 0) {
                oxReplace(record, scope, oxpop::kQop, qop.value);
                return Edit::Write;
            }
        OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_setqop() returned OXADMIN_FALSE, invalid QOP level\n");
        // Refusing here, after the read, means only a known POP ever reports an invalid QOP name.
        return Edit::Refuse;
    });
}

OXADMIN_API oxadmin_boolean oxadmin_pop_settod(oxadmin_context ctx, const char* popid, unsigned int days,
                                               unsigned int start, unsigned int end, unsigned int reference,
                                               oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_settod", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_pop_settod() -- ctx = %s; popid = %s; days = %i; start = %i; end = %i; "
                  "reference = %i\n",
                  call.ctxDump(), oxS(popid), days, start, end, reference);
    if (!call.start({call.hasContext(), popid != nullptr})) return OXADMIN_FALSE;
    // Only days above kMaxDays is refused; 0 passes.
    if (days > oxpop::kMaxDays) return call.failWith(oxstatus::kInvalidArgument, "days problem");
    // start equal to end passes, since only end < start is refused, and end bounds both through
    // kLastMinute. Example: start 540 and end 1020 are stored as 32400 and 61200.
    if (end < start || end > oxpop::kLastMinute) return call.failWith(oxstatus::kInvalidArgument, "start/end problem");
    // An out-of-range reference uses call.fail() rather than failWith with the invalid-argument
    // status.
    if (reference > oxpop::kMaxTimeReference) return call.fail();
    // The record keeps the window in seconds after midnight.
    return oxpop::setValues(call, popid, std::pair{oxpop::kDayAccess, days}, std::pair{oxpop::kStartAccess, start * 60},
                            std::pair{oxpop::kEndAccess, end * 60}, std::pair{oxpop::kTimeReference, reference});
}

// Sets the level of entry 0 of the text table, the level for every network not listed.
// oxadmin_pop_setipauth2 and oxadmin_pop_removeipauth2 route all-zero requests here.
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw2(oxadmin_context ctx, const char* popid, unsigned int level,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setanyothernw2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setanyothernw2() -- ctx = %s; popid = %s; level= %i\n", call.ctxDump(),
                  oxS(popid), level);
    if (!call.start({call.hasContext(), popid != nullptr})) return OXADMIN_FALSE;
    return oxpop::rewrite(call, popid, true, [&](RVObject& record, const char* scope) {
        // Entry 0 of the table is every other network; its level changes in place.
        if (!record.setIntegerValue(oxpop::kTextTable.level, 0, level, scope))
            record.addIntegerValue(oxpop::kTextTable.level, level, scope);
        // Write is returned on both paths, so the record is written back even when the level
        // already had this value.
        return Edit::Write;
    });
}

// Checks ctx and popid itself and fails through call.fail(), before oxadmin_pop_setanyothernw2
// runs its own checks.
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw(oxadmin_context ctx, const char* popid, unsigned int level,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setanyothernw", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setanyothernw() -- ctx = %s; popid = %s; level= %i\n", call.ctxDump(),
                  oxS(popid), level);
    if (!ctx || !popid) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_pop_setanyothernw()--one or more of input parameters --    ctx/popid "
                      "is NULL\n");
        return call.fail();
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_setanyothernw/returns oxadmin_pop_setanyothernw2()\n");
    return oxadmin_pop_setanyothernw2(ctx, popid, level, rsp);
}

// kForbidden is passed as an ordinary level with no checks here; oxadmin_pop_setanyothernw2 does
// them.
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw_forbidden(oxadmin_context ctx, const char* popid,
                                                                oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setanyothernw_forbidden", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setanyothernw_forbidden() -- ctx = %s; popid = %s\n", call.ctxDump(),
                  oxS(popid));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_setanyothernw_forbidden() returns/calls oxadmin_pop_setanyothernw2()\n");
    return oxadmin_pop_setanyothernw2(ctx, popid, oxpop::kForbidden, rsp);
}

// The same as oxadmin_pop_setanyothernw_forbidden except for its name in traces.
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw_forbidden2(oxadmin_context ctx, const char* popid,
                                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setanyothernw_forbidden2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_setanyothernw_forbidden2() -- ctx = %s; popid = %s\n", call.ctxDump(),
                  oxS(popid));
    OX_TRACE_CALL(call,
                  "API EXIT: oxadmin_pop_setanyothernw_forbidden2() returns/calls oxadmin_pop_setanyothernw2()\n");
    return oxadmin_pop_setanyothernw2(ctx, popid, oxpop::kForbidden, rsp);
}

// Reads the level of entry 0; *level is set to 0 first, so a failed read reports 0.
OXADMIN_API oxadmin_boolean oxadmin_pop_getanyothernw2(oxadmin_context ctx, const char* popid, unsigned int* level,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_getanyothernw2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_getanyothernw2(); for popid = %s \n", oxS(popid));
    if (!oxpop::start(call, rsp,
                      "API EXIT: oxadmin_pop_getanyothernw2() returned OXADMIN_FALSE, input parameter rsp is NULL\n",
                      {ctx != nullptr, popid != nullptr, level != nullptr},
                      "API EXIT: oxadmin_pop_getanyothernw2() returned OXADMIN_FALSE, input parameters ctx, popid "
                      "and/or level are NULL\n"))
        return OXADMIN_FALSE;
    *level = 0;
    const ZUTF8String_6_0 scope = call.in(popid);
    RVObject record;
    OXCmdResponse reply;
    if (oxpop::show(call, scope, record, reply, true)) {
        *level = record.integerValue(oxpop::kTextTable.level, 0, scope.getChars());
        OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_getanyothernw2() returns the level = %i and OXADMIN_TRUE\n", *level);
    }
    // finish(reply) runs on both paths, so a failed show still reports its reply.
    return call.finish(reply);
}

// The decision API (trace sub-component 16): deciders opened from a configuration file, checks
// asked of the authorization servers, and the answers' readers. Names and permissions go to the
// servers as they are given (UTF-8); there is no context to say otherwise.
#include "adminapi/frame/api_call.h"
#include "adminapi/frame/call_io.h"
#include "decision/decision_handles.h"
#include "runtime/azn/attrlist.h"
#include "runtime/svc/statuses.h"

#include <oxadmin/decision.h>

#include <vector>

// Ties the public status constant to the internal one, so statuses returned by
// oxadmin_decisions_status can be compared with the public name.
static_assert(OXADMIN_STATUS_DECISION_UNAVAILABLE == oxstatus::kDecisionUnavailable);

namespace {

constexpr OxFamily kFamily = OxFamily::Decision;

// The response of a check the servers did not decide: the status, and when no server answered,
// the last one's failure after it.
OXCmdResponse undecided(const oxdecision::Outcome& outcome) {
    OXCmdResponse reply;
    reply.addMsg(outcome.status);
    if (outcome.status == oxstatus::kDecisionUnavailable && outcome.whyStatus != 0)
        reply.addMsg(outcome.whyStatus, 0, ZUTF8String_6_0(outcome.why.c_str()));
    return reply;
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_decider_open(const char* cfg_file_name, unsigned int flags,
                                                 oxadmin_decider* decider, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_decider_open", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_decider_open() -- cfg_file_name = %s; flags = %u\n", oxS(cfg_file_name),
                  flags);
    // Cleared before the argument checks, so the caller sees null after any failure.
    if (decider) *decider = nullptr;
    // Each entry is one condition on the arguments; flags must be 0.
    if (!call.start({cfg_file_name != nullptr, flags == 0, decider != nullptr})) return OXADMIN_FALSE;

    oxdecision::Config config;
    std::string why;
    // A configuration error is reported with why as the message text and traced.
    if (std::uint32_t status = oxdecision::readConfig(cfg_file_name, config, why)) {
        OXCmdResponse reply;
        reply.addMsg(status, 0, ZUTF8String_6_0(why.c_str()));
        call.traceFailure(why.c_str());
        return call.finish(reply);
    }
    // Counted now because config is moved into the handle on the next line.
    const std::size_t servers = config.replicas.size();
    auto* made = oxMakeHandle<oxadmin_decider_s>(oxadmin_decider_s::kClass, std::move(config));
    if (!made) {
        call.traceFailure("decider is NULL");
        return OXADMIN_FALSE;
    }
    // If the response cannot be completed, the new handle is freed and *decider stays null.
    if (!call.finish(OXCmdResponse())) {
        oxadmin_free(made);
        call.traceFailure("rsp is NULL");
        return OXADMIN_FALSE;
    }
    *decider = made;
    OX_TRACE_CALL(call, "API EXIT: oxadmin_decider_open() returned decider = %p; %zu authorization servers\n",
                  static_cast<void*>(made), servers);
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_decider_close(oxadmin_decider decider, oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_decider_close", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_decider_close() -- decider = %p\n", static_cast<void*>(decider));
    if (!call.start({decider != nullptr})) return OXADMIN_FALSE;
    // Only the connections end; the handle stays open and is not freed here.
    decider->decider.close();
    return call.finishTraced(OXCmdResponse());
}

OXADMIN_API oxadmin_boolean oxadmin_decider_checkmany(oxadmin_decider decider, const char* user_id,
                                                      unsigned int count, const char** objects,
                                                      const char** permissions, azn_attrlist_h_t** appcontexts,
                                                      unsigned int explain, oxadmin_decisions* out,
                                                      oxadmin_response* rsp) {
    OxApiCall call(kFamily, "oxadmin_decider_checkmany", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_decider_checkmany() -- decider = %p; user_id = %s; count = %u; explain = %u\n",
                  static_cast<void*>(decider), oxS(user_id), count, explain);
    // Cleared first, so *out is null after any failure, including a refused batch.
    if (out) *out = nullptr;
    // count must be at least 1, every object and permission entry must be set, and explain must be
    // 0 or 1.
    if (!call.start({decider != nullptr, count > 0, oxAllSet(objects, count), oxAllSet(permissions, count),
                     explain <= 1, out != nullptr}))
        return OXADMIN_FALSE;

    oxdecide::Principal principal;
    // A null user_id leaves the principal with its default kind.
    if (user_id) {
        principal.kind = oxdecide::PrincipalKind::User;
        principal.loginId = user_id;
    }
    std::vector<oxdecide::Question> questions(count);
    for (unsigned int i = 0; i < count; ++i) {
        questions[i].object = objects[i];
        questions[i].permission = permissions[i];
        // A context handle that does not resolve is no context, as in an access check.
        if (appcontexts && appcontexts[i])
            questions[i].context = static_cast<const AznAttrList*>(azn_handle_resolve(*appcontexts[i]));
    }
    // Blocks while another thread's batch holds the decider.
    oxdecision::Outcome outcome = decider->decider.decide(principal, explain == 1, questions);

    // A refusal returns only the messages; no decisions handle is made.
    if (outcome.status != 0 && outcome.status != oxstatus::kDecisionUnavailable) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_decider_checkmany() returned OXADMIN_FALSE, refused (0x%08X) by %s\n",
                      outcome.status, outcome.why.c_str());
        return call.finish(undecided(outcome));
    }
    // When no server answered, a handle is still made whose answers are all denials, and the
    // messages explain why.
    const OXCmdResponse reply = outcome.status == 0 ? OXCmdResponse() : undecided(outcome);
    // Read before outcome is moved into the handle.
    const std::int64_t generation = outcome.generation;
    *out = oxMakeHandle<oxadmin_decisions_s>(oxadmin_decisions_s::kClass, std::move(outcome));
    if (!*out) {
        call.traceFailure("*out is NULL");
        return OXADMIN_FALSE;
    }
    // Traced only after the handle exists; an empty reply means every answer came from a server.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_decider_checkmany() returned %u answers of generation %lld%s\n", count,
                  static_cast<long long>(generation), reply.isOk() ? "" : ", every one denied: no server answered");
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_decider_check(oxadmin_decider decider, const char* user_id, const char* object,
                                                  const char* permission, azn_attrlist_h_t* appcontext,
                                                  unsigned int explain, oxadmin_decisions* out,
                                                  oxadmin_response* rsp) {
    const OxApiCall call(kFamily, "oxadmin_decider_check", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_decider_check() -- decider = %p; user_id = %s; object = %s\n",
                  static_cast<void*>(decider), oxS(user_id), oxS(object));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_decider_check() calls/returns oxadmin_decider_checkmany()\n");
    // The single question becomes one-element arrays, so all checks and the outcome handling are
    // those of checkmany.
    const char* objects[] = {object};
    const char* permissions[] = {permission};
    azn_attrlist_h_t* appcontexts[] = {appcontext};
    return oxadmin_decider_checkmany(decider, user_id, 1, objects, permissions, appcontexts, explain, out, rsp);
}

OXADMIN_API unsigned int oxadmin_decisions_count(oxadmin_decisions decisions) {
    const OxApiCall call(kFamily, "oxadmin_decisions_count", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_count()\n");
    // A null handle counts as no answers.
    return decisions ? static_cast<unsigned int>(decisions->answers.size()) : 0;
}

OXADMIN_API unsigned int oxadmin_decisions_result(oxadmin_decisions decisions, unsigned int i) {
    const OxApiCall call(kFamily, "oxadmin_decisions_result", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_result()\n");
    // Anything but a known index whose answer is permitted reads as denied, a null handle
    // included.
    return decisions && i < decisions->answers.size() && decisions->answers[i].permitted ? OXADMIN_ACCESS_PERMITTED
                                                                                          : OXADMIN_ACCESS_DENIED;
}

OXADMIN_API unsigned int oxadmin_decisions_status(oxadmin_decisions decisions, unsigned int i) {
    const OxApiCall call(kFamily, "oxadmin_decisions_status", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_status()\n");
    // A null handle or an out-of-range index gives 0.
    return decisions && i < decisions->answers.size() ? decisions->answers[i].status : 0;
}

OXADMIN_API azn_attrlist_h_t oxadmin_decisions_explanation(oxadmin_decisions decisions, unsigned int i) {
    const OxApiCall call(kFamily, "oxadmin_decisions_explanation", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_explanation()\n");
    // The index check is left to the handle's explanation method; a null handle gives the invalid
    // handle.
    return decisions ? decisions->explanation(i) : AZN_C_INVALID_HANDLE;
}

OXADMIN_API long long oxadmin_decisions_generation(oxadmin_decisions decisions) {
    const OxApiCall call(kFamily, "oxadmin_decisions_generation", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_generation()\n");
    // A null handle gives generation 0, the same as a batch no server answered.
    return decisions ? decisions->generation : 0;
}

OXADMIN_API long long oxadmin_decisions_stale_ms(oxadmin_decisions decisions) {
    const OxApiCall call(kFamily, "oxadmin_decisions_stale_ms", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_decisions_stale_ms()\n");
    if (!decisions) return 0;
    // UINT64_MAX, meaning never heard or no server answered, becomes -1; a null handle gives 0.
    return decisions->staleMs == UINT64_MAX ? -1 : static_cast<long long>(decisions->staleMs);
}

// What the functions that send one configuration command share: the reply handling of a
// context form, and the form without a context that runs it through a local context.
#pragma once

#include "adminapi/frame/api_call.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

namespace oxcfg {

inline bool given(const char* s) { return s && *s; }

// Sends through send() (which returns the reply or NULL) and hands the caller the reply.
template <class Send>
oxadmin_boolean sendAndFinish(const OxApiCall& call, Send send) {
    OXCmdResponse* reply = send();
    if (!reply) {
        OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, ctxRsp is NULL\n", call.name());
        return OXADMIN_FALSE;
    }
    return call.finish(reply);
}

// The form without a context: rsp is checked by the caller; run(ctx) is the "2" form.
template <class Run>
oxadmin_boolean throughLocalContext(oxadmin_response* rsp, Run run) {
    oxadmin_context ctx = nullptr;
    if (!oxadmin_context_createlocal(nullptr, nullptr, nullptr, "local", &ctx, rsp)) return OXADMIN_FALSE;
    if (*rsp) {
        oxadmin_free(*rsp);
        *rsp = nullptr;
    }
    const oxadmin_boolean result = run(ctx);
    oxadmin_response tmp = nullptr;
    oxadmin_context_delete(ctx, &tmp);
    if (tmp) oxadmin_free(tmp);
    oxadmin_free(ctx);
    return result;
}

}  // namespace oxcfg

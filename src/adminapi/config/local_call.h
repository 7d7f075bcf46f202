// What the functions that send one configuration command share: their argument test, and the
// form without a context that runs the context form through a local context.
#pragma once

#include "adminapi/frame/api_call.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

namespace oxcfg {

inline bool given(const char* s) { return s && *s; }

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

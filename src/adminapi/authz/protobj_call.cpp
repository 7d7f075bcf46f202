#include "adminapi/authz/protobj_call.h"

oxadmin_boolean oxFinishReturned(const OxApiCall& call, OXCmdResponse* reply) {
    if (!reply) {
        oxTraceFailure(call, "ctxRsp is NULL");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: %s()\n", call.name());
    return call.finish(reply);
}

void oxFreeArray(unsigned int count, char** array) {
    for (unsigned int i = 0; array && i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}

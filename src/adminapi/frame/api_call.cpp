/*
 * Implements the OxApiCall frame: trace output on the family's sub-component at the API level, the
 * context dump for ENTRY lines, the shared start checks, and the failure and finish paths that set
 * the caller's response.
 */
#include "adminapi/frame/api_call.h"

#include "runtime/svc/statuses.h"

#include <oxadmin/oxadmin.h>

#include <cstdarg>

// oxadmin.h must stay plain C, so it spells these codes out; they must stay the table's.
static_assert(OXADMIN_STATUS_INVALID_ARGUMENT == oxstatus::kInvalidArgument);
static_assert(OXADMIN_STATUS_NOT_SUPPORTED == oxstatus::kNotSupported);

void OxApiCall::write(const char* fmt, ...) const {
    va_list args;
    va_start(args, fmt);
    // __FILE__ and __LINE__ are this file's, so every API line reports this place rather than the
    // operation that wrote it.
    rv_svc__vdebug_utf8_withfile(bca_svc_handle, __FILE__, __LINE__, sub_, OX_API_LEVEL, fmt, args);
    va_end(args);
}

const char* OxApiCall::ctxDump() {
    dump_[0] = '\0';
    return oxadmin_ctx_dump_trace(dump_, OX_DUMP_SIZE, ctx_);
}

bool OxApiCall::responseGiven() const {
    if (rsp_) return true;
    traceFailure("rsp is NULL");
    return false;
}

// *rsp is cleared only after every check passes; a failing check stores its failure through
// fail(), and a NULL rsp leaves everything untouched.
bool OxApiCall::start(std::initializer_list<bool> checks) {
    if (!responseGiven()) return false;
    for (bool ok : checks)
        if (!ok) {
            fail();
            return false;
        }
    *rsp_ = nullptr;
    return true;
}

oxadmin_boolean OxApiCall::finishTraced(const OXCmdResponse& reply) const {
    OX_TRACE_CALL(*this, "API EXIT: %s()\n", name_);
    return finish(reply);
}

oxadmin_boolean OxApiCall::fail(std::uint32_t status) const { return oxFail(rsp_, status, ctx_); }

oxadmin_boolean OxApiCall::failWith(std::uint32_t status, const char* reason) const {
    traceFailure(reason);
    return fail(status);
}

void OxApiCall::traceFailure(const char* reason) const {
    OX_TRACE_CALL(*this, "API EXIT: %s() returned OXADMIN_FALSE, %s\n", name_, reason);
}

// The local context: carries out the local configuration commands in the caller's process,
// without a management server and without a login.
#include "adminapi/config/local_command_protocol.h"
#include "adminapi/frame/api_call.h"
#include "adminapi/frame/memory.h"
#include "runtime/mts/environment.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"

#include <oxadmin/oxadmin.h>

#include <new>

// The second parameter is ignored and userid is only traced. The context gets the codeset, the
// management domain name loaded from the environment and a new ADMLocalCommandProtocol.
OXADMIN_API oxadmin_boolean oxadmin_context_createlocal(const char* userid, const char*, const char* domain,
                                                        const char* codeset, oxadmin_context* ctxOut,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_createlocal", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_createlocal() -- userid = %s; domain = %s; codeset = %s\n",
                  oxS(userid), oxS(domain), oxS(codeset));
    oxmsg_init("oxadminapi");
    // Without rsp no failure can be reported, so the call returns at once.
    if (!rsp) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_createlocal() returned OXADMIN_FALSE, bad rsp passed in -- NULL\n");
        return OXADMIN_FALSE;
    }
    if (!soxadmin_context::validCodeset(codeset)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_createlocal() returned OXADMIN_FALSE, invalid codeset passed in\n");
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, "local");
        return OXADMIN_FALSE;
    }
    // The outputs are cleared only after every argument check, so a bad argument leaves *ctxOut
    // untouched.
    if (!ctxOut) {
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, codeset);
        return OXADMIN_FALSE;
    }
    *ctxOut = nullptr;
    *rsp = nullptr;

    MTSEnvironment env;
    // The environment file supplies the management domain name, and its load status goes into the
    // failure response.
    if (std::uint32_t status = env.load(rv_get_path("/opt/Ravelin/etc/rv.conf").c_str()); status != 0) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_createlocal() returned OXADMIN_FALSE, env.load for rv.conf file failed\n");
        *rsp = oxFailureResponse(status, codeset);
        return OXADMIN_FALSE;
    }
    auto* ctx = oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, nullptr, codeset, env.getMgmtDomainName().c_str());
    // The protocol is created only once the context exists; nothrow turns an allocation failure
    // into a null pointer instead of an exception.
    ADMLocalCommandProtocol* protocol = ctx ? new (std::nothrow) ADMLocalCommandProtocol : nullptr;
    if (!ctx || !protocol) {
        oxadmin_free(ctx);
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_context_createlocal() returned OXADMIN_FALSE, new context failed, ctx is NULL\n");
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, codeset);
        return OXADMIN_FALSE;
    }
    ctx->protocol = protocol;
    *ctxOut = ctx;
    // The success response is built from an empty command response and tagged "local".
    OXCmdResponse ok;
    *rsp = oxNewObject<soxadmin_response>(OX_CLASS_RESPONSE, ok, "local");
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_createlocal() returned OK.");
    return OXADMIN_TRUE;
}

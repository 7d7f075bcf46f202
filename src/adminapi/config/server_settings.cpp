// Single settings of a configured server: listening port and mode, key database password life,
// SSL timeout and application certificate (each one command naming the configuration file,
// carried out by a local context), and the server's own password.
#include "adminapi/config/config_helpers.h"
#include "adminapi/config/local_call.h"
#include "adminapi/config/short_names.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"

using namespace oxcfg;

namespace {

// Seconds used when the caller passes 0; the plug-in accepts 1 to 86400.
constexpr int kDefaultSslTimeout = 7200;

}  // namespace

// Only negatives are refused here; 0 goes on and the plug-in accepts it only while listening is
// off.
OXADMIN_API oxadmin_boolean oxadmin_cfg_setport2(oxadmin_context ctx, const char* cfg_file_name, int listening_port,
                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setport2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setport2 -- cfg_file_name = %s;listening_port = %i; \n",
                  oxS(cfg_file_name), listening_port);
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    if (listening_port < 0) return call.failWith(oxstatus::kInvalidArgument, "listening_port < 0");
    OXCmdResponse reply;
    ctx->protocol->cfgChgListeningPort(call.in(cfg_file_name), static_cast<std::uint32_t>(listening_port), reply);
    return call.finish(reply);
}

// Any nonzero enable_listening is sent as 1, so 2 turns listening on like 1.
OXADMIN_API oxadmin_boolean oxadmin_cfg_setlistening2(oxadmin_context ctx, const char* cfg_file_name,
                                                      unsigned int enable_listening, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setlistening2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setlistening2 -- cfg_file_name = %s; enable_listening = %i; \n",
                  oxS(cfg_file_name), static_cast<int>(enable_listening));
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->cfgChgListeningMode(call.in(cfg_file_name), enable_listening ? 1u : 0u, reply);
    return call.finish(reply);
}

// The life is in days; 0 goes on as it is and the plug-in stores 730 in its place.
OXADMIN_API oxadmin_boolean oxadmin_cfg_setkeyringpwd2(oxadmin_context ctx, const char* cfg_file_name,
                                                       int kdb_pwd_life, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setkeyringpwd2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setkeyringpwd2 -- cfg_file_name=%s;kdb_pwd_life=%i;\n",
                  oxS(cfg_file_name), kdb_pwd_life);
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    if (kdb_pwd_life < 0) return call.failWith(oxstatus::kInvalidArgument, "kdb_pwd_life < 0 ");
    OXCmdResponse reply;
    ctx->protocol->cfgChgKeyfilePwd(call.in(cfg_file_name), static_cast<std::uint32_t>(kdb_pwd_life), reply);
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setssltimeout2(oxadmin_context ctx, const char* cfg_file_name,
                                                       int ssl_timeout, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setssltimeout2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setssltimeout2 -- cfg_file_name=%s; ssl_timeout=%i;\n",
                  oxS(cfg_file_name), ssl_timeout);
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    if (ssl_timeout < 0) return call.failWith(oxstatus::kInvalidArgument, "ssl_timeout < 0");
    // 0 becomes 7200 and 300 stays 300; values above 86400 are not checked here but by the
    // plug-in.
    const int timeout = ssl_timeout == 0 ? kDefaultSslTimeout : ssl_timeout;
    OXCmdResponse reply;
    ctx->protocol->cfgChgSslTimeoutVal(call.in(cfg_file_name), static_cast<std::uint32_t>(timeout), reply);
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setapplicationcert2(oxadmin_context ctx, const char* cfg_file_name,
                                                            const char* appl_cert, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setapplicationcert2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setapplicationcert2() -- cfg_file_name=%s; appl_cert=%s\n",
                  oxS(cfg_file_name), oxS(appl_cert));
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    // appl_cert is not among the arguments checked by start, so null is refused here before
    // validateApplicationCertFile sees it; any nonzero result from that check also refuses the
    // file.
    if (!appl_cert || validateApplicationCertFile(appl_cert) != 0)
        return call.failWith(oxstatus::kInvalidArgument, "invalid application certfile argument");
    OXCmdResponse reply;
    // The certificate file is sent with kApplCertLabel, the label it is trusted under in the key
    // database.
    ctx->protocol->cfgSetApplDefinedCert(call.in(cfg_file_name), call.in(appl_cert), kApplCertLabel, reply);
    return call.finish(reply);
}

// ----- The same through a local context ----------------------------------------------------------

OXADMIN_API oxadmin_boolean oxadmin_cfg_setport(const char* cfg_file_name, int listening_port, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setport", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setport -- cfg_file_name = %s;listening_port = %i; \n",
                  oxS(cfg_file_name), listening_port);
    // Only the response is checked before the local context is made; negative ports are refused
    // inside oxadmin_cfg_setport2.
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_setport2(ctx, cfg_file_name, listening_port, rsp);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setlistening(const char* cfg_file_name, unsigned int enable_listening,
                                                     oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setlistening", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setlistening -- cfg_file_name = %s; enable_listening = %i; \n",
                  oxS(cfg_file_name), static_cast<int>(enable_listening));
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_setlistening2(ctx, cfg_file_name, enable_listening, rsp);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setkeyringpwd(const char* cfg_file_name, int kdb_pwd_life,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setkeyringpwd", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setkeyringpwd -- cfg_file_name=%s;kdb_pwd_life=%i;\n",
                  oxS(cfg_file_name), kdb_pwd_life);
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_setkeyringpwd2(ctx, cfg_file_name, kdb_pwd_life, rsp);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setssltimeout(const char* cfg_file_name, int ssl_timeout,
                                                      oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setssltimeout", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setssltimeout -- cfg_file_name=%s; ssl_timeout=%i;\n",
                  oxS(cfg_file_name), ssl_timeout);
    // A zero timeout is turned into the default inside the context variant, not here.
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_setssltimeout2(ctx, cfg_file_name, ssl_timeout, rsp);
    });
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_setapplicationcert(const char* cfg_file_name, const char* appl_cert,
                                                           oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setapplicationcert", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setapplicationcert() -- cfg_file_name=%s; appl_cert=%s\n",
                  oxS(cfg_file_name), oxS(appl_cert));
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_setapplicationcert2(ctx, cfg_file_name, appl_cert, rsp);
    });
}

// ----- The server's password ---------------------------------------------------------------------

OXADMIN_API oxadmin_boolean oxadmin_cfg_setsvrpwd(oxadmin_context ctx, const char* cfg_file_name,
                                                  const char* password, oxadmin_response* rsp) {
    // Needs a caller's context; it has no local-context variant. The password is traced only as
    // "***" or "NULL".
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setsvrpwd", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setsvrpwd -- cfg_file_name = %s; password = %s\n",
                  oxS(cfg_file_name), password ? "***" : "NULL");
    if (!call.start({call.hasContext(), given(password), given(cfg_file_name)})) return OXADMIN_FALSE;
    const std::string file = mapShortFileName(cfg_file_name);
    // An empty mapped name stops the call with call.fail() before anything is sent.
    if (file.empty()) return call.fail();
    ZUTF8String_6_0 secret = call.in(password);
    OXCmdResponse reply;
    ctx->protocol->cfgChgSvrPwd(call.in(file.c_str()), secret, reply);
    // The copy of the password is wiped as soon as the command returns, before the reply is
    // finished.
    oxrt::wipe(secret);
    return call.finish(reply);
}

// Adding, changing and removing an authorization server replica of a configuration file: one
// command each, carried out by a local context (with cfgReplica).
#include "adminapi/config/local_call.h"
#include "runtime/svc/statuses.h"

using namespace oxcfg;

// Needs a context, a file name and a host; the reply's messages come back through call.finish.
OXADMIN_API oxadmin_boolean oxadmin_cfg_addreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, int oxacld_port, int oxacld_rank,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_addreplica2", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_addreplica2() -- cfg_file_name=%s; oxacld_host = %s; oxacld_port=%i; "
                  "oxacld_rank=%i\n",
                  oxS(cfg_file_name), oxS(oxacld_host), oxacld_port, oxacld_rank);
    if (!call.start({call.hasContext(), given(cfg_file_name), given(oxacld_host)})) return OXADMIN_FALSE;
    // Negative numbers go on as they are: the configuration plug-in refuses them.
    OXCmdResponse reply;
    // Through the casts a port of -1 reaches the plug-in as 4294967295.
    ctx->protocol->cfgAddAuthznReplica(call.in(cfg_file_name), call.in(oxacld_host),
                                       static_cast<std::uint32_t>(oxacld_port),
                                       static_cast<std::uint32_t>(oxacld_rank), reply);
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_chgreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, int oxacld_port, int oxacld_rank,
                                                    oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_chgreplica2", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_chgreplica2() -- cfg_file_name=%s; oxacld_host = %s; oxacld_port=%i; "
                  "oxacld_rank=%i\n",
                  oxS(cfg_file_name), oxS(oxacld_host), oxacld_port, oxacld_rank);
    if (!call.start({call.hasContext(), given(cfg_file_name), given(oxacld_host)})) return OXADMIN_FALSE;
    // Unlike adding, negatives are refused here before any command is sent. A zero port or rank
    // leaves that part of the entry as it is.
    if (oxacld_port < 0 || oxacld_rank < 0)
        return call.failWith(oxstatus::kInvalidArgument, "oxacld_rank/port < 0");
    OXCmdResponse reply;
    ctx->protocol->cfgChgAuthznReplica(call.in(cfg_file_name), call.in(oxacld_host),
                                       static_cast<std::uint32_t>(oxacld_port),
                                       static_cast<std::uint32_t>(oxacld_rank), reply);
    return call.finish(reply);
}

// Removing a host that is not listed is not reported as an error by cfgReplica.
OXADMIN_API oxadmin_boolean oxadmin_cfg_rmvreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_rmvreplica2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_rmvreplica2 -- cfg_file_name=%s; oxacld_host=%s;\n",
                  oxS(cfg_file_name), oxS(oxacld_host));
    if (!call.start({call.hasContext(), given(cfg_file_name), given(oxacld_host)})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->cfgRmvAuthznReplica(call.in(cfg_file_name), call.in(oxacld_host), reply);
    return call.finish(reply);
}

// Only the response is checked here; throughLocalContext supplies a local context and the context
// variant does the remaining checks and the command.
OXADMIN_API oxadmin_boolean oxadmin_cfg_addreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   int oxacld_port, int oxacld_rank, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_addreplica", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_addreplica() -- cfg_file_name = %s; oxacld_host = %s; oxacld_port=%i; "
                  "oxacld_rank=%i\n",
                  oxS(cfg_file_name), oxS(oxacld_host), oxacld_port, oxacld_rank);
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_addreplica2(ctx, cfg_file_name, oxacld_host, oxacld_port, oxacld_rank, rsp);
    });
}

// Negatives are refused before a local context is made, so such a call fails without one; the
// context variant checks them again.
OXADMIN_API oxadmin_boolean oxadmin_cfg_chgreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   int oxacld_port, int oxacld_rank, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_chgreplica", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_chgreplica() -- cfg_file_name=%s; oxacld_host = %s; oxacld_port=%i; "
                  "oxacld_rank=%i\n",
                  oxS(cfg_file_name), oxS(oxacld_host), oxacld_port, oxacld_rank);
    if (!call.responseGiven()) return OXADMIN_FALSE;
    if (oxacld_port < 0 || oxacld_rank < 0)
        return call.failWith(oxstatus::kInvalidArgument, "oxacld_rank/port < 0");
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_chgreplica2(ctx, cfg_file_name, oxacld_host, oxacld_port, oxacld_rank, rsp);
    });
}

// No numbers to check: the host and file name are checked in the context variant.
OXADMIN_API oxadmin_boolean oxadmin_cfg_rmvreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_rmvreplica", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_rmvreplica -- cfg_file_name=%s; oxacld_host=%s;\n", oxS(cfg_file_name),
                  oxS(oxacld_host));
    if (!call.responseGiven()) return OXADMIN_FALSE;
    return throughLocalContext(rsp, [&](oxadmin_context ctx) {
        return oxadmin_cfg_rmvreplica2(ctx, cfg_file_name, oxacld_host, rsp);
    });
}

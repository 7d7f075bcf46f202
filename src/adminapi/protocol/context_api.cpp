// The exported context functions: creating and logging in, logging out, delegated credentials,
// the user registry query and the getters; and what the frame's context needs of its protocol
// (its end, and whose session it is for trace lines).
#include "adminapi/frame/api_call.h"
#include "adminapi/frame/dumps.h"
#include "adminapi/frame/memory.h"
#include "adminapi/protocol/mts_command_protocol.h"
#include "runtime/mts/environment.h"
#include "runtime/names/rvobject.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "wire/catalog_names.h"

#include <oxadmin/oxadmin.h>

#include <cstring>
#include <strings.h>

namespace {

// Used where an entry trace would show a keyring password or delegated-credential bytes, so only
// their presence is recorded. oxadmin_context_create3 leaves its password out of the trace
// entirely.
constexpr const char* kMasked = "***";  // what a trace line shows for a password

// The domain a login goes to: the configuration's local domain for none, "" or "/DomainLocal/",
// its management domain for "/DomainManagement/", otherwise the name as given.
std::string fetchDomainName(const char* domain, const MTSEnvironment& env) {
    // strcasecmp makes the match case-insensitive, so "/domainlocal/" also resolves to the local
    // domain. A null or empty domain takes the same branch.
    if (!domain || !*domain || strcasecmp(domain, "/DomainLocal/") == 0) return env.getLocalDomainName();
    if (strcasecmp(domain, "/DomainManagement/") == 0) return env.getMgmtDomainName();
    return domain;
}

// A UTF-8 codeset keeps the path as given. Any other codeset passes it through ZLCString_6_0 and
// then ZUTF8String_6_0 before the environment receives it.
std::string inputPath(const char* path, const char* codeset) {
    return soxadmin_context::isUtf8Name(codeset) ? std::string(path) : ZUTF8String_6_0(ZLCString_6_0(path)).str();
}

// A getter's one trace line, which shows the context.
#define OX_GETTER_TRACE(ctx, line)                                  \
    do {                                                            \
        OxApiCall getterCall(OxFamily::Context, "", (ctx), nullptr); \
        OX_TRACE_CALL(getterCall, line, getterCall.ctxDump());      \
    } while (0)

}  // namespace

// The context owns its protocol: oxadmin_context_create3 attaches it, and it is deleted here.
soxadmin_context::~soxadmin_context() { delete protocol; }

// Writes "user@domain" for trace lines into the caller's buffer and returns that buffer. A null
// buffer or a size of zero or less returns the buffer untouched. Otherwise the buffer is first
// emptied, so its earlier contents never show. Each piece goes through oxAppendBounded with the
// full size as the bound.
OXADMIN_API char* oxadmin_ctx_dump_trace(char* buffer, int size, soxadmin_context* ctx) {
    if (!buffer || size <= 0) return buffer;
    const auto cap = static_cast<std::size_t>(size);
    buffer[0] = '\0';
    if (!ctx) {
        oxAppendBounded(buffer, cap, "NULL");
        return buffer;
    }
    // A context without a protocol still dumps, as "NULL@NULL". With user "admin" and domain
    // "Default" the buffer holds "admin@Default".
    const char* user = ctx->protocol ? ctx->protocol->getUserID().getChars() : nullptr;
    const char* domain = ctx->protocol ? ctx->protocol->getDomainName().getChars() : nullptr;
    oxAppendBounded(buffer, cap, user ? user : "NULL");
    oxAppendBounded(buffer, cap, "@");
    oxAppendBounded(buffer, cap, domain ? domain : "NULL");
    return buffer;
}

OXADMIN_API oxadmin_boolean oxadmin_context_create3(const char* userid, const char* password, const char* domain,
                                                    const char* codeset, const char* serverhost, unsigned int port,
                                                    const char* keyringfile, const char* keyringstashfile,
                                                    const char* configfile, oxadmin_context* ctxOut,
                                                    oxadmin_response* rsp) {
    // No context exists yet, so the call is tracked with none.
    OxApiCall call(OxFamily::Context, "oxadmin_context_create3", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_create3() -- userid = %s; codeset = %s; domain = %s; serverhost = %s; "
                  "port = %i; keyringfile = %s; keyringstashfile = %s; configfile = %s\n",
                  oxS(userid), oxS(codeset), oxS(domain), oxS(serverhost), static_cast<int>(port), oxS(keyringfile),
                  oxS(keyringstashfile), oxS(configfile));
    // Runs before any argument check, so message setup happens even on calls that are rejected.
    oxmsg_init("oxadminapi");
    // Every failure path below writes *rsp, so without a response pointer the call returns FALSE
    // and reports nothing.
    if (!call.responseGiven()) return OXADMIN_FALSE;
    // The failure is built with "local" because the codeset supplied by the caller cannot be used
    // for the response.
    if (!soxadmin_context::validCodeset(codeset)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create3() returned OXADMIN_FALSE, invalid codeset\n");
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, "local");
        return OXADMIN_FALSE;
    }
    // ctxOut and rsp are only reset once these checks pass; on this early return *ctxOut keeps
    // whatever the caller had in it.
    if (!userid || !password || !ctxOut) {
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, codeset);
        return OXADMIN_FALSE;
    }
    *ctxOut = nullptr;
    *rsp = nullptr;

    // A null configfile falls back to the path rv_get_path gives for the default configuration
    // file.
    std::string path = configfile ? std::string(configfile) : rv_get_path("/opt/Ravelin/etc/rv.conf");
    MTSEnvironment env;
    // A nonzero status from load is passed into the response unchanged.
    if (std::uint32_t status = env.load(path.c_str()); status != 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create3() returned OXADMIN_FALSE, env.load() failed.");
        *rsp = oxFailureResponse(status, codeset);
        return OXADMIN_FALSE;
    }
    // The management domain is required: it becomes the context's mgmtDomainName, which the getter
    // and oxadmin_context_domainismanagement read.
    if (env.getMgmtDomainName().empty()) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create3() returned OXADMIN_FALSE, no mgmt domain in config file\n");
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, codeset);
        return OXADMIN_FALSE;
    }
    // Overrides apply only when given. An empty or null host and a port of 0 keep the
    // configuration's values, and a null keyring path keeps its keyring.
    if (serverhost && *serverhost) env.setServer(serverhost);
    if (port != 0) env.setServerPort(port);
    if (keyringfile) env.setKeyringFile(inputPath(keyringfile, codeset).c_str());
    if (keyringstashfile) env.setKeyringStashFile(inputPath(keyringstashfile, codeset).c_str());

    // Example: a domain of "/DomainManagement/" resolves to the configuration's management domain
    // name, and that name is both traced and logged in to.
    std::string resolved = fetchDomainName(domain, env);
    OX_TRACE_CALL(call, "oxadmin_context_create3() logging in to domain %s", resolved.c_str());
    // Runs after resolution, so an explicitly named domain becomes the local domain only when the
    // configuration had none.
    if (env.getLocalDomainName().empty()) env.setLocalDomainName(resolved.c_str());

    // The protocol is only attempted when the context was allocated; std::nothrow turns its
    // allocation failure into a null pointer instead of an exception.
    auto* ctx = oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, nullptr, codeset, env.getMgmtDomainName().c_str());
    MTSCommandProtocol* protocol = ctx ? new (std::nothrow) MTSCommandProtocol(env) : nullptr;
    // Either allocation failure is reported as kInvalidArgument.
    if (!ctx || !protocol) {
        oxadmin_free(ctx);
        OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create3() returned OXADMIN_FALSE, ctx is NULL\n");
        *rsp = oxFailureResponse(oxstatus::kInvalidArgument, codeset);
        return OXADMIN_FALSE;
    }
    // Attached before login, so freeing the context on a failed login below also covers the
    // protocol.
    ctx->protocol = protocol;
    // adminLogin uses these credentials, so they must be set first.
    protocol->setIDPasswordDomain(userid, password, resolved.c_str());
    *ctxOut = ctx;

    // On success, *ctxOut already holds the context. The return is TRUE only if the success
    // response object was created.
    std::uint32_t status = protocol->adminLogin();
    if (status == 0) {
        OXCmdResponse ok;
        ok.addMsg(0);
        *rsp = oxNewObject<soxadmin_response>(OX_CLASS_RESPONSE, ok, codeset);
        // A second call object carries the new context, so the exit trace can dump user@domain.
        OxApiCall done(OxFamily::Context, "oxadmin_context_create3", ctx, rsp);
        OX_TRACE_CALL(done, "API EXIT: oxadmin_context_create3() returned ctx = %s\n", done.ctxDump());
        return *rsp ? OXADMIN_TRUE : OXADMIN_FALSE;
    }
    // Callers see one status for a login that did not succeed, whether it was refused or failed.
    if (status == oxstatus::kLoginRefused) status = oxstatus::kLoginFailed;
    // The transport's reason (which side refused a handshake) goes with the status.
    if (const std::string why = protocol->connectionFailure(); !why.empty()) {
        // The message holds the status together with the transport's reason as UTF-8 text.
        OXCmdResponse failed;
        failed.addMsg(status, 0, ZUTF8String_6_0(why.c_str()));
        *rsp = oxNewObject<soxadmin_response>(OX_CLASS_RESPONSE, failed, codeset);
    } else {
        *rsp = oxFailureResponse(status, codeset);
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create3() returned OXADMIN_FALSE, login failed.");
    // Freed and cleared, so a failed login never hands out a context.
    oxadmin_free(ctx);
    *ctxOut = nullptr;
    return OXADMIN_FALSE;
}

// keyringpassword and serverdn are only traced. The call forwards with the "local" codeset and the
// default configuration file.
OXADMIN_API oxadmin_boolean oxadmin_context_create2(const char* keyringfile, const char* keyringstashfile,
                                                    const char* keyringpassword, const char* userid,
                                                    const char* password, const char* serverdn,
                                                    const char* serverhost, unsigned int port, const char* domain,
                                                    oxadmin_context* ctxOut, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_create2", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_create2() -- keyringfile = %s; keyringstashfile = %s; keyringpassword = "
                  "%s; userid = %s; serverdn = %s; serverhost = %s; port = %i; domain = %s\n",
                  oxS(keyringfile), oxS(keyringstashfile), keyringpassword ? kMasked : "NULL", oxS(userid),
                  oxS(serverdn), oxS(serverhost), static_cast<int>(port), oxS(domain));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create2() calls/returns oxadmin_context_create3()\n");
    return oxadmin_context_create3(userid, password, domain, "local", serverhost, port, keyringfile, keyringstashfile,
                                   nullptr, ctxOut, rsp);
}

// Forwards with "/DomainLocal/", which fetchDomainName resolves to the configuration's local
// domain.
OXADMIN_API oxadmin_boolean oxadmin_context_create(const char* keyringfile, const char* keyringstashfile,
                                                   const char* keyringpassword, const char* userid,
                                                   const char* password, const char* serverdn, const char* serverhost,
                                                   unsigned int port, oxadmin_context* ctxOut, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_create", nullptr, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_context_create() -- keyringfile = %s; keyringstashfile = %s; keyringpassword = "
                  "%s; userid = %s; serverdn = %s; serverhost = %s; port = %i\n",
                  oxS(keyringfile), oxS(keyringstashfile), keyringpassword ? kMasked : "NULL", oxS(userid),
                  oxS(serverdn), oxS(serverhost), static_cast<int>(port));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_create() calls/returns oxadmin_context_create2()\n");
    return oxadmin_context_create2(keyringfile, keyringstashfile, keyringpassword, userid, password, serverdn,
                                   serverhost, port, "/DomainLocal/", ctxOut, rsp);
}

// Server, port and keyring files all come from the default configuration, because null and 0 skip
// every override in oxadmin_context_create3.
OXADMIN_API oxadmin_boolean oxadmin_context_createdefault2(const char* userid, const char* password,
                                                           const char* domain, oxadmin_context* ctxOut,
                                                           oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_createdefault2", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_createdefault2() -- userid = %s; domain = %s\n", oxS(userid),
                  oxS(domain));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_createdefault2() calls/returns oxadmin_context_create3()\n");
    return oxadmin_context_create3(userid, password, domain, "local", nullptr, 0, nullptr, nullptr, nullptr, ctxOut,
                                   rsp);
}

// A null domain resolves to the configuration's local domain.
OXADMIN_API oxadmin_boolean oxadmin_context_createdefault(const char* userid, const char* password,
                                                          oxadmin_context* ctxOut, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_createdefault", nullptr, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_createdefault() -- userid = %s\n", oxS(userid));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_createdefault() calls oxadmin_context_createdefault2()\n");
    return oxadmin_context_createdefault2(userid, password, nullptr, ctxOut, rsp);
}

// Logs the session out through the protocol. The context itself is not freed here.
OXADMIN_API oxadmin_boolean oxadmin_context_delete(oxadmin_context ctx, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_delete() -- ctx = %s\n", call.ctxDump());
    // The only precondition is that a context is present.
    if (!call.start({call.hasContext()})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // A nonzero logout status is the only message added; a clean logout leaves the reply empty for
    // call.finish.
    if (std::uint32_t status = ctx->protocol->adminLogout(); status != 0) reply.addMsg(status);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_delete()\n");
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_context_setdelcred(oxadmin_context ctx, const unsigned char* pacValue,
                                                       unsigned int pacLength, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_setdelcred", ctx, rsp);
    // The credential is a secret: its bytes are never traced.
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_setdelcred() -- ctx = %s; pacValue = %s; pacLength = %i\n",
                  call.ctxDump(), pacValue ? kMasked : "NULL", static_cast<int>(pacLength));
    // pacValue must be non-null, but pacLength is not checked, so a length of 0 reaches
    // delCredSet.
    if (!call.start({call.hasContext(), pacValue != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    if (std::uint32_t status = ctx->protocol->delCredSet(pacValue, pacLength); status != 0) reply.addMsg(status);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_setdelcred()\n");
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_context_cleardelcred(oxadmin_context ctx, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_cleardelcred", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_cleardelcred() -- ctx = %s\n", call.ctxDump());
    if (!call.start({call.hasContext()})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Mirrors oxadmin_context_setdelcred: a nonzero status from the protocol becomes the reply's
    // only message.
    if (std::uint32_t status = ctx->protocol->delCredClear(); status != 0) reply.addMsg(status);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_cleardelcred()\n");
    return call.finish(reply);
}

// Exported with C++ linkage: its symbol names its parameter type.
OXADMIN_EXPORT oxadmin_boolean oxadmin_context_hasdelcred(soxadmin_context* ctx) {
    // Neither traces nor fills a response. Only a protocol result of exactly 1 counts as set; a
    // null context or protocol gives FALSE.
    return ctx && ctx->protocol && ctx->protocol->isDelCredSet() == 1 ? OXADMIN_TRUE : OXADMIN_FALSE;
}

OXADMIN_API oxadmin_boolean oxadmin_context_getuserreg(oxadmin_context ctx, unsigned int* registry,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_getuserreg", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_getuserreg() -- ctx = %s\n", call.ctxDump());
    // Zeroed only after the checks pass, so 0 is the answer when the configuration query fails or
    // no flag is "TRUE".
    if (!call.start({call.hasContext(), registry != nullptr})) return OXADMIN_FALSE;
    *registry = 0;
    RVObject conf;
    OXCmdResponse reply;
    // The server's configuration lands in conf, and the outcome of the query lands in reply.
    ctx->protocol->adminShowConf(conf, reply);
    if (reply.isOk()) {
        // The first flag that is exactly "TRUE" names the registry.
        static constexpr struct { const char* flag; unsigned int kind; } kFlags[] = {
            {oxattr::kRegistryLdap, 1},
            {oxattr::kRegistryActiveDirectory, 2},
            {oxattr::kRegistryActiveDirectoryMultidomain, 4},
            {oxattr::kRegistryKeystone, 3}};
        // Table order decides ties, and the comparison is case-sensitive. Example: LDAP "FALSE"
        // and Active Directory "TRUE" give 2. A value of "true" matches nothing.
        for (const auto& f : kFlags)
            if (conf.getStringValue(f.flag, 0, nullptr).str() == "TRUE") {
                *registry = f.kind;
                break;
            }
    }
    // The exit trace shows the registry even when the query failed, in which case it reads 0.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_context_getuserreg() returns registry = %i\n", static_cast<int>(*registry));
    return call.finish(reply);
}

OXADMIN_API const char* oxadmin_context_getmgmtsvrhost(oxadmin_context ctx) {
    OX_GETTER_TRACE(ctx, "API ENTRY/EXIT: oxadmin_context_getmgmtsvrhost() -- ctx = %s\n");
    // The cast gives the conditional operator one pointer type. A context without a protocol
    // yields null.
    return ctx && ctx->protocol ? ctx->protocol->getServer() : static_cast<const char*>(nullptr);
}

OXADMIN_API unsigned int oxadmin_context_getmgmtsvrport(oxadmin_context ctx) {
    OX_GETTER_TRACE(ctx, "API ENTRY/EXIT: oxadmin_context_getmgmtsvrport() -- ctx = %s\n");
    return ctx && ctx->protocol ? ctx->protocol->getServerPort() : 0u;
}

OXADMIN_API const char* oxadmin_context_getmgmtdomainid(oxadmin_context ctx) {
    OX_GETTER_TRACE(ctx, "API ENTRY/EXIT: oxadmin_context_getmgmtdomainid() -- ctx = %s\n");
    // Read from the context itself, set at creation from the configuration, so it does not depend
    // on the protocol.
    return ctx ? ctx->mgmtDomainName.getChars() : static_cast<const char*>(nullptr);
}

OXADMIN_API const char* oxadmin_context_getcodeset(oxadmin_context ctx) {
    OX_GETTER_TRACE(ctx, "API ENTRY/EXIT: oxadmin_context_getcodeset() -- ctx = %s\n");
    return ctx ? ctx->codesetName.getChars() : static_cast<const char*>(nullptr);
}

OXADMIN_API const char* oxadmin_context_getdomainid(oxadmin_context ctx) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_getdomainid", ctx, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_context_getdomainid() -- %s\n",
                  ctx ? "Ctx is NOT NULL, ctx id was returned" : "Ctx is NULL");
    // The domain actually logged in to, after fetchDomainName's resolution, rather than the name
    // the caller passed.
    return ctx && ctx->protocol ? ctx->protocol->getDomainName().getChars() : nullptr;
}

OXADMIN_API const char* oxadmin_context_getuserid(oxadmin_context ctx) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_getuserid", ctx, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_context_getuserid() -- %s\n",
                  ctx ? "Ctx is NOT NULL, ctx id was returned" : "Ctx is NULL");
    return ctx && ctx->protocol ? ctx->protocol->getUserID().getChars() : nullptr;
}

OXADMIN_API oxadmin_boolean oxadmin_context_domainismanagement(oxadmin_context ctx) {
    OxApiCall call(OxFamily::Context, "oxadmin_context_domainismanagement", ctx, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_context_domainismanagement() -- ctx = %s\n", call.ctxDump());
    const char* domain = ctx && ctx->protocol ? ctx->protocol->getDomainName().getChars() : nullptr;
    // The domain is non-null only when ctx is, so ctx may be dereferenced here. The comparison
    // ignores case; a login to "/DomainManagement/" resolves to the management domain name and
    // gives TRUE.
    return domain && strcasecmp(domain, ctx->mgmtDomainName.getChars()) == 0 ? OXADMIN_TRUE : OXADMIN_FALSE;
}

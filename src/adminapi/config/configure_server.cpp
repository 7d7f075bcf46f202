// Configuring an application server into the domain, and removing it again. Configuration runs
// on the server's machine with an administrator's context: it makes the server's key database,
// has the management server register the server and sign its certificate, and writes the
// server's configuration file. Everything done after the key database was begun is undone when a
// later step fails.
#include "adminapi/config/config_helpers.h"
#include "adminapi/frame/api_call.h"
#include "adminapi/protocol/command_protocol.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/names/rvobject.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "wire/catalog_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <strings.h>

using namespace oxcfg;

namespace {

// ssl_timeout is compared as unsigned against this limit, so a negative timeout also exceeds it.
constexpr int kMaxSslTimeout = 86400;
constexpr int kMaxPort = 65535;
// Key database password life used when the caller passes 0.
constexpr int kDefaultPwdLife = 730;
constexpr int kDefaultSslTimeout = 7200;
constexpr const char* kAzn = "aznapi-configuration";

bool empty(const char* s) { return !s || !*s; }

// Used only for the entry trace; an out-of-range mode is shown rather than rejected here.
const char* modeName(unsigned int mode) { return mode == 1 ? "local" : mode == 2 ? "remote" : "<invalid value>"; }

// Stops at count, and a null array gives an empty string.
std::string groupDump(unsigned int count, const char** groups) {
    std::string out;
    for (unsigned int i = 0; groups && i < count; ++i) out += std::string(i ? ", " : "") + oxS(groups[i]);
    return out;
}

// The application name becomes a file name in the key directory: it must stay one.
bool isPlainFileName(const std::string& name) {
    // Rejects, for example, "a/b" or "..", because the key file set is built from the key
    // directory joined with "/" and this name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool isDirWithOwnerWriteAndSearch(const std::string& dir) {
    struct stat st {};
    // Only the owner mode bits are checked, not whether the process is the owner; the probe file
    // in configureWithFile then tests real writability.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) && (st.st_mode & S_IXUSR);
}

std::string textOf(const RVObject& out, const char* name) { return out.getStringValue(name).str(); }

std::vector<std::uint8_t> b64Attribute(const RVObject& out, const char* name) {
    std::vector<std::uint8_t> der;
    // Throws IkmError, so configureWithFile's handler undoes everything done so far.
    if (!oxikm::fromB64(textOf(out, name), der)) throw oxikm::IkmError("fromB64Str", oxstatus::kCertInvalid);
    return der;
}

// Holds the converted and defaulted inputs; registry stays UNKNOWN_REGISTRY until getUserRegistry
// fills it.
struct Request {
    soxadmin_context* ctx;
    std::string cfgFile, kdbDir, appl, host, password, description, applCert;
    unsigned int serverMode, enableListening, enableRefresh;
    int port, pwdLife, sslTimeout, registry;
    std::string root;
    std::vector<std::string> groups;
};

// Tells the management server to forget the server (whatever it knew), drops unwritten
// configuration changes and deletes the key files.
void undo(const Request& r, sslCfgFile& cfg, kdbFileSet& fs) {
    OXCmdResponse forgotten;
    // The reply is ignored, so undo goes on even if the management server never registered the
    // server.
    r.ctx->protocol->cfgUnconfigureServer(r.appl.c_str(), r.host.c_str(), forgotten);
    cfg.discardChanges();
    try {
        // A cleanup failure is only traced, so undo never throws out of the caller's catch
        // handlers.
        fs.cleanFiles();
    } catch (const kdbFileSetError&) {
        RV_TRACE(bca_svc_handle, 7, 9, "%s Exception caught. \n", "kdbFileSetError");
    }
}

// The entries of a configured server, in the order a reader of the file expects them.
void writeConfiguration(const Request& r, sslCfgFile& cfg, const kdbFileSet& fs, const RVObject& out) {
    cfg.setArbitraryValue("ssl", "ssl-auto-refresh", r.enableRefresh ? "yes" : "no");
    cfg.setArbitraryValue(kAzn, "mode", r.serverMode == 1 ? "local" : "remote");
    // Listening is enabled only when the flag and a non-zero port are both given.
    cfg.setArbitraryValue(kAzn, "listen-flags", r.enableListening && r.port ? "enable" : "disable");
    cfg.setArbitraryValue(kAzn, "azn-app-host", r.host.c_str());
    cfg.setArbitraryValue(kAzn, "azn-server-name", textOf(out, oxattr::kAznServerName).c_str());
    cfg.setArbitraryValue(kAzn, "rv-user-name", textOf(out, oxattr::kRvServerName).c_str());
    cfg.setArbitraryValue(kAzn, "rv-user-pwd", "");
    // The entry is blanked first; the password is then written with the extra argument 1, the same
    // way as the bind passwords below.
    if (!r.password.empty()) cfg.setArbitraryValue(kAzn, "rv-user-pwd", r.password.c_str(), 1);
    cfg.setKeyAndStashFiles(fs.kdbf, fs.sthf);
    cfg.setArbitraryValue("ssl", "ssl-keyfile-label", kServerLabel);
    cfg.setListeningPort(std::to_string(r.port).c_str());
    cfg.setArbitraryValue("meta-info", "version", "1536");
    cfg.setArbitraryValue("ssl", "ssl-local-domain", r.ctx->protocol->getDomainName().getChars());
    cfg.setV3Timeout(std::to_string(r.sslTimeout).c_str());
    cfg.setPwdExpTime(std::to_string(r.pwdLife).c_str());
    cfg.setArbitraryValue("ssl", "ssl-authn-type", "certificate");
    const char* server = r.ctx->protocol->getServer();
    cfg.setMasterHost(server ? server : "");
    cfg.setMasterPort(std::to_string(r.ctx->protocol->getServerPort()).c_str());
    cfg.setArbitraryValue("manager", "management-domain", r.ctx->mgmtDomainName.getChars());
    cfg.deleteEntry("ssl", "ssl-mgr-config");
    // Blanking runs before the current registry's entries are written, so entries left by another
    // registry type do not remain.
    resetRegInfo(cfg);
    cfg.setAuthMechanism(r.root.c_str(), static_cast<unsigned int>(r.registry), 1);
    const std::string serverDn = textOf(out, oxattr::kServerDn);
    switch (r.registry) {
        case LDAP_REGISTRY:
            if (!r.password.empty()) {
                cfg.setArbitraryValue("ldap", "bind-dn", serverDn.c_str());
                cfg.setArbitraryValue("ldap", "bind-pwd", r.password.c_str(), 1);
            }
            cfg.setArbitraryValue("ldap", "enabled", "yes");
            // A missing or unreadable client configuration is ignored. The ldap host then stays
            // blank after resetRegInfo, and the port keeps its earlier value.
            try {
                sslCfgFile main(rv_get_path("/opt/Ravelin/etc/rv.conf").c_str(), CFG_READ_ONLY);
                ZUTF8String_6_0 v;
                main.getArbitraryValue("rvrte", "user-reg-host", v);
                if (*v.getChars()) cfg.setArbitraryValue("ldap", "host", v.getChars());
                main.getArbitraryValue("rvrte", "user-reg-hostport", v);
                if (*v.getChars()) cfg.setArbitraryValue("ldap", "port", v.getChars());
            } catch (const CfgFileExc&) {
            }
            break;
        case ACTIVE_DIRECTORY_REGISTRY:
        case ACTIVE_DIRECTORY_LDAP_REGISTRY:
        case KEYSTONE_REGISTRY: {
            const char* conf = r.registry == ACTIVE_DIRECTORY_REGISTRY ? "/opt/Ravelin/etc/activedir.conf"
                               : r.registry == KEYSTONE_REGISTRY   ? "/opt/Ravelin/etc/keystone.conf"
                                                                   : "/opt/Ravelin/etc/activedir_ldap.conf";
            cfg.setArbitraryValue("uraf-registry", "uraf-registry-config", rv_get_path(conf).c_str());
            if (!r.password.empty()) {
                // With appl "app" and host "h1", the non-Keystone bind id is "app-h1".
                const std::string id = r.registry == KEYSTONE_REGISTRY ? serverDn : r.appl + "-" + r.host;
                cfg.setArbitraryValue("uraf-registry", "bind-id", id.c_str());
                cfg.setArbitraryValue("uraf-registry", "bind-pwd", r.password.c_str(), 1);
            }
            break;
        }
        // Any other registry type turns LDAP off.
        default: cfg.setArbitraryValue("ldap", "enabled", "no"); break;
    }
    // closeFile comes last; if anything earlier throws, undo discards the unwritten changes
    // instead.
    cfg.closeFile();
}

// Steps from opening the configuration file on; CfgFileExc and kdbFileSetError escape to the
// caller, which reports them.
oxadmin_boolean configureWithFile(Request& r, OxApiCall& call, oxadmin_response* rsp) {
    // The file is opened before any argument check, so a CfgFileExc here reaches
    // oxadmin_cfg_configureserver3's handler.
    sslCfgFile cfg(r.cfgFile.c_str(), CFG_CREATE);
    if (!isPlainFileName(r.appl)) return call.failWith(oxstatus::kInvalidArgument, "appl_name is not a file name");
    if (!isDirWithOwnerWriteAndSearch(r.kdbDir)) {
        logMessage(oxstatus::kKeyPathNotWritable, r.kdbDir.c_str());
        return call.failWith(oxstatus::kKeyFilesFailed, "key directory missing or without owner write and search");
    }
    kdbFileSet fs(r.kdbDir.c_str(), ("/" + r.appl).c_str(), nullptr);
    // Creating and removing a real file proves the process can write to the directory, which the
    // mode check alone does not.
    const std::string probe = r.kdbDir + "/tmp.000";
    FILE* tf = std::fopen(probe.c_str(), "ab");
    if (!tf) {
        logMessage(oxstatus::kKeyPathNotWritable, fs.kdbf);
        return call.failWith(oxstatus::kKeyFilesFailed, "!tf");
    }
    std::fclose(tf);
    std::remove(probe.c_str());
    // An existing key database means the server is already configured; nothing is touched and no
    // undo runs.
    if (::access(fs.kdbf, F_OK) == 0) {
        rv_svc_printf_cs_withfile(bca_svc_handle, rv_svc_utf8_cs, __FILE__, __LINE__, "%s%s", 0, 0,
                                  oxstatus::kKdbExistsLogged, r.appl.c_str(), fs.kdbf);
        return call.failWith(oxstatus::kAlreadyConfigured, "access(fs.kdbf,0)==0");
    }
    // Port 0 is refused when the file has an admin-services stanza.
    if (r.port == 0 && cfg.stanzaSize(kAdminSvcStanza) != 0)
        return call.failWith(oxstatus::kAdminSvcNeedsPort,
                             "listening_port == 0 &&cfgf.stanzaSize(AZNAPI_STANZA_ADMIN_SVC)");
    // Only the key database itself was checked for existence, so other leftover files of the set
    // are removed before creation.
    fs.cleanFiles();
    // On failure initCKLEnv has already set *rsp.
    if (initCKLEnv(rsp, r.ctx) != 0) return OXADMIN_FALSE;

    try {
        oxikm::IkmFile kdb = oxikm::IkmFile::create(fs.kdbf, r.pwdLife);
        oxikm::DistinguishedName dn;
        const std::string domain = r.ctx->protocol->getDomainName().getChars();
        // With domain "D", appl "app" and host "h1", the subject is O=D, CN=app/h1; O is left out
        // when there is no domain.
        if (!domain.empty()) dn.emplace_back("O", domain);
        dn.emplace_back("CN", r.appl + "/" + r.host);
        const std::string request = oxikm::toB64(kdb.getCertReq(kServerLabel, dn));

        ZArrayList_6_0 groups;
        for (const std::string& g : r.groups) groups.add(new ZUTF8String_6_0(g.c_str()));
        RVObject out;
        OXCmdResponse reply;
        // Mode 1 (local) is sent as 1 and mode 2 as 0; the management server's attributes come
        // back in out.
        r.ctx->protocol->cfgConfigureServer(r.appl.c_str(), r.host.c_str(), r.password.c_str(),
                                            r.serverMode == 1 ? 1u : 0u, request.c_str(),
                                            static_cast<std::uint32_t>(r.port), r.enableListening, &groups,
                                            r.description.c_str(), out, reply);
        if (!reply.isOk()) {
            // The management server refused, so only the new key files are removed; the
            // configuration file has not been written yet.
            fs.cleanFiles();
            OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, !ctxRsp->ok()\n", call.name());
            return call.finish(reply);
        }
        kdb.storeCACert(kCaLabel, b64Attribute(out, oxattr::kCaCert));
        // Receives the management server's signature of the request made above under kServerLabel.
        kdb.receiveCert(b64Attribute(out, oxattr::kSignedCertReq));
        if (!r.applCert.empty()) storeApplicationCert(kdb, r.applCert.c_str());
        kdb.close();
        // Permissions are set after close, once all key files exist.
        fs.chmodAll();
        writeConfiguration(r, cfg, fs, out);
    } catch (const oxikm::IkmError& e) {
        // undo also asks the management server to forget the server, even when the failure came
        // before registration.
        undo(r, cfg, fs);
        OX_TRACE_CALL(call, "API EXIT: %s() returned OXADMIN_FALSE, reportCKLerror(rsp, err.api_, err.rc_, ctx)\n",
                      call.name());
        return reportCKLerror(rsp, e.api().c_str(), e.rc(), r.ctx);
    } catch (const std::exception& e) {
        undo(r, cfg, fs);
        // Any other standard exception is reported as kConfigUndone, with its text only in the
        // trace.
        return call.failWith(oxstatus::kConfigUndone, e.what());  // why, for the trace (never a secret)
    } catch (...) {
        undo(r, cfg, fs);
        return call.failWith(oxstatus::kConfigUndone, "Unknown exception)");
    }
    OX_TRACE_CALL(call, "returnedOXADMIN_TRUE, registry_type == LDAP_REGISTRY");
    return OXADMIN_TRUE;
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver3(
    oxadmin_context ctx, const char* cfg_file_name, const char* kdb_dir_name, const char* appl_name,
    const char* host_name, unsigned int server_mode, const char* password, unsigned int enable_listening,
    int listening_port, unsigned int enable_refresh, int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
    unsigned int group_count, const char** groups, const char* description, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_configureserver3", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_configureserver3 -- ctx info=%s; cfg_file_name=%s; kdb_dir_name=%s; "
                  "appl_name=%s; host_name=%s; server_mode=%s; enable_listening=%i; listening_port=%i; "
                  "enable_refresh=%i; kdb_pwd_life=%i; ssl_timeout=%i; appl_cert=%s; group_count=%i; groups=%s; "
                  "description=%s\n",
                  call.ctxDump(), oxS(cfg_file_name), oxS(kdb_dir_name), oxS(appl_name), oxS(host_name),
                  modeName(server_mode), static_cast<int>(enable_listening), listening_port,
                  static_cast<int>(enable_refresh), kdb_pwd_life, ssl_timeout, oxS(appl_cert),
                  static_cast<int>(group_count), groupDump(group_count, groups).c_str(), oxS(description));
    // Without a response pointer, the call returns without writing anything.
    if (!call.responseGiven()) return OXADMIN_FALSE;
    *rsp = nullptr;
    // The unsigned cast turns -1 into 4294967295, so negative timeouts fail here; 0 passes and
    // later becomes 7200.
    if (!ctx || empty(cfg_file_name) || empty(kdb_dir_name) || empty(appl_name) || empty(host_name) ||
        static_cast<unsigned int>(ssl_timeout) > static_cast<unsigned int>(kMaxSslTimeout))
        return call.fail();
    // A null appl_cert skips the check; any other name must be a readable, non-empty regular file.
    if (appl_cert && validateApplicationCertFile(appl_cert) != 0)
        return call.failWith(oxstatus::kInvalidArgument, "invalid application certfile argument");
    if (server_mode != 1 && server_mode != 2) return call.failWith(oxstatus::kInvalidArgument, "unknown server_mode");
    // The flags may only be 0 or 1.
    if (enable_listening > 1 || enable_refresh > 1) return call.fail();
    if (enable_listening && listening_port == 0)
        return call.failWith(oxstatus::kListenWithoutPort, "enable_listening && !listening_port");
    // kdb_pwd_life 0 is allowed and becomes 730.
    if (listening_port < 0 || listening_port > kMaxPort || kdb_pwd_life < 0)
        return call.failWith(oxstatus::kInvalidArgument, "listening_port/kdb_pwd_life/ssl_timeout < 0");

    // The initialiser follows Request's field order; strings are filled in after validation.
    Request r{ctx, {}, {}, {}, {}, {}, {}, {}, server_mode, enable_listening, enable_refresh, listening_port,
              kdb_pwd_life ? kdb_pwd_life : kDefaultPwdLife, ssl_timeout ? ssl_timeout : kDefaultSslTimeout,
              UNKNOWN_REGISTRY, {}, {}};
    r.root = rv_get_path("/opt/Ravelin");
    if (r.root.empty()) return call.failWith(oxstatus::kNoInstallRoot, "!inst_path");
    if (sslCfgFile::getUserRegistry(r.root.c_str(), r.registry) != 0)
        return call.failWith(oxstatus::kRegistryUnknown, "sslCfgFile::getUserRegistry(inst_path,registry_type) != 0");
    // A DCE registry is refused before any file or key is touched.
    if (r.registry == DCE_REGISTRY) return call.failWith(oxstatus::kDceRegistry, "registry_type == DCE_REGISTRY");
    // Only the first entry is checked here; the loop below checks every entry.
    if (group_count && (!groups || !groups[0]))
        return call.failWith(oxstatus::kInvalidArgument, "group_count && (groups == 0 || *groups == 0)");

    try {
        r.password = ctx->input(password).getChars();
        // An empty password is replaced by a generated one, so r.password is never empty after
        // this point.
        if (r.password.empty()) r.password = oxikm::genpass();
    } catch (const oxikm::IkmError& e) {
        return reportCKLerror(rsp, e.api().c_str(), e.rc(), ctx);
    }
    for (unsigned int i = 0; i < group_count; ++i) {
        if (!groups[i]) return call.failWith(oxstatus::kInvalidArgument, "groups[i] == 0 ");
        const char* wrk = groups[i];
        while (*wrk == ' ') ++wrk;
        if (!*wrk || !strcasecmp(wrk, kAcldGroup) || !strcasecmp(wrk, kRemoteAclGroup))
            return call.failWith(oxstatus::kInvalidArgument,
                                 "strlen(wrk) == 0 || !strcasecmp(wrk,ACLD_GROUP) || !strcasecmp(wrk,REMOTE_ACL_GROUP)");
        r.groups.push_back(ctx->input(wrk).getChars());
    }

    // Converted before the try block so that the CfgFileExc handler can log the name.
    r.cfgFile = normalizeFilename(ctx, cfg_file_name);
    try {
        r.appl = ctx->input(appl_name).getChars();
        r.host = ctx->input(host_name).getChars();
        r.description = ctx->input(description).getChars();
        r.kdbDir = normalizeFilename(ctx, kdb_dir_name);
        r.applCert = appl_cert ? normalizeFilename(ctx, appl_cert) : "";
        // Exceptions that escape configureWithFile's own handlers, CfgFileExc and kdbFileSetError,
        // are reported below.
        return configureWithFile(r, call, rsp);
    } catch (const CfgFileExc&) {
        logMessage(oxstatus::kCfgFileLogged, r.cfgFile.c_str());
        return call.failWith(oxstatus::kCfgFileFailed, "CfgFileExc &exc");
    } catch (const kdbFileSetError& err) {
        logMessage(oxstatus::kKeyFileSetLogged, err.msg);
        return call.failWith(oxstatus::kKeyFilesFailed, "kdbFileSetError &err");
    }
}

// The unnamed unsigned argument is ignored; the call is forwarded with no groups and a null
// description.
OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver2(oxadmin_context ctx, const char* cfg_file_name,
                                                         const char* kdb_dir_name, const char* appl_name,
                                                         const char* host_name, unsigned int server_mode,
                                                         const char* password, unsigned int enable_listening,
                                                         int listening_port, unsigned int enable_refresh,
                                                         int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
                                                         unsigned int, oxadmin_response* rsp) {
    return oxadmin_cfg_configureserver3(ctx, cfg_file_name, kdb_dir_name, appl_name, host_name, server_mode, password,
                                        enable_listening, listening_port, enable_refresh, kdb_pwd_life, ssl_timeout,
                                        appl_cert, 0, nullptr, nullptr, rsp);
}

// Forwards to the second version with 0 for its ignored argument.
OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver(oxadmin_context ctx, const char* cfg_file_name,
                                                        const char* kdb_dir_name, const char* appl_name,
                                                        const char* host_name, unsigned int server_mode,
                                                        const char* password, unsigned int enable_listening,
                                                        int listening_port, unsigned int enable_refresh,
                                                        int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
                                                        oxadmin_response* rsp) {
    return oxadmin_cfg_configureserver2(ctx, cfg_file_name, kdb_dir_name, appl_name, host_name, server_mode, password,
                                        enable_listening, listening_port, enable_refresh, kdb_pwd_life, ssl_timeout,
                                        appl_cert, 0, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_unconfigureserver(oxadmin_context ctx, const char* cfg_file_name,
                                                          const char* appl_name, const char* host_name,
                                                          oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_unconfigureserver", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_unconfigureserver -- ctx info = %scfg_file_name = %s; appl_name = %s; "
                  "host_name = %s\n",
                  call.ctxDump(), oxS(cfg_file_name), oxS(appl_name), oxS(host_name));
    if (!call.responseGiven()) return OXADMIN_FALSE;
    // Arguments are checked before *rsp is cleared, unlike in oxadmin_cfg_configureserver3.
    if (!ctx || empty(cfg_file_name) || empty(appl_name) || empty(host_name)) return call.fail();
    const ZUTF8String_6_0 appl = ctx->input(appl_name);
    const ZUTF8String_6_0 host = ctx->input(host_name);
    *rsp = nullptr;

    std::unique_ptr<sslCfgFile> cfg;
    try {
        // A configuration file that cannot be opened is only traced; the management server is
        // still told to forget the server.
        cfg = std::make_unique<sslCfgFile>(normalizeFilename(ctx, cfg_file_name).c_str(), CFG_READ_WRITE);
    } catch (const CfgFileExc&) {
        RV_TRACE(bca_svc_handle, 7, 9, "%s Exception caught. \n", "CfgFileExc");
    }
    std::unique_ptr<kdbFileSet> fs;
    if (cfg) {
        ZUTF8String_6_0 kdb;
        cfg->getKdbFileName(kdb);
        // Key files are handled only when the configuration names a key database.
        if (*kdb.getChars()) {
            try {
                fs = std::make_unique<kdbFileSet>(kdb.getChars());
                // Writability is checked before the management server is contacted, so a key file
                // problem stops the call while the server is still registered.
                fs->canWrite(fs->kdbf);
                fs->canWrite(fs->sthf);
            } catch (const kdbFileSetError& err) {
                logMessage(oxstatus::kKeyFileSetLogged, err.msg);
                return call.failWith(oxstatus::kKeyFilesFailed, "kdbFileSetError &err");
            }
        }
    }

    OXCmdResponse reply;
    // If the management server refuses, the call returns before any local file changes.
    ctx->protocol->cfgUnconfigureServer(appl, host, reply);
    if (!reply.isOk()) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_unconfigureserver() returned OXADMIN_FALSE, !ctxRsp->ok()\n");
        return call.finish(reply);
    }
    if (cfg) {
        try {
            if (fs) {
                try {
                    // A failed key file cleanup is only traced, and blanking the entries goes on.
                    fs->cleanFiles();
                } catch (const kdbFileSetError&) {
                    RV_TRACE(bca_svc_handle, 7, 9, "%s Exception caught. \n", "kdbFileSetError");
                }
            }
            cfg->deleteEntry("manager", "replica");
            cfg->setArbitraryValue("ssl", "ssl-local-domain", "");
            cfg->setArbitraryValue("manager", "management-domain", "");
            for (const char* key : {"azn-app-host", "azn-server-name", "rv-user-name"})
                cfg->setArbitraryValue(kAzn, key, "");
            cfg->deleteEntry(kAzn, "rv-user-pwd");
            cfg->deleteEntry("uraf-registry", "bind-pwd");
            cfg->deleteEntry("ldap", "bind-pwd");
            resetRegInfo(*cfg);
            // The written entries take effect only when closeFile succeeds.
            cfg->closeFile();
        } catch (const ZException_6_0&) {
            RV_TRACE(bca_svc_handle, 7, 9, "%s Exception caught. \n", "ZException");
            // Pending changes are discarded on failure, but the call still returns OXADMIN_TRUE
            // because the management server has already forgotten the server.
            cfg->discardChanges();
        } catch (const CfgFileExc&) {
            RV_TRACE(bca_svc_handle, 7, 9, "%s Exception caught. \n", "CfgFileExc");
            cfg->discardChanges();
        }
    }
    OX_TRACE_CALL(call, "returned OXADMIN_TRUE");
    return OXADMIN_TRUE;
}

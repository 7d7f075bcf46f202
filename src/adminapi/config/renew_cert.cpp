// Renewing a configured server's certificate in place: a new key and request under the current
// certificate's name, signed by the management server, replace the old key when the key
// database is saved (the only write: a failure before it leaves the database as it was).
#include "adminapi/config/config_helpers.h"
#include "adminapi/config/local_call.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/ikm_file.h"
#include "runtime/names/rvobject.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "wire/catalog_names.h"

#include <openssl/x509.h>

using namespace oxcfg;

namespace {

// Builds the name from the certificate's subject entries in their stored order, each as the
// attribute's short name and its text in UTF-8. A null certificate, a failed text conversion or a
// subject with no entries throws IkmError with kCertInvalid, so a request is never made under an
// empty name.
oxikm::DistinguishedName nameOf(X509* cert) {
    oxikm::DistinguishedName dn;
    X509_NAME* name = cert ? X509_get_subject_name(cert) : nullptr;
    for (int i = 0; name && i < X509_NAME_entry_count(name); ++i) {
        X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
        unsigned char* utf8 = nullptr;
        // ASN1_STRING_to_UTF8 allocates the buffer and returns its length without a terminator, so
        // the string below is built with that explicit length and the buffer is released with
        // OPENSSL_free.
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        if (n < 0) throw oxikm::IkmError("getDN", oxstatus::kCertInvalid);
        dn.emplace_back(OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(e))),
                        std::string(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n)));
        OPENSSL_free(utf8);
    }
    if (dn.empty()) throw oxikm::IkmError("getDN", oxstatus::kCertInvalid);
    return dn;
}

// Decodes the named string attribute of the management server's reply from base64 into DER bytes;
// text that does not decode throws IkmError with kCertInvalid.
std::vector<std::uint8_t> b64Of(const RVObject& out, const char* name) {
    std::vector<std::uint8_t> der;
    if (!oxikm::fromB64(out.getStringValue(name).str(), der)) throw oxikm::IkmError("fromB64Str", oxstatus::kCertInvalid);
    return der;
}

// The application's name: the account the server was configured under is "<application>-<host>"
// in every registry, so the host's part is taken off its end. Empty when it does not end so.
std::string applicationOf(const std::string& account, const std::string& host) {
    // With host "host1" the suffix is "-host1" (6 characters): account "webapp-host1" (12) ends
    // with it and gives "webapp", while an account of exactly "-host1" fails the size test, so the
    // application part is never empty.
    const std::string suffix = "-" + host;
    if (host.empty() || account.size() <= suffix.size() ||
        account.compare(account.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return account.substr(0, account.size() - suffix.size());
}

// Order of steps: read host and account from the file opened read-only, make sure the registry
// type can be looked up, derive the application, find the key database files, start the key
// library, build the request, send it, then store the reply's certificates and close. Each check
// before the request returns without touching the key database.
oxadmin_boolean renew(OxApiCall& call, soxadmin_context* ctx, const std::string& file, oxadmin_response* rsp) {
    sslCfgFile cfg(file.c_str(), CFG_READ_ONLY);
    ZUTF8String_6_0 host, account;
    cfg.getArbitraryValue("aznapi-configuration", "azn-app-host", host);
    cfg.getArbitraryValue("aznapi-configuration", "rv-user-name", account);
    int registry = UNKNOWN_REGISTRY;
    // Only the success of the lookup matters here; the registry type it yields is not used further
    // on.
    if (sslCfgFile::getUserRegistry(rv_get_path("/opt/Ravelin").c_str(), registry) != 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned registry type could not be determined.\n");
        return call.fail(oxstatus::kRegistryUnknown);
    }
    const std::string appl = applicationOf(account.str(), host.str());
    if (appl.empty()) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned invalid config. file found.\n");
        return call.fail(oxstatus::kAccountNameInvalid);
    }
    // Failures finding the key database files surface as kdbFileSetError, which the exported
    // function maps to a missing-files or a general key-files status.
    kdbFileSet fs(cfg, 1);
    // A failure here returns false without call.fail, leaving the response to whatever initCKLEnv
    // put in it.
    if (initCKLEnv(rsp, ctx) != 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned OXADMIN_FALSE, rc != CKLKM_OK\n");
        return OXADMIN_FALSE;
    }
    oxikm::IkmFile kdb = oxikm::IkmFile::open(fs.kdbf);
    // The request is made under kServerLabel with the subject of the database's current personal
    // certificate and travels base64-encoded.
    const std::string request = oxikm::toB64(kdb.getCertReq(kServerLabel, nameOf(kdb.db().personalCert())));
    RVObject out;
    OXCmdResponse reply;
    // On success out carries the CA certificate and the signed certificate as base64 strings under
    // kCaCert and kSignedCertReq.
    ctx->protocol->cfgRenewCertificate(appl.c_str(), host, request.c_str(), out, reply);
    if (!reply.isOk()) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned OXADMIN_FALSE, !ctxRsp->ok()\n");
        // call.finish passes the server's reply, with its messages, back to the caller.
        return call.finish(reply);
    }
    // The CA certificate is stored under kCaLabel before the signed certificate is received; an
    // attribute that does not decode throws IkmError before kdb.close runs.
    kdb.storeCACert(kCaLabel, b64Of(out, oxattr::kCaCert));
    kdb.receiveCert(b64Of(out, oxattr::kSignedCertReq));
    kdb.close();
    OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned OXADMIN_TRUE\n");
    return OXADMIN_TRUE;
}

}  // namespace

// Checks for a context and a file name, normalizes the file name, and turns each failure renew
// throws into a status: a configuration file error is logged and becomes kCfgFileFailed, another
// ZException becomes kCfgFileFailed with no log, a key file set error becomes kKeyFilesMissing or
// kKeyFilesFailed, and a key library error is reported with its API name and return code.
OXADMIN_API oxadmin_boolean oxadmin_cfg_renewservercert2(oxadmin_context ctx, const char* cfg_file_name,
                                                         oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_renewservercert", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_renewservercert -- ctx info = %s; cfg_file_name=%s\n",
                  call.ctxDump(), oxS(cfg_file_name));
    if (!call.start({call.hasContext(), given(cfg_file_name)})) return OXADMIN_FALSE;
    const std::string file = normalizeFilename(ctx, cfg_file_name);
    try {
        return renew(call, ctx, file, rsp);
    } catch (const CfgFileExc&) {
        logMessage(oxstatus::kCfgFileLogged, file.c_str());
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned 0, CfgFileExc()\n");
        return call.fail(oxstatus::kCfgFileFailed);
    } catch (const ZException_6_0&) {
        return call.fail(oxstatus::kCfgFileFailed);
    } catch (const kdbFileSetError& err) {
        logMessage(oxstatus::kKeyFileSetLogged, err.msg);
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned 0, kdbFileSetError()\n");
        return call.fail(err.code == oxstatus::kKeyFileMissing ? oxstatus::kKeyFilesMissing
                                                               : oxstatus::kKeyFilesFailed);
    } catch (const oxikm::IkmError& e) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned OXADMIN_FALSE, CKLitError()\n");
        return reportCKLerror(rsp, e.api().c_str(), e.rc(), ctx);
    }
}

// appl_name and host_name are only traced: the application and host are taken from the
// configuration file. A null response stops the call before the context variant runs.
OXADMIN_API oxadmin_boolean oxadmin_cfg_renewservercert(oxadmin_context ctx, const char* cfg_file_name,
                                                        const char* appl_name, const char* host_name,
                                                        oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_renewservercert", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY:oxadmin_cfg_renewservercert -- ctx info = %s; cfg_file_name=%s; appl_name=%s; "
                  "host_name=%s\n",
                  call.ctxDump(), oxS(cfg_file_name), oxS(appl_name), oxS(host_name));
    if (!rsp) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_renewservercert() returned OXADMIN_FALSE, rsp is NULL\n");
        return OXADMIN_FALSE;
    }
    return oxadmin_cfg_renewservercert2(ctx, cfg_file_name, rsp);
}

/*
 * Shared helpers for the server configuration functions: converting caller file names to UTF-8,
 * starting key management, logging a failed key call into a failure response, checking and
 * importing an application certificate, and blanking registry entries in a configuration file. The
 * helpers keep no state between calls. Of them, only discoverFIPSMode reads the client
 * configuration, which it finds through rv_get_path.
 */
#include "adminapi/config/config_helpers.h"

#include "adminapi/frame/console.h"
#include "adminapi/frame/response.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <strings.h>

namespace oxcfg {

namespace {
constexpr unsigned kTraceSub = 7;
// Largest Base64 body storeApplicationCert accepts: 1048576 bytes, measured after the PEM armour
// is cut away.
constexpr std::size_t kMaxCertFileBytes = 1u << 20;
}  // namespace

void logMessage(std::uint32_t code, const char* text) {
    rv_svc_printf_cs_withfile(bca_svc_handle, rv_svc_utf8_cs, __FILE__, __LINE__, "%s", 0, 0, code, text ? text : "");
}

std::string normalizeFilename(soxadmin_context* ctx, const char* name) {
    // A null name gives an empty string; without a context the name's bytes pass through
    // unconverted.
    if (!name) return {};
    if (!ctx) return name;
    ZUTF8String_6_0 out;
    ctx->copyApiInputString(out, name);
    return out.getChars();
}

int initCKLEnv(oxadmin_response*, soxadmin_context*) {
    // The key databases use only algorithms a FIPS provider offers (P-256, SHA-256, AES-256,
    // PBKDF2), so the mode asks nothing of them; an unreadable client configuration was shown.
    unsigned int fips = 0;
    (void)discoverFIPSMode(&fips);
    // Always 0, because discoverFIPSMode's result, including its failure code, is dropped; rsp is
    // never set here.
    return 0;
}

oxadmin_boolean reportCKLerror(oxadmin_response* rsp, const char* api, unsigned int rc, soxadmin_context* ctx) {
    // rc is logged in hexadecimal, so 42 appears as "2a".
    rv_svc_printf_cs_withfile(bca_svc_handle, rv_svc_utf8_cs, __FILE__, __LINE__, "%s%lx", 0, 0,
                              oxstatus::kKeyCallFailed, api ? api : "", static_cast<unsigned long>(rc));
    // With a null rsp only the log entry is made.
    if (rsp) *rsp = oxFailureResponse(oxstatus::kKeyOperationFailed, oxCodesetOf(ctx));
    return OXADMIN_FALSE;
}

int validateApplicationCertFile(const char* file) {
    struct stat st {};
    if (!file || ::access(file, R_OK) != 0 || ::stat(file, &st) != 0) {
        RV_TRACE(bca_svc_handle, kTraceSub, 9, "Can't access application SSL certificate file %s\n", file ? file : "");
        return -1;
    }
    // Directories pass the access and stat checks and are refused here.
    if (!S_ISREG(st.st_mode)) {
        RV_TRACE(bca_svc_handle, kTraceSub, 9, "Application SSL certificate file %s is not a regular file\n", file);
        return -1;
    }
    if (st.st_size == 0) {
        RV_TRACE(bca_svc_handle, kTraceSub, 9, "Application SSL certificate file %s is empty\n", file);
        return -1;
    }
    return 0;
}

void storeApplicationCert(oxikm::IkmFile& kdb, const char* file) {
    if (!file || !*file) {
        kdb.deleteKey(kApplCertLabel);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    // A PEM file is Base64 between its armour lines.
    if (auto begin = body.find("-----BEGIN"); begin != std::string::npos) {
        auto start = body.find('\n', begin);
        auto end = body.find("-----END", start == std::string::npos ? begin : start);
        body = start == std::string::npos || end == std::string::npos ? "" : body.substr(start, end - start);
    }
    std::vector<std::uint8_t> der;
    // in is tested after the read, so a file that could not be opened throws the same error as bad
    // Base64.
    if (!in || body.size() > kMaxCertFileBytes || !oxikm::fromB64(body, der))
        throw oxikm::IkmError("fromB64File", oxstatus::kCertInvalid);
    kdb.storeCACert(kApplCertLabel, der);
}

void resetRegInfo(sslCfgFile& cfg) {
    static constexpr const char* kEntries[][2] = {
        {"ldap", "bind-dn"},         {"ldap", "bind-pwd"},     {"ldap", "enabled"},
        {"ldap", "host"},            {"uraf-registry", "uraf-registry-config"},
        {"uraf-registry", "bind-id"}, {"uraf-registry", "bind-pwd"}};
    for (const auto& e : kEntries)
        if (cfg.exists(e[0], e[1])) cfg.setArbitraryValue(e[0], e[1], "");
    cfg.rmvAuthMechanisms();
}

int discoverFIPSMode(unsigned int* fips) {
    *fips = 0;
    const std::string path = rv_get_path("/opt/Ravelin/etc/rv.conf");
    struct stat st {};
    // No client configuration on this machine: FIPS mode is simply off.
    if (::stat(path.c_str(), &st) != 0) return 0;
    try {
        sslCfgFile conf(path.c_str(), CFG_READ_ONLY);
        ZUTF8String_6_0 value;
        conf.getFIPSMode(value);
        // An empty value shows a message and leaves *fips at 0; otherwise "yes" in any letter case
        // gives 1 and anything else 0.
        if (!*value.getChars())
            showMsg(oxstatus::kFipsDefaulted);
        else
            *fips = strcasecmp(value.getChars(), "yes") == 0 ? 1 : 0;
    } catch (const CfgFileExc&) {
        showErrorMsg(oxstatus::kFipsUnreadable, path.c_str());
        // An unreadable file is reported and gives 1, with *fips still 0.
        return 1;
    }
    return 0;
}

}  // namespace oxcfg

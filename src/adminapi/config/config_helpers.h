// What the server configuration functions share: file-name conversion, key-management start-up
// and error reporting, the application certificate, and the registry entries of a configuration
// file.
#pragma once

#include <oxadmin/config.h>
#include <oxadmin/oxadmin.h>

#include "adminapi/frame/context.h"
#include "runtime/ikm/ikm_file.h"

#include <cstdint>
#include <string>

namespace oxcfg {

inline constexpr const char* kServerLabel = "RV Server";
inline constexpr const char* kCaLabel = "Ravelin CA";
inline constexpr const char* kApplCertLabel = "APPL_LDAP_CERT";
inline constexpr const char* kAcldGroup = "oxacld-servers";
inline constexpr const char* kRemoteAclGroup = "remote-acl-users";
inline constexpr const char* kAdminSvcStanza = "aznapi-admin-services";

// The caller's file name in UTF-8 (the context's code set; unchanged without a context).
std::string normalizeFilename(soxadmin_context* ctx, const char* name);
// 0 when key management is ready; otherwise non-zero with *rsp set.
int initCKLEnv(oxadmin_response* rsp, soxadmin_context* ctx);
// Logs the failed call and its code; *rsp = kKeyOperationFailed. Always OXADMIN_FALSE.
oxadmin_boolean reportCKLerror(oxadmin_response* rsp, const char* api, unsigned int rc, soxadmin_context* ctx);
// 0 for a readable, non-empty regular file; -1 otherwise.
int validateApplicationCertFile(const char* file);
// Trusts the Base64 certificate of file as APPL_LDAP_CERT; an empty name removes that label.
void storeApplicationCert(oxikm::IkmFile& kdb, const char* file);
// Blanks the registry bind entries that exist and removes the authentication mechanisms.
void resetRegInfo(sslCfgFile& cfg);
// *fips from the client configuration's "ssl-enable-fips"; non-zero when it cannot be read.
int discoverFIPSMode(unsigned int* fips);
// Logs a catalogue message with one inserted text.
void logMessage(std::uint32_t code, const char* text);

}  // namespace oxcfg

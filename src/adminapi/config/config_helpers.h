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

// Message codes of the configuration functions.
inline constexpr std::uint32_t kCfgFileLogged = 0x15E3A003u;
inline constexpr std::uint32_t kNotWritable = 0x15E3A006u;
inline constexpr std::uint32_t kNoInstallRoot = 0x15E3A009u;
inline constexpr std::uint32_t kRegistryUnknown = 0x15E3A03Cu;
inline constexpr std::uint32_t kKeyCallFailed = 0x15E3A03Du;
inline constexpr std::uint32_t kFipsUnreadable = 0x15E3A055u;
inline constexpr std::uint32_t kDceRegistry = 0x15E3A056u;
inline constexpr std::uint32_t kKdbExistsLogged = 0x15E3A065u;
inline constexpr std::uint32_t kKeyFilesFailed = 0x15E3A074u;
inline constexpr std::uint32_t kKeyOperationFailed = 0x15E3A075u;
inline constexpr std::uint32_t kCfgFileFailed = 0x15E3A076u;
inline constexpr std::uint32_t kKeyFileSetLogged = 0x15E3A077u;
inline constexpr std::uint32_t kAlreadyConfigured = 0x15E3A078u;
inline constexpr std::uint32_t kListenWithoutPort = 0x15E3A07Au;
inline constexpr std::uint32_t kAdminSvcNeedsPort = 0x15E3A086u;
inline constexpr std::uint32_t kFipsDefaulted = 0x15E3A0A3u;
inline constexpr std::uint32_t kConfigUndone = 0x15E3A0A4u;

// The caller's file name in UTF-8 (the context's code set; unchanged without a context).
std::string normalizeFilename(soxadmin_context* ctx, const char* name);
// 0 when key management is ready; otherwise non-zero with *rsp set.
int initCKLEnv(oxadmin_response* rsp, soxadmin_context* ctx);
// Logs the failed call and its code; *rsp = 0x15E3A075. Always OXADMIN_FALSE.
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

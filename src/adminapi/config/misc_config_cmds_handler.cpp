/*
 * Carries out the configuration commands whose codes lie from kCfgChgListeningPort to
 * kCfgRemoveValue. handle reads the configuration file name from the command payload. Codes at or
 * above kCfgGetValue go to runValues, which works on the file's stanza properties. The rest go to
 * runSetting, which opens the file as an sslCfgFile and calls one setter. Each setter checks its
 * arguments before writing. A setting is kept only when its setter returns 0 and is discarded
 * otherwise. Any failure status becomes the only message on an emptied reply.
 */
#include "adminapi/config/misc_config_cmds_handler.h"

#include "adminapi/config/config_helpers.h"
#include "runtime/ikm/ikm_error.h"
#include "runtime/ikm/ikm_file.h"
#include "runtime/ikm/keydb.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "adminapi/config/stanza_edits.h"
#include "wire/catalog_names.h"

#include <oxadmin/config.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace oxcfgplugin;

namespace {

constexpr const char* kSsl = "ssl";
constexpr const char* kAzn = "aznapi-configuration";
// Highest port number accepted by setPort and by replica entries.
constexpr std::uint32_t kMaxPort = 65535;
// Both password-life limits are in days, as setPwdLife records them.
constexpr std::uint32_t kMaxPwdLife = 7300;
constexpr std::uint32_t kDefaultPwdLife = 730;
constexpr std::uint32_t kMaxSslTimeout = 86400;

std::string text(const RVObject& r, const char* name) { return r.getStringValue(name).str(); }

// Copies each string of an array attribute into a vector, keeping their order.
std::vector<std::string> texts(const RVObject& r, const char* name) {
    ZArrayList_6_0 list;
    r.stringArrayValue(name, list);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(static_cast<ZUTF8String_6_0*>(list.get(i))->str());
    return out;
}

std::string valueOf(sslCfgFile& cfg, const char* stanza, const char* key) {
    ZUTF8String_6_0 v;
    cfg.getArbitraryValue(stanza, key, v);
    return v.str();
}

// Only the exact value "enable" counts; an absent or other value means not listening.
bool listening(sslCfgFile& cfg) { return valueOf(cfg, kAzn, "listen-flags") == "enable"; }

// The range is checked first, so 70000 is invalid whatever the mode, while port 0 is refused only
// while listening is enabled.
std::uint32_t setPort(sslCfgFile& cfg, std::uint32_t port) {
    if (port > kMaxPort) return oxstatus::kInvalidArgument;
    if (port == 0 && listening(cfg)) return oxstatus::kListenWithoutPort;
    cfg.setListeningPort(std::to_string(port).c_str());
    return 0;
}

std::uint32_t setListening(sslCfgFile& cfg, bool on) {
    const std::string port = valueOf(cfg, kSsl, "ssl-listening-port");
    // Enabling needs a recorded port that is neither empty nor "0"; disabling is always allowed.
    if (on && (port.empty() || port == "0")) return oxstatus::kListenWithoutPort;
    cfg.setArbitraryValue(kAzn, "listen-flags", on ? "enable" : "disable");
    return 0;
}

// The key database the file names, with its stash; empty when either is missing.
std::string keyDatabaseOf(sslCfgFile& cfg, std::string& stash) {
    std::string kdb = valueOf(cfg, kSsl, "ssl-keyfile");
    stash = valueOf(cfg, kSsl, "ssl-keyfile-stash");
    // An empty stash setting falls back to the name derived from the key database, and both files
    // must exist for a name to be returned.
    if (stash.empty() && !kdb.empty()) stash = oxikm::stashFileFor(kdb);
    if (kdb.empty() || ::access(kdb.c_str(), F_OK) != 0 || ::access(stash.c_str(), F_OK) != 0) return {};
    return kdb;
}

// A new random password for the key database (the old one may have been seen by whoever read
// the stash), recorded with its new life.
std::uint32_t setPwdLife(sslCfgFile& cfg, std::uint32_t days) {
    // 0 selects the default, so 0 becomes 730, while 8000 is rejected.
    if (days == 0) days = kDefaultPwdLife;
    if (days > kMaxPwdLife) return oxstatus::kInvalidArgument;
    std::string stash;
    const std::string kdb = keyDatabaseOf(cfg, stash);
    if (kdb.empty()) return oxstatus::kKeyFilesMissing;
    oxikm::KeyDatabase db;
    if (db.load(kdb, stash) != 0) return oxstatus::kKeyOperationFailed;
    const std::string password = oxikm::generatePassword();
    if (password.empty() || db.save(kdb, stash, password) != 0) return oxstatus::kKeyOperationFailed;
    // The new life is recorded only after the database was saved under the new password.
    cfg.setPwdExpTime(std::to_string(days).c_str());
    return 0;
}

std::uint32_t setSslTimeout(sslCfgFile& cfg, std::uint32_t seconds) {
    // Both 0 and values above 86400 are rejected.
    if (seconds == 0 || seconds > kMaxSslTimeout) return oxstatus::kInvalidArgument;
    cfg.setV3Timeout(std::to_string(seconds).c_str());
    return 0;
}

std::uint32_t setApplicationCert(sslCfgFile& cfg, const std::string& certFile, const std::string& label) {
    // The label must match exactly; an empty certFile skips validation and is passed on as it is.
    if (label != oxcfg::kApplCertLabel) return oxstatus::kInvalidArgument;
    if (!certFile.empty() && oxcfg::validateApplicationCertFile(certFile.c_str()) != 0)
        return oxstatus::kInvalidArgument;
    std::string stash;
    const std::string kdb = keyDatabaseOf(cfg, stash);
    if (kdb.empty()) return oxstatus::kKeyFilesMissing;
    try {
        oxikm::IkmFile file = oxikm::IkmFile::open(kdb);
        oxcfg::storeApplicationCert(file, certFile.c_str());
        file.close();
    } catch (const oxikm::IkmError&) {
        return oxstatus::kKeyOperationFailed;
    }
    return 0;
}

std::uint32_t changeReplica(sslCfgFile& cfg, std::uint32_t code, const RVObject& r) {
    const std::string host = text(r, oxattr::kHostName);
    const auto port = static_cast<std::int32_t>(r.integerValue(oxattr::kPort));
    const auto rank = static_cast<std::int32_t>(r.integerValue(oxattr::kRank));
    // A colon in the host would change the entry's fields.
    if (host.empty() || host.find(':') != std::string::npos || port < 0 || port > static_cast<int>(kMaxPort) ||
        rank < 0)
        return oxstatus::kInvalidArgument;
    // Any code other than add or change that reaches here passes op 0 to cfgReplica.
    const int op = code == oxcmd::kCfgAddAuthznReplica ? REPLICA_ADD
                   : code == oxcmd::kCfgChgAuthznReplica ? REPLICA_CHANGE
                                                          : 0;
    return static_cast<std::uint32_t>(cfgReplica(op, cfg, host.c_str(), port, rank));
}

// The commands on the server's own settings, through its configuration file.
std::uint32_t runSetting(const std::string& file, std::uint32_t code, const RVObject& r) {
    sslCfgFile cfg(file.c_str(), CFG_READ_WRITE);
    std::uint32_t status = oxstatus::kInvalidArgument;
    try {
        switch (code) {
            case oxcmd::kCfgChgListeningPort: status = setPort(cfg, r.integerValue(oxattr::kPort)); break;
            case oxcmd::kCfgChgListeningMode: status = setListening(cfg, r.booleanValue(oxattr::kListen)); break;
            case oxcmd::kCfgChgKeyfilePwd: status = setPwdLife(cfg, r.integerValue(oxattr::kPwdLife)); break;
            case oxcmd::kCfgChgSslTimeoutVal: status = setSslTimeout(cfg, r.integerValue(oxattr::kSslTimeout)); break;
            case oxcmd::kCfgSetApplDefinedCert:
                status = setApplicationCert(cfg, text(r, oxattr::kApplCertFile), text(r, oxattr::kApplCertLabel));
                break;
            // Every code in the accepted range below kCfgGetValue that is not listed above lands
            // here.
            default: status = changeReplica(cfg, code, r); break;
        }
        // Changes are written only on success; a failed status or an exception discards them, and
        // the exception goes on to handle.
        if (status == 0) cfg.closeFile();
    } catch (...) {
        cfg.discardChanges();
        throw;
    }
    if (status != 0) cfg.discardChanges();
    return status;
}

// The value commands, on a private copy of the file that is stored only when the edit succeeded.
std::uint32_t runValues(const std::string& file, std::uint32_t code, const RVObject& r, NamesResponse& reply) {
    // Get never stores the file; set and remove store it only when they return 0.
    ZStanzaFileProperties_6_0 props;
    props.load(file.c_str());
    const std::string stanza = text(r, oxattr::kStanza);
    const std::string key = text(r, oxattr::kKey);
    const std::vector<std::string> values = texts(r, oxattr::kValue);
    std::uint32_t status = 0;
    if (code == oxcmd::kCfgGetValue) {
        std::vector<std::string> found;
        status = getValues(props, stanza, key, found);
        if (status == 0) {
            for (const std::string& v : found) reply.payload().addStringValue(oxattr::kValue, v.c_str());
            // A value read back may be one the file keeps protected, and which ones are is not
            // known here: traces show none of them.
            reply.payload().addBooleanValue(oxattr::kObfuscate, true);
        }
        return status;
    }
    status = code == oxcmd::kCfgSetValue ? setValues(props, stanza, key, values, r.booleanValue(oxattr::kAppend),
                                                     r.booleanValue(oxattr::kObfuscate))
                                         : removeValues(props, stanza, key, values);
    if (status == 0) props.store();
    return status;
}

}  // namespace

int miscConfigCmdsHandlerPI::accepts(const NamesCmd& cmd) {
    const std::uint32_t code = cmd.getCode();
    // One range test covers every handled code, so it depends on the catalog numbering these
    // commands contiguously.
    return code >= oxcmd::kCfgChgListeningPort && code <= oxcmd::kCfgRemoveValue ? 1 : 0;
}

// The reply is allocated before any work, so the caller always gets one; status stays 0 and
// failures travel as a message in the reply.
void miscConfigCmdsHandlerPI::handle(const long&, NamesCmd* cmd, OXCmdResponse*& reply, unsigned long& status) {
    auto* answer = new NamesResponse;
    reply = answer;
    status = 0;
    const RVObject& r = cmd->payload();
    const std::string file = text(r, oxattr::kConfFile);
    const std::uint32_t code = cmd->getCode();
    std::uint32_t result = oxstatus::kInvalidArgument;
    try {
        // An empty file name leaves the result as kInvalidArgument.
        if (!file.empty())
            result = code >= oxcmd::kCfgGetValue ? runValues(file, code, r, *answer) : runSetting(file, code, r);
    } catch (const CfgFileExc&) {
        result = oxstatus::kCfgFileFailed;
    } catch (const std::exception& e) {
        result = statusOf(e);
    }
    if (result != 0) {
        // The payload is cleared so that a failing reply carries only the status message.
        answer->payload() = RVObject();
        answer->addMsg(result);
    }
}

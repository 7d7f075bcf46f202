// The configuration commands that name a configuration file: the local context carries them out
// in the caller's process (config/local_command_protocol.h); cfgChgSvrPwd is the library's own
// work around one password change at the management server.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"
#include "wire/catalog.h"
#include "wire/request.h"
#include "runtime/svc/statuses.h"

using oxreq::Flag;

namespace {

// The stanza from which cfgChgSvrPwd reads the account name and in which it rewrites the stored
// password.
constexpr const char* kAznStanza = "aznapi-configuration";

// Traces kind, then replaces rsp with a response holding only status. Any messages the password
// change had already left in rsp are dropped.
void stanzaFailure(const char* kind, std::uint32_t status, OXCmdResponse& rsp) {
    RV_TRACE(bca_svc_handle, 3, 9, "%s Exception caught. \n", kind);
    rsp = OXCmdResponse();
    rsp.addMsg(status);
}

}  // namespace

// Each of these commands carries the configuration file path as its first argument and is built
// and exchanged like any other.
void commandProtocol::cfgChgListeningPort(const ZUTF8String_6_0& file, std::uint32_t port, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgListeningPort>(file, port);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgChgListeningMode(const ZUTF8String_6_0& file, std::uint32_t listen, OXCmdResponse& rsp) {
    // listen goes out as a Flag, while port in cfgChgListeningPort goes as a plain number.
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgListeningMode>(file, Flag{listen});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgChgKeyfilePwd(const ZUTF8String_6_0& file, std::uint32_t pwdLife, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgKeyfilePwd>(file, pwdLife);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgChgSslTimeoutVal(const ZUTF8String_6_0& file, std::uint32_t timeout, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgSslTimeoutVal>(file, timeout);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgSetApplDefinedCert(const ZUTF8String_6_0& file, const ZUTF8String_6_0& certFile,
                                            const ZUTF8String_6_0& label, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgSetApplDefinedCert>(file, certFile, label);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgAddAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host,
                                          std::uint32_t port, std::uint32_t rank, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgAddAuthznReplica>(file, host, port, rank);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgChgAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host,
                                          std::uint32_t port, std::uint32_t rank, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgAuthznReplica>(file, host, port, rank);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgRmvAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host,
                                          OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgRmvAuthznReplica>(file, host);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgGetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                  const ZUTF8String_6_0& key, ZArrayList_6_0& values, OXCmdResponse& rsp) {
    // values is emptied first, so a failed or refused call leaves it empty rather than holding
    // earlier contents.
    values.removeAll();
    NamesCmd cmd = oxreq::build<oxcmd::kCfgGetValue>(file, stanza, key);
    RVObject payload;
    exchange(cmd, &payload, rsp);
    // The kValue strings are copied out only when the reply is ok.
    if (rsp.isOk()) payload.stringArrayValue(oxattr::kValue, values);
}

void commandProtocol::cfgSetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                  const ZUTF8String_6_0& key, const ZArrayList_6_0& values, std::uint32_t append,
                                  std::uint32_t obfuscate, OXCmdResponse& rsp) {
    NamesCmd cmd =
        oxreq::build<oxcmd::kCfgSetValue>(file, stanza, key, Flag{append}, Flag{obfuscate}, values);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgRemoveValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                     const ZUTF8String_6_0& key, const ZArrayList_6_0& values, OXCmdResponse& rsp) {
    // An empty values list is passed as a null pointer instead of as an empty list.
    NamesCmd cmd =
        oxreq::build<oxcmd::kCfgRemoveValue>(file, stanza, key, values.size() > 0 ? &values : nullptr);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgChgSvrPwd(const ZUTF8String_6_0& file, const ZUTF8String_6_0& password,
                                   OXCmdResponse& rsp) {
    // The file is loaded, the server change is made, and only then is the file rewritten. Any
    // exception from the file object turns into one stanza status.
    try {
        // The caller's own object for the file, not the process's shared one: nothing of a
        // refused change may stay pending for others to store.
        ZStanzaFileProperties_6_0 cfg;
        cfg.load(file.getChars());
        // The account whose password changes is taken from the stanza's rv-user-name entry, not
        // from the caller.
        const ZUTF8String_6_0 account = cfg.getValue(kAznStanza, "rv-user-name", 1);
        // The server change comes first. If it is refused, the file is never touched and the
        // refusal is returned as it stands.
        userModPwd(account, password, rsp);
        if (!rsp.isOk()) return;
        // The old entry is deleted before the new one is set, so only the new value remains under
        // rv-user-pwd.
        cfg.deleteEntry(kAznStanza, "rv-user-pwd");
        cfg.setValue(kAznStanza, "rv-user-pwd", password.getChars(), 1);
        // If storing throws here, the server has already accepted the new password, yet rsp ends
        // with a stanza failure status.
        cfg.store();
        rsp = OXCmdResponse();  // done: the caller gets a plain ok, not the password change's own reply
    } catch (const ZPropertiesInvalidDataException_6_0&) {
        // Each exception kind maps to its own status. Any other ZException_6_0 ends as
        // kStanzaFileFailed.
        stanzaFailure("ZPropertiesInvalidDataException", oxstatus::kStanzaDataInvalid, rsp);
    } catch (const ZPropertiesIOException_6_0&) {
        stanzaFailure("ZPropertiesIOException", oxstatus::kStanzaFileUnusable, rsp);
    } catch (const ZPropertiesMissingPropertyException_6_0&) {
        stanzaFailure("ZPropertiesMissingPropertyException", oxstatus::kStanzaEntryMissing, rsp);
    } catch (const ZException_6_0&) {
        stanzaFailure("Unspecified", oxstatus::kStanzaFileFailed, rsp);
    }
}

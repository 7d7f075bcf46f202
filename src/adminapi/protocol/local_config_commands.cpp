// The configuration commands that name a configuration file: the local context carries them out
// in the caller's process (protocol/local_command_protocol.h); cfgChgSvrPwd is the library's own
// work around one password change at the management server.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"
#include "wire/catalog.h"
#include "wire/request.h"

#include <memory>

using oxreq::Flag;

namespace {

constexpr const char* kAznStanza = "aznapi-configuration";
constexpr std::uint32_t kCfgIo = 0x15E3A09Du;
constexpr std::uint32_t kCfgMissing = 0x15E3A09Eu;
constexpr std::uint32_t kCfgInvalidData = 0x15E3A09Fu;
constexpr std::uint32_t kCfgOther = 0x15E3A0A0u;

OXCmdResponse* stanzaFailure(const char* kind, std::uint32_t status) {
    RV_TRACE(bca_svc_handle, 3, 9, "%s Exception caught. \n", kind);
    return commandProtocol::errorResponse(status);
}

}  // namespace

OXCmdResponse* commandProtocol::cfgChgListeningPort(const ZUTF8String_6_0& file, std::uint32_t port) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgListeningPort>(file, port);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgChgListeningMode(const ZUTF8String_6_0& file, std::uint32_t listen) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgListeningMode>(file, Flag{listen});
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgChgKeyfilePwd(const ZUTF8String_6_0& file, std::uint32_t pwdLife) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgKeyfilePwd>(file, pwdLife);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgChgSslTimeoutVal(const ZUTF8String_6_0& file, std::uint32_t timeout) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgSslTimeoutVal>(file, timeout);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgSetApplDefinedCert(const ZUTF8String_6_0& file, const ZUTF8String_6_0& certFile,
                                                      const ZUTF8String_6_0& label) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgSetApplDefinedCert>(file, certFile, label);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgAddAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host,
                                                    std::uint32_t port, std::uint32_t rank) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgAddAuthznReplica>(file, host, port, rank);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgChgAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host,
                                                    std::uint32_t port, std::uint32_t rank) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgChgAuthznReplica>(file, host, port, rank);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgRmvAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgRmvAuthznReplica>(file, host);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgGetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                            const ZUTF8String_6_0& key, ZArrayList_6_0& values) {
    values.removeAll();
    NamesCmd cmd = oxreq::build<oxcmd::kCfgGetValue>(file, stanza, key);
    RVObject* out = nullptr;
    OXCmdResponse* reply = exchangeReturned(cmd, &out);
    if (out && reply->isOk()) out->stringArrayValue(oxattr::kValue, values);
    return reply;
}

OXCmdResponse* commandProtocol::cfgSetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                            const ZUTF8String_6_0& key, const ZArrayList_6_0& values,
                                            std::uint32_t append, std::uint32_t obfuscate) {
    NamesCmd cmd =
        oxreq::build<oxcmd::kCfgSetValue>(file, stanza, key, Flag{append}, Flag{obfuscate}, values);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgRemoveValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza,
                                               const ZUTF8String_6_0& key, const ZArrayList_6_0& values) {
    NamesCmd cmd =
        oxreq::build<oxcmd::kCfgRemoveValue>(file, stanza, key, values.size() > 0 ? &values : nullptr);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgChgSvrPwd(const ZUTF8String_6_0& file, const ZUTF8String_6_0& password) {
    try {
        // The caller's own object for the file, not the process's shared one: nothing of a
        // refused change may stay pending for others to store.
        ZStanzaFileProperties_6_0 cfg;
        cfg.load(file.getChars());
        const ZUTF8String_6_0 account = cfg.getValue(kAznStanza, "rv-user-name", 1);
        auto changed = std::make_unique<OXCmdResponse>();
        userModPwd(account, password, *changed);
        if (!changed->isOk()) return changed.release();
        cfg.deleteEntry(kAznStanza, "rv-user-pwd");
        cfg.setValue(kAznStanza, "rv-user-pwd", password.getChars(), 1);
        cfg.store();
        return new OXCmdResponse;
    } catch (const ZPropertiesInvalidDataException_6_0&) {
        return stanzaFailure("ZPropertiesInvalidDataException", kCfgInvalidData);
    } catch (const ZPropertiesIOException_6_0&) {
        return stanzaFailure("ZPropertiesIOException", kCfgIo);
    } catch (const ZPropertiesMissingPropertyException_6_0&) {
        return stanzaFailure("ZPropertiesMissingPropertyException", kCfgMissing);
    } catch (const ZException_6_0&) {
        return stanzaFailure("Unspecified", kCfgOther);
    }
}

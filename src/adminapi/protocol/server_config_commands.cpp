// The application server configuration commands. The server's version is the configuration
// format this library writes (1536).
#include "adminapi/protocol/command_protocol.h"
#include "wire/catalog.h"
#include "wire/request.h"

using oxreq::Flag;

namespace {
// Every configure request carries this format number; the caller never supplies a version.
constexpr std::uint32_t kConfigVersion = 1536;
}

void commandProtocol::cfgConfigureServer(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                                         const ZUTF8String_6_0& password, std::uint32_t isLocal,
                                         const ZUTF8String_6_0& certRequest, std::uint32_t listeningPort,
                                         std::uint32_t enableListening, const ZArrayList_6_0* groups,
                                         const ZUTF8String_6_0& description, RVObject& out, OXCmdResponse& rsp) {
    // An empty group list is sent as null, the same as no list, so the request never carries an
    // empty groups field.
    const ZArrayList_6_0* list = groups && groups->size() > 0 ? groups : nullptr;
    // The request order is not the parameter order: certRequest comes before the isLocal flag, and
    // the fixed version number sits between isLocal and the port.
    NamesCmd cmd = oxreq::build<oxcmd::kCfgConfigureServer>(applName, hostName, password, certRequest, Flag{isLocal},
                                                            kConfigVersion, listeningPort, Flag{enableListening},
                                                            list, description);
    exchange(cmd, &out, rsp);
}

// Only the application and host names identify the configuration to remove.
void commandProtocol::cfgUnconfigureServer(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                                           OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgUnconfigureServer>(applName, hostName);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::cfgRenewCertificate(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                                          const ZUTF8String_6_0& certRequest, RVObject& out, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgRenewCertificate>(applName, hostName, certRequest);
    // Whatever the renewal returns is read into out.
    exchange(cmd, &out, rsp);
}

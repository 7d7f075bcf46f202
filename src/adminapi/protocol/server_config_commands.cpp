// The application server configuration commands. The server's version is the configuration
// format this library writes (1536).
#include "adminapi/protocol/command_protocol.h"
#include "wire/catalog.h"
#include "wire/request.h"

using oxreq::Flag;

namespace {
constexpr std::uint32_t kConfigVersion = 1536;
}

OXCmdResponse* commandProtocol::cfgConfigureServer(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                                                   const ZUTF8String_6_0& password, std::uint32_t isLocal,
                                                   const ZUTF8String_6_0& certRequest, std::uint32_t listeningPort,
                                                   std::uint32_t enableListening, const ZArrayList_6_0* groups,
                                                   const ZUTF8String_6_0& description, RVObject*& out) {
    const ZArrayList_6_0* list = groups && groups->size() > 0 ? groups : nullptr;
    NamesCmd cmd = oxreq::build<oxcmd::kCfgConfigureServer>(applName, hostName, password, certRequest, Flag{isLocal},
                                                            kConfigVersion, listeningPort, Flag{enableListening},
                                                            list, description);
    return exchangeReturned(cmd, &out);
}

OXCmdResponse* commandProtocol::cfgUnconfigureServer(const ZUTF8String_6_0& applName,
                                                     const ZUTF8String_6_0& hostName) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgUnconfigureServer>(applName, hostName);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::cfgRenewCertificate(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                                                    const ZUTF8String_6_0& certRequest, RVObject*& out) {
    NamesCmd cmd = oxreq::build<oxcmd::kCfgRenewCertificate>(applName, hostName, certRequest);
    return exchangeReturned(cmd, &out);
}

// The secure-domain commands. Each method is its request (checked against the catalogue when
// compiled) and one exchange.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

using oxreq::Flag;

// The four strings go into the request in the order the kDomainCreate catalogue entry gives them.
// The nullptr payload means no record is wanted back, only the outcome in rsp.
void commandProtocol::domainCreate(const ZUTF8String_6_0& name, const ZUTF8String_6_0& adminid,
                                   const ZUTF8String_6_0& password, const ZUTF8String_6_0& description,
                                   OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kDomainCreate>(name, adminid, password, description);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::domainDelete(const ZUTF8String_6_0& name, std::uint32_t registry, OXCmdResponse& rsp) {
    // registry is passed wrapped in Flag rather than as a plain number. That matches how the
    // catalogue types it, which is checked when this compiles.
    NamesCmd cmd = oxreq::build<oxcmd::kDomainDelete>(name, Flag{registry});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::domainModDesc(const ZUTF8String_6_0& name, const ZUTF8String_6_0& description,
                                    OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kDomainModDesc>(name, description);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::domainShow(const ZUTF8String_6_0& name, RVObject& domain, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kDomainShow>(name);
    // The server's record for the named domain is written into the caller's domain object.
    exchange(cmd, &domain, rsp);
}

void commandProtocol::domainList(TextListSink& names, OXCmdResponse& rsp) {
    // The request takes no arguments. The names are read into the caller's sink through
    // exchangeList rather than into a record.
    NamesCmd cmd = oxreq::build<oxcmd::kDomainList>();
    exchangeList(cmd, names, rsp);
}

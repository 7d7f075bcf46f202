// The group commands. Each method is its request (checked against the catalogue when compiled)
// and one exchange.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

using oxreq::Flag;

void commandProtocol::groupCreate(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& cn,
                                  const ZUTF8String_6_0& container, OXCmdResponse& rsp) {
    // The arguments must follow kGroupCreate's catalogue order: groupid, dn, cn, then container.
    // Any other order is rejected when this compiles.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupCreate>(groupid, dn, cn, container);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupImport(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& dn,
                                  const ZUTF8String_6_0& container, OXCmdResponse& rsp) {
    // Unlike groupCreate there is no cn argument, only groupid, dn and container.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupImport>(groupid, dn, container);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupModDesc(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& description,
                                   OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kGroupModDesc>(groupid, description);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupModAdd(const ZUTF8String_6_0& groupid, const ZArrayList_6_0& userids, OXCmdResponse& rsp) {
    // The whole userids list goes out as one argument. groupModRemove builds the same shape under
    // its own catalogue code.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupModAdd>(groupid, userids);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupModRemove(const ZUTF8String_6_0& groupid, const ZArrayList_6_0& userids,
                                     OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kGroupModRemove>(groupid, userids);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupDelete(const ZUTF8String_6_0& groupid, std::uint32_t registry, OXCmdResponse& rsp) {
    // registry is wrapped in Flag, as in domainDelete, rather than sent as a number.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupDelete>(groupid, Flag{registry});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::groupShow(const ZUTF8String_6_0& groupid, RVObject& group, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kGroupShow>(groupid);
    // The group is looked up by groupid and its record is written into the caller's group object.
    exchange(cmd, &group, rsp);
}

void commandProtocol::groupShowDn(const ZUTF8String_6_0& dn, RVObject& group, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kGroupShowDn>(dn);
    // Same result as groupShow, but the group is named by dn instead of groupid.
    exchange(cmd, &group, rsp);
}

void commandProtocol::groupList(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& groupids,
                                OXCmdResponse& rsp) {
    // pattern and maxreturn both go to the server. The matching ids come back as a list into the
    // caller's sink.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupList>(pattern, maxreturn);
    exchangeList(cmd, groupids, rsp);
}

void commandProtocol::groupListDn(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& dns,
                                  OXCmdResponse& rsp) {
    // Same as groupList, but the sink receives dns instead of group ids.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupListDn>(pattern, maxreturn);
    exchangeList(cmd, dns, rsp);
}

void commandProtocol::groupShowMemb(const ZUTF8String_6_0& groupid, TextListSink& userids, OXCmdResponse& rsp) {
    // The members are read as a list into the sink, not as a record like groupShow's.
    NamesCmd cmd = oxreq::build<oxcmd::kGroupShowMemb>(groupid);
    exchangeList(cmd, userids, rsp);
}

// The ACL commands. Most of them return their reply to the caller (the catalogue's
// Shape::Returned); aclShow, aclCreate and aclSet assign it to the caller's response.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

OXCmdResponse* commandProtocol::exchangeReturned(NamesCmd& cmd, RVObject** out) {
    if (out) *out = nullptr;
    OXCmdResponse* reply = sendCommand(&cmd);
    if (out && reply->isOk())
        if (auto* names = dynamic_cast<NamesResponse*>(reply)) *out = &names->payload();
    return reply;
}

OXCmdResponse* commandProtocol::aclList(RVObject*& out) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclList>();
    return exchangeReturned(cmd, &out);
}

void commandProtocol::aclShow(const ZUTF8String_6_0& aclid, RVObject& acl, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclShow>(aclid);
    exchange(cmd, &acl, rsp);
}

OXCmdResponse* commandProtocol::aclDelete(const ZUTF8String_6_0& aclid) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclDelete>(aclid);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::aclFind(const ZUTF8String_6_0& aclid, RVObject*& out) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclFind>(aclid);
    return exchangeReturned(cmd, &out);
}

void commandProtocol::aclCreate(const ZUTF8String_6_0& aclid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclCreate>(aclid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclSet(const ZUTF8String_6_0& aclid, const RVObject& record, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::buildOn<oxcmd::kAclSet>(record, aclid);
    exchange(cmd, nullptr, rsp);
}

OXCmdResponse* commandProtocol::aclAttach(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& aclname) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclAttach>(objid, aclname);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::aclDetach(const ZUTF8String_6_0& objid) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclDetach>(objid);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::aclModSetAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name,
                                              const ZUTF8String_6_0& value) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclModSetAttr>(aclid, name, value);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::aclModDelAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclModDelAttr>(aclid, name);
    return exchangeReturned(cmd, nullptr);
}

OXCmdResponse* commandProtocol::aclModDelAttrval(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name,
                                                 const ZUTF8String_6_0& value) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclModDelAttrval>(aclid, name, value);
    return exchangeReturned(cmd, nullptr);
}

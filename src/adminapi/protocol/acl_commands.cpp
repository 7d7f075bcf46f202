// The ACL commands. Each method is its request (checked against the catalogue when compiled) and
// one exchange.
#include "adminapi/protocol/command_protocol.h"
#include "wire/catalog.h"
#include "wire/request.h"

// Each build call's arguments are checked against that command's catalogue entry when compiled.
// This one takes no arguments and hands back the whole reply record, whose aclid values are the
// names. It is not given a TextListSink, so it never takes the bytes road.
void commandProtocol::aclList(RVObject& names, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclList>();
    exchange(cmd, &names, rsp);
}

// acl is filled from the reply's payload only when the reply is ok; rsp always receives the reply.
void commandProtocol::aclShow(const ZUTF8String_6_0& aclid, RVObject& acl, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclShow>(aclid);
    exchange(cmd, &acl, rsp);
}

// A NULL payload: only rsp is filled.
void commandProtocol::aclDelete(const ZUTF8String_6_0& aclid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclDelete>(aclid);
    exchange(cmd, nullptr, rsp);
}

// Like aclList, it returns the reply record itself (its objid values) rather than a list.
void commandProtocol::aclFind(const ZUTF8String_6_0& aclid, RVObject& objects, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclFind>(aclid);
    exchange(cmd, &objects, rsp);
}

// Only the name is sent; the ACL's contents are set by later commands.
void commandProtocol::aclCreate(const ZUTF8String_6_0& aclid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAclCreate>(aclid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclSet(const ZUTF8String_6_0& aclid, const RVObject& record, OXCmdResponse& rsp) {
    // Unlike the other ACL commands, the request is built with buildOn from the caller's whole
    // record together with aclid, not from arguments alone.
    NamesCmd cmd = oxreq::buildOn<oxcmd::kAclSet>(record, aclid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclAttach(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& aclname, OXCmdResponse& rsp) {
    // Two identifiers, in catalogue order: the object's id first, then the ACL's name.
    NamesCmd cmd = oxreq::build<oxcmd::kAclAttach>(objid, aclname);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclDetach(const ZUTF8String_6_0& objid, OXCmdResponse& rsp) {
    // Only the object's id is sent; no ACL name is needed.
    NamesCmd cmd = oxreq::build<oxcmd::kAclDetach>(objid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclModSetAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name,
                                    const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    // name and value are sent as given, with no empty-value defaulting here.
    NamesCmd cmd = oxreq::build<oxcmd::kAclModSetAttr>(aclid, name, value);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclModDelAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name, OXCmdResponse& rsp) {
    // Sends only the attribute name, with no value.
    NamesCmd cmd = oxreq::build<oxcmd::kAclModDelAttr>(aclid, name);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::aclModDelAttrval(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name,
                                       const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    // Sends one value of the attribute, named by value, in addition to aclid and name.
    NamesCmd cmd = oxreq::build<oxcmd::kAclModDelAttrval>(aclid, name, value);
    exchange(cmd, nullptr, rsp);
}

// The action and action-group commands.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

void commandProtocol::actionCreate(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& description,
                                   const ZUTF8String_6_0& actiontype, OXCmdResponse& rsp) {
    // Sends the three strings as given; empty ones are not left out.
    NamesCmd cmd = oxreq::build<oxcmd::kActionCreate>(actionid, description, actiontype);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::actionDelete(const ZUTF8String_6_0& actionid, OXCmdResponse& rsp) {
    // Sends only actionid, with no group name.
    NamesCmd cmd = oxreq::build<oxcmd::kActionDelete>(actionid);
    exchange(cmd, nullptr, rsp);
}

// A list command: the names go to the caller's sink through exchangeList. They are read from the
// reply's bytes where the protocol carries bytes, and otherwise from the record reply; nothing is
// offered unless the reply is ok.
void commandProtocol::actionGroupList(TextListSink& groups, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kActionGroupList>();
    exchangeList(cmd, groups, rsp);
}

void commandProtocol::actionGroupCreate(const ZUTF8String_6_0& groupname, OXCmdResponse& rsp) {
    // A NULL payload: only rsp is filled.
    NamesCmd cmd = oxreq::build<oxcmd::kActionGroupCreate>(groupname);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::actionGroupDelete(const ZUTF8String_6_0& groupname, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kActionGroupDelete>(groupname);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::actionListGroup(const ZUTF8String_6_0& groupname, RVObject& group, OXCmdResponse& rsp) {
    // An empty groupname is sent as "primary". Any other name, including one that only looks empty
    // once trimmed, is sent unchanged.
    NamesCmd cmd = oxreq::build<oxcmd::kActionListGroup>(groupname.isEmpty() ? ZUTF8String_6_0("primary") : groupname);
    // group is filled from the payload only when the reply is ok.
    exchange(cmd, &group, rsp);
}

void commandProtocol::actionCreateGroup(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& description,
                                        const ZUTF8String_6_0& actiontype, const ZUTF8String_6_0& groupname,
                                        OXCmdResponse& rsp) {
    // The same request as actionCreate, with a group name added. Unlike actionListGroup, an empty
    // groupname is sent as it is.
    NamesCmd cmd = oxreq::build<oxcmd::kActionCreateGroup>(actionid, description, actiontype, groupname);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::actionDeleteGroup(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& groupname,
                                        OXCmdResponse& rsp) {
    // A NULL payload: only rsp is filled.
    NamesCmd cmd = oxreq::build<oxcmd::kActionDeleteGroup>(actionid, groupname);
    exchange(cmd, nullptr, rsp);
}

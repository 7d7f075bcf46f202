// The user commands. Each method is its request (checked against the catalogue when compiled)
// and one exchange.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

using oxreq::Flag;

// The groups pointer goes into the request as given; the two numbers are sent as flags through
// Flag.
void commandProtocol::userCreate(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& cn,
                                 const ZUTF8String_6_0& sn, const ZUTF8String_6_0& pwd, const ZArrayList_6_0* groups,
                                 std::uint32_t gsouser, std::uint32_t nopwdpolicy, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserCreate>(userid, dn, cn, sn, pwd, groups, Flag{gsouser}, Flag{nopwdpolicy});
    exchange(cmd, nullptr, rsp);
}

// Import takes one group id, not a list, and the gsouser flag; no password is sent.
void commandProtocol::userImport(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& dn,
                                 const ZUTF8String_6_0& groupid, std::uint32_t gsouser, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserImport>(userid, dn, groupid, Flag{gsouser});
    exchange(cmd, nullptr, rsp);
}

// Replaces only the user's description.
void commandProtocol::userModDesc(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& description,
                                  OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModDesc>(userid, description);
    exchange(cmd, nullptr, rsp);
}

// Sends the new password as given; this method checks nothing about it.
void commandProtocol::userModPwd(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& pwd, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModPwd>(userid, pwd);
    exchange(cmd, nullptr, rsp);
}

// Replaces only the authentication mechanism text.
void commandProtocol::userModAuthMech(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& authmech,
                                      OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModAuthMech>(userid, authmech);
    exchange(cmd, nullptr, rsp);
}

// valid goes through Flag, so the request carries it as a flag rather than a number.
void commandProtocol::userModAccValid(const ZUTF8String_6_0& userid, std::uint32_t valid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModAccValid>(userid, Flag{valid});
    exchange(cmd, nullptr, rsp);
}

// Same shape as userModAccValid, but for the password's valid flag.
void commandProtocol::userModPwdValid(const ZUTF8String_6_0& userid, std::uint32_t valid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModPwdValid>(userid, Flag{valid});
    exchange(cmd, nullptr, rsp);
}

// Sets the gsouser flag alone.
void commandProtocol::userModGsoUser(const ZUTF8String_6_0& userid, std::uint32_t gsouser, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserModGsoUser>(userid, Flag{gsouser});
    exchange(cmd, nullptr, rsp);
}

// The registry number is sent as a flag along with the user id.
void commandProtocol::userDelete(const ZUTF8String_6_0& userid, std::uint32_t registry, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserDelete>(userid, Flag{registry});
    exchange(cmd, nullptr, rsp);
}

// The user's group names come back through the caller's sink.
void commandProtocol::userShowGroups(const ZUTF8String_6_0& userid, TextListSink& groups, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserShowGroups>(userid);
    exchangeList(cmd, groups, rsp);
}

// Looks up by user id, and the reply record is copied into user.
void commandProtocol::userShow(const ZUTF8String_6_0& userid, RVObject& user, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserShow>(userid);
    exchange(cmd, &user, rsp);
}

// Looks up by the directory name instead of the user id; the reply goes to the same kind of
// record.
void commandProtocol::userShowDn(const ZUTF8String_6_0& dn, RVObject& user, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserShowDn>(dn);
    exchange(cmd, &user, rsp);
}

// pattern and maxreturn are passed through unchanged, so any limit, zero included, is the server's
// to read.
void commandProtocol::userList(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& userids,
                               OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserList>(pattern, maxreturn);
    exchangeList(cmd, userids, rsp);
}

// The same request shape as userList, but the sink receives directory names.
void commandProtocol::userListDn(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& dns,
                                 OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kUserListDn>(pattern, maxreturn);
    exchangeList(cmd, dns, rsp);
}

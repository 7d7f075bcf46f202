// The authorization rule commands, and attaching rules to objects.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

// All four texts go into the request in the catalogue's order: name, rule text, description and
// then fail reason.
void commandProtocol::authzruleCreate(const ZUTF8String_6_0& name, const ZUTF8String_6_0& text,
                                      const ZUTF8String_6_0& description, const ZUTF8String_6_0& reason,
                                      OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleCreate>(name, text, description, reason);
    exchange(cmd, nullptr, rsp);
}

// The rule is named only by its name, and no reply record is read.
void commandProtocol::authzruleDelete(const ZUTF8String_6_0& name, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleDelete>(name);
    exchange(cmd, nullptr, rsp);
}

// Replaces only the rule text; the description and fail reason are not sent.
void commandProtocol::authzruleModRuletext(const ZUTF8String_6_0& name, const ZUTF8String_6_0& text,
                                           OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleModRuletext>(name, text);
    exchange(cmd, nullptr, rsp);
}

// Replaces only the fail reason.
void commandProtocol::authzruleModFailreason(const ZUTF8String_6_0& name, const ZUTF8String_6_0& reason,
                                             OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleModFailreason>(name, reason);
    exchange(cmd, nullptr, rsp);
}

// Replaces only the description.
void commandProtocol::authzruleModDesc(const ZUTF8String_6_0& name, const ZUTF8String_6_0& description,
                                       OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleModDesc>(name, description);
    exchange(cmd, nullptr, rsp);
}

// The rule's fields come back in the reply record, which is copied into rule.
void commandProtocol::authzruleShow(const ZUTF8String_6_0& name, RVObject& rule, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleShow>(name);
    exchange(cmd, &rule, rsp);
}

// Only rule names are returned, put into the caller's sink; exchangeList reads them.
void commandProtocol::authzruleList(TextListSink& names, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleList>();
    exchangeList(cmd, names, rsp);
}

// The object id comes before the rule name here, in the same order as the catalogue entry.
void commandProtocol::objectAuthzruleAttach(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name,
                                            OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectAuthzruleAttach>(objid, name);
    exchange(cmd, nullptr, rsp);
}

// Only the object is named: the rule being detached is not given in the request.
void commandProtocol::objectAuthzruleDetach(const ZUTF8String_6_0& objid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectAuthzruleDetach>(objid);
    exchange(cmd, nullptr, rsp);
}

// Returns the object ids the search by rule name finds, put into the caller's sink.
void commandProtocol::authzruleFind(const ZUTF8String_6_0& name, TextListSink& objids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kAuthzruleFind>(name);
    exchangeList(cmd, objids, rsp);
}

// The protected object policy commands.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

void commandProtocol::popCreate(const ZUTF8String_6_0& popid, OXCmdResponse& rsp) {
    // build checks the arguments against the catalogue entry for this command when compiled;
    // passing nullptr to exchange means no reply record is read.
    NamesCmd cmd = oxreq::build<oxcmd::kPopCreate>(popid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::popDelete(const ZUTF8String_6_0& popid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopDelete>(popid);
    exchange(cmd, nullptr, rsp);
}

// No arguments: exchangeList puts the returned POP names into the caller's sink.
void commandProtocol::popList(TextListSink& popids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopList>();
    exchangeList(cmd, popids, rsp);
}

void commandProtocol::popAttach(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& objectid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopAttach>(popid, objectid);
    exchange(cmd, nullptr, rsp);
}

// Only the object is named, so the request does not say which POP is being removed from it.
void commandProtocol::popDetach(const ZUTF8String_6_0& objectid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopDetach>(objectid);
    exchange(cmd, nullptr, rsp);
}

// The object names come back in the sink, and the POP name is the only filter.
void commandProtocol::popFind(const ZUTF8String_6_0& popid, TextListSink& objectids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopFind>(popid);
    exchangeList(cmd, objectids, rsp);
}

void commandProtocol::popModify(const ZUTF8String_6_0& popid, const RVObject& record, OXCmdResponse& rsp) {
    // buildOn starts from the caller's record and adds the POP name, so each field in the record
    // is sent with the modify request.
    NamesCmd cmd = oxreq::buildOn<oxcmd::kPopModify>(record, popid);
    exchange(cmd, nullptr, rsp);
}

// The reply record is copied into pop through exchange.
void commandProtocol::popShow(const ZUTF8String_6_0& popid, RVObject& pop, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopShow>(popid);
    exchange(cmd, &pop, rsp);
}

// Sets one attribute on the POP by name and value.
void commandProtocol::popModSetAttr(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name,
                                    const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopModSetAttr>(popid, name, value);
    exchange(cmd, nullptr, rsp);
}

// Removes the whole attribute, all of its values.
void commandProtocol::popModDelAttr(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopModDelAttr>(popid, name);
    exchange(cmd, nullptr, rsp);
}

// Removes only the one value named, and leaves the other values of the attribute in place.
void commandProtocol::popModDelAttrval(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name,
                                       const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kPopModDelAttrval>(popid, name, value);
    exchange(cmd, nullptr, rsp);
}

// The object-space, protected-object and access commands.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/names_response.h"
#include "wire/access_batch.h"
#include "wire/catalog.h"
#include "wire/request.h"

#include <clocale>

using oxreq::Flag;

namespace {

// The process's current locale name, sent with every object query so that the server's plug-ins
// can answer in the caller's language.
ZUTF8String_6_0 localeName() {
    // Passing nullptr only queries the locale without changing it. A null result falls back to
    // "C".
    const char* name = std::setlocale(LC_ALL, nullptr);
    return ZUTF8String_6_0(name ? name : "C");
}

// A null handle means no input list, and the request is then built with nullptr in its place.
const AznAttrList* inputList(const azn_attrlist_h_t* handle) {
    return handle ? static_cast<const AznAttrList*>(azn_handle_resolve(*handle)) : nullptr;
}

}  // namespace

void commandProtocol::objSpaceCreate(const ZUTF8String_6_0& objid, std::uint32_t type,
                                     const ZUTF8String_6_0& description, OXCmdResponse& rsp) {
    // The final Flag is fixed at 1 here, in the position objectCreate fills from policyAttachable.
    NamesCmd cmd = oxreq::build<oxcmd::kObjSpaceCreate>(objid, type, description, Flag{1});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objSpaceDelete(const ZUTF8String_6_0& objid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjSpaceDelete>(objid);
    exchange(cmd, nullptr, rsp);
}

// The request takes no filter. The object space names are read into the caller's sink.
void commandProtocol::objSpaceList(TextListSink& objids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjSpaceList>();
    exchangeList(cmd, objids, rsp);
}

void commandProtocol::objectCreate(const ZUTF8String_6_0& objid, std::uint32_t type,
                                   const ZUTF8String_6_0& description, std::uint32_t policyAttachable,
                                   OXCmdResponse& rsp) {
    // policyAttachable goes out as a Flag, after objid, type and description.
    NamesCmd cmd = oxreq::build<oxcmd::kObjectCreate>(objid, type, description, Flag{policyAttachable});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectDelete(const ZUTF8String_6_0& objid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectDelete>(objid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModSetName(const ZUTF8String_6_0& oldname, const ZUTF8String_6_0& newname,
                                       OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModSetName>(oldname, newname);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModSetDesc(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& description,
                                       OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModSetDesc>(objid, description);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModSetType(const ZUTF8String_6_0& objid, std::uint32_t type, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModSetType>(objid, type);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModSetIspol(const ZUTF8String_6_0& objid, std::uint32_t policyAttachable,
                                        OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModSetIspol>(objid, Flag{policyAttachable});
    // As in objectCreate, policyAttachable is wrapped in Flag.
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModSetAttr(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name,
                                       const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModSetAttr>(objid, name, value);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModDelAttr(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name,
                                       OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModDelAttr>(objid, name);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::objectModDelAttrval(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name,
                                          const ZUTF8String_6_0& value, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectModDelAttrval>(objid, name, value);
    exchange(cmd, nullptr, rsp);
}

// Shared by objectShow, objectShowV417 and objectList. It sends cmd, and on an ok NamesResponse it
// copies the output attributes into outdata, the result strings into results and the record into
// payload.
void commandProtocol::exchangeObjectQuery(NamesCmd& cmd, RVObject* payload, azn_attrlist_h_t* outdata,
                                          ZArrayList_6_0& results, OXCmdResponse& rsp) {
    // results is cleared first, so a failed query returns none.
    results.removeAll();
    OXCmdResponse* reply = sendCommand(&cmd);
    // A reply that is not a NamesResponse, or is not ok, contributes only its messages to rsp.
    if (auto* names = dynamic_cast<NamesResponse*>(reply); names && reply->isOk()) {
        RVObject& p = names->payload();
        // outdata is filled only when the handle is given and resolves to a list.
        if (outdata)
            if (auto* out = static_cast<AznAttrList*>(azn_handle_resolve(*outdata)))
                p.attrListValue(oxattr::kObjOutData, *out);
        p.stringArrayValue(oxattr::kObjResults, results);
        // Runs on every ok reply, after outdata and results have been read from p.
        checkAZNAdminSvcStatus(oxattr::kObjOutData, *names);
        // The record is moved out last, after every read of p, because p is left moved-from.
        if (payload) *payload = std::move(p);
    }
    // rsp receives a copy of the reply, and the reply returned by sendCommand is then deleted
    // here.
    rsp = *reply;
    delete reply;
}

void commandProtocol::objectShow(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata, RVObject& object,
                                 azn_attrlist_h_t* outdata, ZArrayList_6_0& results, OXCmdResponse& rsp) {
    // objectShow and objectShowV417 differ only in their command code. Both send the locale name
    // and the resolved input list.
    NamesCmd cmd = oxreq::build<oxcmd::kObjectShow>(objid, localeName(), inputList(indata));
    exchangeObjectQuery(cmd, &object, outdata, results, rsp);
}

void commandProtocol::objectShowV417(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata,
                                     RVObject& object, azn_attrlist_h_t* outdata, ZArrayList_6_0& results,
                                     OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kObjectShowV417>(objid, localeName(), inputList(indata));
    exchangeObjectQuery(cmd, &object, outdata, results, rsp);
}

void commandProtocol::objectList(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata,
                                 ZArrayList_6_0& objlist, azn_attrlist_h_t* outdata, ZArrayList_6_0& results,
                                 OXCmdResponse& rsp) {
    // objlist is emptied first, so a refused query returns no names.
    objlist.removeAll();
    NamesCmd cmd = oxreq::build<oxcmd::kObjectList>(objid, localeName(), inputList(indata));
    RVObject payload;
    exchangeObjectQuery(cmd, &payload, outdata, results, rsp);
    if (!rsp.isOk()) return;
    // kObjList is read from the record that exchangeObjectQuery moved into payload.
    payload.stringArrayValue(oxattr::kObjList, objlist);
    objlist.sort();  // the names' own ordering
}

void commandProtocol::objectExists(const ZUTF8String_6_0& objid, std::uint32_t& exists, OXCmdResponse& rsp) {
    // exists starts at 0, so any failure reads as the object not existing.
    exists = 0;
    NamesCmd cmd = oxreq::build<oxcmd::kObjectExists>(objid, localeName());
    RVObject payload;
    exchange(cmd, &payload, rsp);
    // The boolean attribute is turned into 1 or 0.
    if (rsp.isOk()) exists = payload.booleanValue(oxattr::kObjExists) ? 1u : 0u;
}

void commandProtocol::objectMultiAccess(const ZArrayList_6_0& requests, RVObject& out, OXCmdResponse& rsp) {
    // The requests are sent as records, followed by the locale name.
    NamesCmd cmd = oxreq::build<oxcmd::kObjectAccess>(oxreq::Records{requests}, localeName());
    exchange(cmd, &out, rsp);
}

void commandProtocol::objectAccessAs(const ZUTF8String_6_0& userId, const ZArrayList_6_0& requests, RVObject& out,
                                     OXCmdResponse& rsp) {
    // Same as objectMultiAccess, but with userId placed ahead of the requests.
    NamesCmd cmd = oxreq::build<oxcmd::kObjectAccessAs>(userId, oxreq::Records{requests}, localeName());
    exchange(cmd, &out, rsp);
}

std::uint32_t commandProtocol::objectMultiAccessEncoded(const std::optional<std::string_view>& user,
                                                        std::span<const oxaccess::Request> requests,
                                                        std::vector<std::uint8_t>& reply) {
    std::vector<std::uint8_t> command;
    // A nonzero status from encoding is returned before anything is sent.
    if (std::uint32_t status = oxaccess::encodeRequest(user, requests, localeName().str(), command)) return status;
    // Whether user is present picks the code: kObjectAccessAs when a user is given, kObjectAccess
    // otherwise. reply receives the reply bytes for the caller to read.
    return sendEncoded(user ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess, command, reply);
}

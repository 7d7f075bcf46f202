/*
 * Implements the base protocol's record road (sendCommand, exchange), its bytes road for list
 * replies (exchangeList, sendEncoded), the marshalling helpers and the trace lines both roads
 * write. exchangeList picks the bytes road only when the catalogue names a reply attribute for the
 * command and sendEncoded does not answer kNotSupported; otherwise it falls back to exchange. In
 * this base every login, credential and server query answers kNotSupported or 0, and
 * canDispatchCommand allows every code. Passwords are wiped from memory at each point they stop
 * being needed: the stored login password, a command's payload once sent, and the encoded copy
 * once marshalled.
 */
#include "adminapi/protocol/command_protocol.h"

#include "adminapi/frame/api_call.h"
#include "adminapi/frame/dumps.h"
#include "adminapi/protocol/encoded_reply.h"
#include "adminapi/protocol/list_reply.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/names/rvobject_impl.h"
#include "runtime/names/secrets.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"
#include "wire/catalog.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The trace subcomponent that every trace call in this file uses.
constexpr unsigned kTraceSub = 0;
// The lines of a command sent, on either road.
void traceCommand(const NamesCmd& cmd) {
    cmd.trace(bca_svc_handle, kTraceSub, OX_API_LEVEL, "NamesCmd information sent to the policy server : \n");
}

// The lines of a reply received, on either road: an ok reply's payload (when it has one), the
// messages of any other.
void traceReply(OXCmdResponse& reply, const RVObject* payload) {
    // An ok reply is traced through its payload only when one is given, as on the bytes road. A
    // failed reply is dumped only when API-level tracing is on, so the dump buffer is never built
    // otherwise.
    if (reply.isOk()) {
        if (payload)
            payload->trace(bca_svc_handle, kTraceSub, OX_API_LEVEL,
                           "NamesResponse information returned by the policy server: \n");
    } else if (rv_svc_enabled(bca_svc_handle, kTraceSub, OX_API_LEVEL)) {
        // Zero-filled, and its full size is handed to the dump as the capacity.
        std::vector<char> dump(OX_DUMP_SIZE, '\0');
        oxadmin_rsp_dump_trace(dump.data(), OX_DUMP_SIZE, &reply);
        rv_svc__debug_utf8_withfile(bca_svc_handle, __FILE__, __LINE__, kTraceSub, OX_API_LEVEL, "API RSP: %s\n",
                                    dump.data());
    }
}

// The bytes road's lines, written from records decoded out of the bytes for the trace alone: the
// lines the record road writes for the same command and reply.
void traceEncodedCommand(const std::vector<std::uint8_t>& request) {
    NamesCmd cmd;
    std::uint32_t status = 0;
    // The status is ignored here: the request was produced by this library's own encoder.
    cmd.decode(request, status);  // the library's own encoding: it decodes
    traceCommand(cmd);
    // The record decoded for the trace may hold passwords from the request, so they are wiped
    // before it is destroyed.
    wipeSecrets(cmd.payload());
}

// status is the carrier's; a reply that never came, or does not decode, is traced by its status.
void traceEncodedReply(std::uint32_t status, const std::vector<std::uint8_t>& answer) {
    NamesResponse reply;
    // The reply is decoded only when the carrier succeeded. A decode failure sets status, which is
    // then added as a message, so the reply is traced as a failure. For example, carrier status 0
    // with undecodable bytes and decode status S gives a reply holding message S.
    if (status == 0) reply.decode(answer, status);
    if (status != 0) reply.addMsg(status);
    traceReply(reply, &reply.payload());
}

}  // namespace

// The stored login password is wiped so it does not stay in freed memory.
commandProtocol::~commandProtocol() { oxrt::wipe(password_); }

// The base protocol has no login. Derived protocols override these; here each answers
// kNotSupported, 0 or NULL.
std::uint32_t commandProtocol::adminLogin() { return oxstatus::kNotSupported; }
std::uint32_t commandProtocol::adminLogin2(ZUTF8String_6_0, ZUTF8String_6_0 password, ZUTF8String_6_0) {
    // The password arrives by value, so this copy is wiped even though it is not used.
    oxrt::wipe(password);
    return oxstatus::kNotSupported;
}
std::uint32_t commandProtocol::adminLogout() { return oxstatus::kNotSupported; }
int commandProtocol::isAuthenticated() { return 0; }
std::uint32_t commandProtocol::setAuthenticated(int) { return oxstatus::kNotSupported; }
std::uint32_t commandProtocol::delCredSet(const unsigned char*, unsigned long) { return oxstatus::kNotSupported; }
std::uint32_t commandProtocol::delCredClear() { return oxstatus::kNotSupported; }
int commandProtocol::isDelCredSet() { return 0; }
const char* commandProtocol::getServer() { return nullptr; }
std::uint32_t commandProtocol::getServerPort() { return 0; }
int commandProtocol::canDispatchCommand(unsigned short) const { return 1; }

void commandProtocol::setIDPasswordDomain(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& password,
                                          const ZUTF8String_6_0& domain) {
    // The old password is wiped before it is overwritten, so its bytes do not linger in the
    // string's old storage.
    userid_ = userid;
    oxrt::wipe(password_);
    password_ = password;
    domain_ = domain;
}

// A new reply holding the single message status, owned by the caller.
OXCmdResponse* commandProtocol::errorResponse(std::uint32_t status) {
    auto* r = new OXCmdResponse;
    r->addMsg(status);
    return r;
}

std::uint32_t commandProtocol::marshall(NamesCmd* cmd, int& length, unsigned char*& buffer) {
    // The outputs are reset first, so every failure leaves length 0 and buffer NULL.
    length = 0;
    buffer = nullptr;
    std::vector<std::uint8_t> encoded;
    std::uint32_t status = 0;
    if (!cmd->encode(encoded, status)) return status;
    // length is an int, so an encoding above INT32_MAX cannot be reported. This limit, and a
    // failed malloc, both answer kDecodeTooLarge.
    if (encoded.size() > static_cast<std::size_t>(INT32_MAX)) return oxstatus::kDecodeTooLarge;
    // malloc(1) for an empty encoding, so success always hands back a non-NULL buffer.
    buffer = static_cast<unsigned char*>(std::malloc(encoded.empty() ? 1 : encoded.size()));
    if (!buffer) return oxstatus::kDecodeTooLarge;
    std::memcpy(buffer, encoded.data(), encoded.size());
    length = static_cast<int>(encoded.size());
    oxrt::wipe(encoded);  // a command may carry a password
    return 0;
}

OXCmdResponse* commandProtocol::unmarshall(int length, const unsigned char* buffer) {
    // No bytes, or a NULL buffer, gives a kEmptyReply error reply rather than an attempt to
    // decode.
    if (length <= 0 || !buffer) return errorResponse(oxstatus::kEmptyReply);
    auto* reply = new NamesResponse;
    std::uint32_t status = 0;
    // A decode that fails without setting a status becomes kDecodeInvalid. The partly decoded
    // NamesResponse is still returned, with the failure added as a message.
    if (!reply->decode(buffer, static_cast<std::size_t>(length), status) && status == 0)
        status = oxstatus::kDecodeInvalid;
    if (status != 0) reply->addMsg(status);
    return reply;
}

OXCmdResponse* commandProtocol::sendCommand(NamesCmd* cmd) {
    // The result is never NULL: a missing command, a barred code and a NULL result from
    // dispatchCommand each become a one-message error reply.
    if (!cmd) return errorResponse(oxstatus::kInvalidArgument);
    traceCommand(*cmd);
    // Only the low 16 bits of the code are checked; for example, code 0x12345 is checked as
    // 0x2345.
    auto code = static_cast<unsigned short>(cmd->getCode() & 0xFFFFu);
    OXCmdResponse* reply =
        canDispatchCommand(code) != 1 ? errorResponse(oxstatus::kNotSupported) : dispatchCommand(cmd);
    // Secrets are wiped whether or not the command was dispatched or succeeded.
    wipeSecrets(cmd->payload());  // sent: its passwords are not kept
    if (!reply) reply = errorResponse(oxstatus::kEmptyReply);
    auto* names = dynamic_cast<NamesResponse*>(reply);
    traceReply(*reply, names ? &names->payload() : nullptr);
    return reply;
}

namespace {

// The string values of a list reply's attribute, read as a record, to the sink.
void offerTexts(const RVObject& payload, const char* attribute, TextListSink& texts) {
    // A missing attribute, or one that is not a string, offers nothing, and start is not called. A
    // false from start or add ends the offering.
    const RVObject::Impl::Attr* a = payload.impl().main.find(attribute);
    if (!a || a->kind != RVObject::Kind::String) return;
    if (!texts.start(a->count())) return;
    for (const std::string& text : a->strings())
        if (!texts.add(text)) return;
}

}  // namespace

void commandProtocol::exchangeList(NamesCmd& cmd, TextListSink& texts, OXCmdResponse& rsp) {
    // A command without a catalogue row, or without a reply attribute, goes on the record road,
    // and its texts are never offered.
    const oxcat::Command* row = oxcat::find(cmd.getCode());
    const char* attribute = row ? row->replyAttribute : nullptr;
    std::vector<std::uint8_t> request, answer;
    std::uint32_t status = 0;
    if (attribute && !cmd.encode(request, status)) {
        // rsp is reset, so it holds only the encoder's status.
        rsp = OXCmdResponse();
        rsp.addMsg(status);
        return;
    }
    // Where the protocol carries bytes, the texts go from the reply's bytes to the sink, which may
    // keep them there: answer is not read again once it is read in full.
    if (attribute && (status = sendEncoded(cmd.getCode(), request, answer)) != oxstatus::kNotSupported) {
        oxReadEncodedReply(
            status, answer, rsp,
            [&](const std::uint8_t*, std::size_t, OXCmdResponse& reply, std::uint32_t& readStatus) {
                // Decodes from the captured answer vector rather than the pointer and length
                // passed in, so the sink can keep answer's own bytes.
                return oxlist::decodeReplyKeeping(answer, attribute, reply, texts, readStatus);
            },
            [&](const RVObject& payload) { offerTexts(payload, attribute, texts); });
        return;
    }
    RVObject payload;
    // The record road: taken when the protocol does not carry bytes or may not dispatch the code.
    exchange(cmd, &payload, rsp);
    if (rsp.isOk() && attribute) offerTexts(payload, attribute, texts);
}

std::uint32_t commandProtocol::sendEncoded(std::uint32_t code, const std::vector<std::uint8_t>& request,
                                           std::vector<std::uint8_t>& reply) {
    // Returning before any tracing means a fallback to the record road does not write the
    // command's trace lines twice.
    if (!carriesEncoded() || canDispatchCommand(static_cast<unsigned short>(code & 0xFFFFu)) != 1)
        return oxstatus::kNotSupported;
    // Tracing is checked once, so a traced command always gets its traced reply.
    const bool traced = rv_svc_enabled(bca_svc_handle, kTraceSub, OX_API_LEVEL);
    if (traced) traceEncodedCommand(request);
    const std::uint32_t status = carryEncoded(request, reply);
    if (traced) traceEncodedReply(status, reply);
    return status;
}

// The base carries no bytes; carriesEncoded is false here, so sendEncoded never reaches this.
std::uint32_t commandProtocol::carryEncoded(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&) {
    return oxstatus::kNotSupported;
}

void commandProtocol::checkAZNAdminSvcStatus(const char* service, NamesResponse& reply) {
    // A NULL service yields just the suffix as the name. A missing integer reads as 0, which adds
    // nothing.
    std::string name = std::string(service ? service : "") + azn_admin_svc_pluginstatus;
    std::uint32_t status = reply.payload().integerValue(name.c_str(), 0, nullptr);
    if (status == 0) return;
    // The generic failure goes first, then the plug-in's own status, so the reply's first message
    // is kPluginFailed.
    reply.addMsg(oxstatus::kPluginFailed);
    reply.addMsg(status);
}

void commandProtocol::exchange(NamesCmd& cmd, RVObject* payload, OXCmdResponse& rsp) {
    // sendCommand never returns NULL. The payload is moved out only from an ok NamesResponse;
    // otherwise payload is left untouched.
    OXCmdResponse* reply = sendCommand(&cmd);
    if (payload && reply->isOk())
        if (auto* names = dynamic_cast<NamesResponse*>(reply)) *payload = std::move(names->payload());
    // rsp receives only the OXCmdResponse part of the reply, its messages and status; the reply is
    // then deleted.
    rsp = *reply;
    delete reply;
}

void commandProtocol::adminShowConf(RVObject& conf, OXCmdResponse& rsp) {
    // Built straight from its code with no arguments, rather than through oxreq::build.
    NamesCmd cmd(oxcmd::kAdminShowConf);
    exchange(cmd, &conf, rsp);
}

// The account and password policy commands: one generic set and get over the policy kinds.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/policy_values.h"
#include "wire/request.h"

#include <ctime>

using oxpol::Kind;

// Checked when compiled: the set request's catalogue entry takes two UTF-8 strings in the order
// policySet fills them, the encoded value and then the user id, so a catalogue change that breaks
// this stops the build.
static_assert(oxreq::fits<ZUTF8String_6_0, ZUTF8String_6_0>(oxcat::request::kPolicySet));
// The get request carries only the user id, and the kind's get code alone selects which policy is
// read.
static_assert(oxreq::fits<ZUTF8String_6_0>(oxcat::request::kPolicyGet));

void commandProtocol::policySet(Kind kind, const oxpol::Value& value, const ZUTF8String_6_0& userid,
                                OXCmdResponse& rsp) {
    const oxpol::KindInfo& k = oxpol::info(kind);
    std::string text;
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    // encode turns the value into the kind's text form, using the current time; a nonzero result
    // is a message code, and with it nothing is sent.
    if (std::uint32_t refused = oxpol::encode(k.form, value, now, text)) {
        rsp.addMsg(refused);
        return;
    }
    // Every policy row shares one request shape (policy_values.cpp checks the rows).
    NamesCmd cmd(k.setCode);
    oxreq::fill(cmd.payload(), oxcat::request::kPolicySet, ZUTF8String_6_0(std::move(text)), userid);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::policyGet(Kind kind, oxpol::Value& value, const ZUTF8String_6_0& userid, OXCmdResponse& rsp) {
    const oxpol::KindInfo& k = oxpol::info(kind);
    NamesCmd cmd(k.getCode);
    oxreq::fill(cmd.payload(), oxcat::request::kPolicyGet, userid);
    RVObject payload;
    exchange(cmd, &payload, rsp);
    // The value is decoded only on an ok reply, so on failure the caller's value is left as it
    // was.
    if (rsp.isOk()) value = oxpol::decode(k.form, payload.getStringValue(oxattr::kValue, 0, nullptr).str());
}

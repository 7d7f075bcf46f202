// The account and password policy commands: one generic set and get over the policy kinds, and
// the named commands as one-liners on them.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/policy_values.h"
#include "wire/request.h"

#include <ctime>
#include <new>

using oxpol::Kind;

static_assert(oxreq::fits<ZUTF8String_6_0, ZUTF8String_6_0>(oxcat::request::kPolicySet));
static_assert(oxreq::fits<ZUTF8String_6_0>(oxcat::request::kPolicyGet));

void commandProtocol::policySet(Kind kind, const oxpol::Value& value, const ZUTF8String_6_0& userid,
                                OXCmdResponse& rsp) {
    const oxpol::KindInfo& k = oxpol::info(kind);
    std::string text;
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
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
    if (rsp.isOk()) value = oxpol::decode(k.form, payload.getStringValue(oxattr::kValue, 0, nullptr).str());
}

OXCmdResponse* commandProtocol::policySet(Kind kind, const oxpol::Value& value, const ZUTF8String_6_0& userid) {
    auto* rsp = new (std::nothrow) OXCmdResponse;
    if (rsp) policySet(kind, value, userid, *rsp);
    return rsp;
}

OXCmdResponse* commandProtocol::policyGet(Kind kind, oxpol::Value& value, const ZUTF8String_6_0& userid) {
    auto* rsp = new (std::nothrow) OXCmdResponse;
    if (rsp) policyGet(kind, value, userid, *rsp);
    return rsp;
}

using V = oxpol::Value;
using U = ZUTF8String_6_0;
using R = OXCmdResponse;

void commandProtocol::policySetMaxLoginFailures(const U& u, const V& v, R& r) {
    policySet(Kind::MaxLoginFailures, v, u, r);
}
void commandProtocol::policyGetMaxLoginFailures(const U& u, V& v, R& r) {
    policyGet(Kind::MaxLoginFailures, v, u, r);
}
void commandProtocol::policySetDisableTimeInterval(const U& u, const V& v, R& r) {
    policySet(Kind::DisableTimeInterval, v, u, r);
}
void commandProtocol::policyGetDisableTimeInterval(const U& u, V& v, R& r) {
    policyGet(Kind::DisableTimeInterval, v, u, r);
}
void commandProtocol::policySetAccountExpiryDate(const U& u, const V& v, R& r) {
    policySet(Kind::AccountExpiryDate, v, u, r);
}
void commandProtocol::policyGetAccountExpiryDate(const U& u, V& v, R& r) {
    policyGet(Kind::AccountExpiryDate, v, u, r);
}
void commandProtocol::policySetMaxPasswordAge(const U& u, const V& v, R& r) {
    policySet(Kind::MaxPasswordAge, v, u, r);
}
void commandProtocol::policyGetMaxPasswordAge(const U& u, V& v, R& r) {
    policyGet(Kind::MaxPasswordAge, v, u, r);
}
void commandProtocol::policySetMaxPasswordRepeatedChars(const U& u, const V& v, R& r) {
    policySet(Kind::MaxPasswordRepeatedChars, v, u, r);
}
void commandProtocol::policyGetMaxPasswordRepeatedChars(const U& u, V& v, R& r) {
    policyGet(Kind::MaxPasswordRepeatedChars, v, u, r);
}
void commandProtocol::policySetMinPasswordAlphas(const U& u, const V& v, R& r) {
    policySet(Kind::MinPasswordAlphas, v, u, r);
}
void commandProtocol::policyGetMinPasswordAlphas(const U& u, V& v, R& r) {
    policyGet(Kind::MinPasswordAlphas, v, u, r);
}
R* commandProtocol::policySetMinPasswordNonAlphas(const U& u, const V& v) {
    return policySet(Kind::MinPasswordNonAlphas, v, u);
}
R* commandProtocol::policyGetMinPasswordNonAlphas(const U& u, V& v) {
    return policyGet(Kind::MinPasswordNonAlphas, v, u);
}
R* commandProtocol::policySetMinPasswordDifferentChars(const U& u, const V& v) {
    return policySet(Kind::MinPasswordDifferentChars, v, u);
}
R* commandProtocol::policyGetMinPasswordDifferentChars(const U& u, V& v) {
    return policyGet(Kind::MinPasswordDifferentChars, v, u);
}
R* commandProtocol::policySetPasswordSpaces(const U& u, const V& v) {
    return policySet(Kind::PasswordSpaces, v, u);
}
R* commandProtocol::policyGetPasswordSpaces(const U& u, V& v) {
    return policyGet(Kind::PasswordSpaces, v, u);
}
R* commandProtocol::policySetMinPasswordLength(const U& u, const V& v) {
    return policySet(Kind::MinPasswordLength, v, u);
}
R* commandProtocol::policyGetMinPasswordLength(const U& u, V& v) {
    return policyGet(Kind::MinPasswordLength, v, u);
}
R* commandProtocol::policySetMinPasswordReuseTime(const U& u, const V& v) {
    return policySet(Kind::MinPasswordReuseTime, v, u);
}
R* commandProtocol::policyGetMinPasswordReuseTime(const U& u, V& v) {
    return policyGet(Kind::MinPasswordReuseTime, v, u);
}
void commandProtocol::policySetNumberWarnDays(const U& u, const V& v, R& r) {
    policySet(Kind::NumberWarnDays, v, u, r);
}
void commandProtocol::policyGetNumberWarnDays(const U& u, V& v, R& r) {
    policyGet(Kind::NumberWarnDays, v, u, r);
}
void commandProtocol::policySetPasswordReuseNum(const U& u, const V& v, R& r) {
    policySet(Kind::PasswordReuseNum, v, u, r);
}
void commandProtocol::policyGetPasswordReuseNum(const U& u, V& v, R& r) {
    policyGet(Kind::PasswordReuseNum, v, u, r);
}
R* commandProtocol::policySetTODAccess(const U& u, const V& v) {
    return policySet(Kind::TODAccess, v, u);
}
R* commandProtocol::policyGetTODAccess(const U& u, V& v) {
    return policyGet(Kind::TODAccess, v, u);
}
void commandProtocol::policySetMaxConcurrentWebSessions(const U& u, const V& v, R& r) {
    policySet(Kind::MaxConcurrentWebSessions, v, u, r);
}
void commandProtocol::policyGetMaxConcurrentWebSessions(const U& u, V& v, R& r) {
    policyGet(Kind::MaxConcurrentWebSessions, v, u, r);
}

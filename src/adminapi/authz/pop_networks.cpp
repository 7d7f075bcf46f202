// The POP network table operations (trace sub-component 13): adding, removing and reading the
// networks that require their own authentication level. Network and netmask texts are used
// exactly as the caller gave them.
#include "adminapi/authz/pop_call.h"
#include "adminapi/authz/pop_ipauth.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

using oxpop::Edit;

namespace {

// What a request for one network comes to after the zero tests and the format check.
enum class Request { AnyOther, Refused, Network };

// The both-zero test comes first so that an all-zero pair becomes the any-other request, and
// oneZero is read only for pairs that are not both zero. invalidLine, when given, is traced after
// validFormats' own reason.
Request classify(const OxApiCall& call, const char* network, const char* netmask, const OXAddress& address,
                 const OXAddress& mask, const char* invalidLine) {
    if (oxpop::bothZero(network, netmask)) {
        OX_TRACE_CALL(call, "API DEBUG: %s()--both input IPs are zero handle as setanyothernw2\n", call.name());
        return Request::AnyOther;
    }
    if (oxpop::oneZero(network, netmask)) {
        OX_TRACE_CALL(call, "API ERROR: %s()--one input IPs is zero, return FALSE to calling app\n", call.name());
        return Request::Refused;
    }
    if (!oxpop::validFormats(call, address, mask)) {
        if (invalidLine) OX_TRACE_CALL(call, "%s", invalidLine);
        return Request::Refused;
    }
    return Request::Network;
}

}  // namespace

// Adds one network with authMethod as its level. A pair of zero texts instead sets the level of
// entry 0 through oxadmin_pop_setanyothernw2, with the same rsp.
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth2(oxadmin_context ctx, const char* popid, const char* network,
                                                   const char* netmask, unsigned int authMethod,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setipauth2", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_pop_setipauth2() -- ctx = %s; popid = %s; network = %s; netmask = %s "
                  "authMethod = %i \n",
                  call.ctxDump(), oxS(popid), oxS(network), oxS(netmask), authMethod);
    // An authMethod of 0 counts as a missing argument here, so level 0 cannot be given to a single
    // network through this call.
    if (!oxpop::start(call, rsp, nullptr,
                      {ctx != nullptr, popid != nullptr, network != nullptr, netmask != nullptr, authMethod != 0},
                      "API EXIT: oxadmin_pop_setipauth2()--one or more of input parameters --    "
                      "ctx/popid/network/netmask/authMethod is NULL\n"))
        return OXADMIN_FALSE;
    // Both texts are parsed once here; classify uses the parsed forms only after the zero tests on
    // the raw texts.
    const OXAddress address(network), mask(netmask);
    switch (classify(call, network, netmask, address, mask,
                     "API EXIT: oxadmin_pop_setipauth2()--one or more of input IPs are not valid\n")) {
        // The any-other path returns that call's result directly, after that call's own tracing on
        // the same rsp.
        case Request::AnyOther: return oxadmin_pop_setanyothernw2(ctx, popid, authMethod, rsp);
        case Request::Refused: return call.fail();
        case Request::Network: break;
    }
    const OXNetwork wanted(address, mask);
    return oxpop::rewrite(call, popid, true, [&](RVObject& record, const char* scope) {
        // A network already in the table keeps its level.
        if (oxpop::findNetwork(call, record, scope, wanted)) {
            OX_TRACE_CALL(call,
                          "API EXIT: oxadmin_pop_setipauth2() pop %s already protects ip address:%s with mask:%s \n",
                          scope, network, netmask);
            return Edit::Keep;
        }
        // The caller's netmask text is stored exactly as given, beside the masked network text
        // taken from wanted.
        oxpop::addNetwork(call, record, scope, wanted, netmask, authMethod);
        return Edit::Write;
    });
}

// Integer form: a nonzero network and netmask are turned into dotted text and passed on to
// oxadmin_pop_setipauth2, which repeats every check.
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth(oxadmin_context ctx, const char* popid, unsigned int network,
                                                  unsigned int netmask, unsigned int authMethod,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setipauth", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_pop_setipauth() -- ctx = %s; popid = %s; network = %i; netmask = %i; "
                  "authMethod = %i\n",
                  call.ctxDump(), oxS(popid), network, netmask, authMethod);
    // Zero integers fail here. A nonzero value's dotted text always has a digit other than 0, so
    // this call never reaches the any-other case.
    if (!oxpop::start(call, rsp, nullptr,
                      {ctx != nullptr, popid != nullptr, network != 0, netmask != 0, authMethod != 0},
                      "API EXIT: oxadmin_pop_setipauth()--one or more of input parameters --    "
                      "ctx/popid/network/netmask/authMethod is NULL\n"))
        return OXADMIN_FALSE;
    char networkText[16];
    char netmaskText[16];
    if (!zinet_ntop_6_0(OXAddress::kIPv4, &network, networkText, sizeof networkText)) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_pop_setipauth() could not convert network to dotted dec via zinet_ntop()\n");
        return call.fail();
    }
    if (!zinet_ntop_6_0(OXAddress::kIPv4, &netmask, netmaskText, sizeof netmaskText)) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_pop_setipauth() could not convert netmask to dotted dec via zinet_ntop()\n");
        return call.fail();
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_setipauth() returns/calls oxadmin_pop_setipauth2()\n");
    // The same ctx, popid and rsp go on, so the nested call's entry and exit traces follow this
    // one.
    return oxadmin_pop_setipauth2(ctx, popid, networkText, netmaskText, authMethod, rsp);
}

// Forbidden is only a level value here: this form has no trace or checks of its own, and
// oxadmin_pop_setipauth2 does all of them.
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth_forbidden2(oxadmin_context ctx, const char* popid,
                                                             const char* network, const char* netmask,
                                                             oxadmin_response* rsp) {
    return oxadmin_pop_setipauth2(ctx, popid, network, netmask, oxpop::kForbidden, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth_forbidden(oxadmin_context ctx, const char* popid,
                                                            unsigned int network, unsigned int netmask,
                                                            oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_setipauth_forbidden", ctx, rsp);
    OX_TRACE_CALL(call,
                  "API ENTRY: oxadmin_pop_setipauth_forbidden() -- ctx = %s; popid = %s; network = %i; netmask = %i\n",
                  call.ctxDump(), oxS(popid), network, netmask);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_setipauth_forbidden() calls and returns oxadmin_pop_setipauth()\n");
    // oxadmin_pop_setipauth then refuses a zero network or netmask, so this form has no any-other
    // case either.
    return oxadmin_pop_setipauth(ctx, popid, network, netmask, oxpop::kForbidden, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_removeipauth2(oxadmin_context ctx, const char* popid, const char* network,
                                                      const char* netmask, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_removeipauth2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_removeipauth2() -- ctx = %s; popid = %s; network = %s; netmask = %s\n",
                  call.ctxDump(), oxS(popid), oxS(network), oxS(netmask));
    if (!oxpop::start(call, rsp, nullptr, {ctx != nullptr, popid != nullptr, network != nullptr, netmask != nullptr},
                      "API EXIT: oxadmin_pop_removeipauth2()--one or more of input parameters --    "
                      "ctx/popid/network/netmask is NULL\n"))
        return OXADMIN_FALSE;
    const OXAddress address(network), mask(netmask);
    // Passing no invalidLine means only validFormats' reason is traced when a format is bad.
    switch (classify(call, network, netmask, address, mask, nullptr)) {
        // Removing every other network's entry leaves it requiring level 0.
        case Request::AnyOther: return oxadmin_pop_setanyothernw2(ctx, popid, 0, rsp);
        case Request::Refused: return call.fail();
        case Request::Network: break;
    }
    const OXNetwork wanted(address, mask);
    return oxpop::rewrite(call, popid, true, [&](RVObject& record, const char* scope) {
        // Index 0 means not found, since findNetwork never returns entry 0; a missing network is
        // traced and the record is kept.
        const std::size_t index = oxpop::findNetwork(call, record, scope, wanted);
        if (!index) {
            OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_removeipauth2() pop %s does not contain masked network: %s \n",
                          scope, wanted.maskedAddress().text().c_str());
            return Edit::Keep;
        }
        oxpop::removeNetwork(call, record, scope, index);
        return Edit::Write;
    });
}

// Takes the same arguments and gives the same result as oxadmin_pop_removeipauth2, adding only its
// own entry and exit traces.
OXADMIN_API oxadmin_boolean oxadmin_pop_removeipauth(oxadmin_context ctx, const char* popid, const char* network,
                                                     const char* netmask, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_removeipauth", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_removeipauth() -- ctx = %s; popid = %s; network = %s; netmask = %s\n",
                  call.ctxDump(), oxS(popid), oxS(network), oxS(netmask));
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_removeipauth() calls and returns oxadmin_pop_removeipauth2()\n");
    return oxadmin_pop_removeipauth2(ctx, popid, network, netmask, rsp);
}

// On success the outputs are caller-owned arrays from copyTextEntries, with entry 0 of the table
// left out; count may be 0 with every array null.
OXADMIN_API oxadmin_boolean oxadmin_pop_getipauth2(oxadmin_context ctx, const char* popid, unsigned int* count,
                                                   char*** networks, char*** netmasks, unsigned int** authMethods,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_getipauth2", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_getipauth2(); for popid = %s \n", oxS(popid));
    if (!oxpop::start(call, rsp,
                      "API EXIT: oxadmin_pop_getipauth2() returned OXADMIN_FALSE, input parameter rsp is NULL\n",
                      {ctx != nullptr, popid != nullptr, count != nullptr, networks != nullptr, netmasks != nullptr,
                       authMethods != nullptr},
                      "API EXIT: oxadmin_pop_getipauth2()--one or more of input parameters --    "
                      "ctx/popid/count/networks/netmasks/authMethods is NULL\n"))
        return OXADMIN_FALSE;
    *count = 0;
    *networks = *netmasks = nullptr;
    *authMethods = nullptr;
    // The outputs were cleared above, so a failed show leaves count 0 and null arrays.
    const ZUTF8String_6_0 scope = call.in(popid);
    RVObject record;
    OXCmdResponse reply;
    // A failed show still goes through finish with its reply.
    if (!oxpop::show(call, scope, record, reply, true)) return call.finish(reply);
    if (!oxpop::copyTextEntries(record, scope.getChars(), count, networks, netmasks, authMethods)) {
        // No reply is finished on this path; copyTextEntries has already cleared the outputs, so
        // the caller owns nothing.
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    // An empty table is not an error; only this trace marks it.
    if (*count == 0)
        OX_TRACE_CALL(call, "API: oxadmin_pop_getipauth2() popShow found no IP entries in pop: %s \n",
                      scope.getChars());
    return call.finish(reply);
}

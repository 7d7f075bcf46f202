// The web resource operations of single sign-on (trace sub-component 8) and the web resource
// handle's accessors.
#include "adminapi/directory/sso_handles.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {
using Text = oxadmin_ssoweb_s::Text;
}  // namespace

// Creates a web resource from its id and description; both texts go through call.in, the context's
// UTF-8 conversion, before resourceCreate, and the reply becomes the caller's response.
OXADMIN_API oxadmin_boolean oxadmin_ssoweb_create(oxadmin_context ctx, const char* ssowebid, const char* description,
                                                  oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_create", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssoweb_create() -- ctx = %s; ssowebid = %s; description = %s\n",
                  call.ctxDump(), oxS(ssowebid), oxS(description));
    // A NULL rsp returns OXADMIN_FALSE with nothing stored; otherwise the first false check among
    // context, ssowebid and description stores an invalid-argument failure response.
    if (!call.start({call.hasContext(), ssowebid != nullptr, description != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->resourceCreate(call.in(ssowebid), call.in(description), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssoweb_delete(oxadmin_context ctx, const char* ssowebid, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_delete", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssoweb_delete() -- ctx = %s; ssowebid = %s\n", call.ctxDump(),
                  oxS(ssowebid));
    if (!call.start({call.hasContext(), ssowebid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->resourceDelete(call.in(ssowebid), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssoweb_get(oxadmin_context ctx, const char* ssowebid, oxadmin_ssoweb* ssoweb,
                                               oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssoweb_get() -- ctx = %s; ssowebid = %s\n", call.ctxDump(), oxS(ssowebid));
    // The out pointer is checked here too, so *ssoweb is written only after every check has
    // passed.
    if (!call.start({call.hasContext(), ssowebid != nullptr, ssoweb != nullptr})) return OXADMIN_FALSE;
    *ssoweb = nullptr;
    OXCmdResponse reply;
    // *ssoweb was set to NULL just above, so a fetch that fails leaves the caller holding NULL
    // rather than whatever the pointer held before.
    if (!oxFetch(call, &commandProtocol::resourceShow, ssowebid, ssoweb, "*ssoweb is NULL", reply))
        return OXADMIN_FALSE;
    // This EXIT line prints the handle's address as an int through oxTraceAddress, where the user
    // fetches print the handle's id.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssoweb_get() returns ssoweb = %i\n", oxTraceAddress(*ssoweb));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_ssoweb_list(oxadmin_context ctx, unsigned int* count, char*** ssowebids,
                                                oxadmin_response* rsp) {
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_ssoweb_list() -- ctx = %s\n", call.ctxDump());
    if (!call.start({call.hasContext(), count != nullptr, ssowebids != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // std::bind_front fixes the protocol object as the receiver; resourceList gets no other bound
    // argument, unlike the user lists that bind a pattern and a limit.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::resourceList, ctx->protocol), count, ssowebids,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // *count and *ssowebids are read only after oxFetchList has succeeded.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_ssoweb_list() returns count = %i; ssowebids = %s\n", *count,
                  oxListDump(*ssowebids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API const char* oxadmin_ssoweb_getid(oxadmin_ssoweb ssoweb) {
    // Accessors take no context and no response, so the frame gets nullptr for both and only
    // serves the trace line.
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_getid", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssoweb_getid() -- %s\n", oxHandleId(ssoweb));
    // Text::Id is slot 0, the resource id attribute in kTexts; a NULL handle gives NULL.
    return ssoweb ? ssoweb->text(Text::Id) : nullptr;
}

OXADMIN_API const char* oxadmin_ssoweb_getdescription(oxadmin_ssoweb ssoweb) {
    OxApiCall call(OxFamily::SsoWeb, "oxadmin_ssoweb_getdescription", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: oxadmin_ssoweb_getdescription() -- ssowebid = %s\n", oxHandleId(ssoweb));
    return ssoweb ? ssoweb->text(Text::Description) : nullptr;
}

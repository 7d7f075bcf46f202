// The POP operations that are one command each (trace sub-component 13): create, delete, list,
// find, attach, detach, get and the extended-attribute writes. The setters are in
// pop_settings.cpp and the network table in pop_networks.cpp.
#include "adminapi/authz/pop_handle.h"
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

#include <functional>

namespace {

using NameMethod = void (commandProtocol::*)(const ZUTF8String_6_0&, OXCmdResponse&);

// An operation that sends one name (label names it in the ENTRY line).
oxadmin_boolean sendName(const char* name, const char* label, NameMethod method, oxadmin_context ctx, const char* id,
                         oxadmin_response* rsp) {
    // Shared body of create, delete and detach; the member pointer picks the command, so these
    // three differ only in the name, the trace label and the method they pass.
    OxApiCall call(OxFamily::Pop, name, ctx, rsp);
    // The ENTRY line is written before the checks run, so a call rejected for a NULL id still
    // leaves its entry in the trace.
    OX_TRACE_CALL(call, "API ENTRY: %s() -- ctx = %s; %s = %s\n", name, call.ctxDump(), label, oxS(id));
    // The checks are the context and the id; if start refuses them, FALSE is returned and no
    // command is sent.
    if (!call.start({call.hasContext(), id != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    (ctx->protocol->*method)(call.in(id), reply);
    // Reached only after the command has filled the reply; finishTraced writes the EXIT line and
    // passes the reply on.
    return call.finishTraced(reply);
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_pop_create(oxadmin_context ctx, const char* popid, oxadmin_response* rsp) {
    // The label "popid" is only the name shown in the ENTRY line; the id itself goes to the
    // command unchanged through call.in.
    return sendName("oxadmin_pop_create", "popid", &commandProtocol::popCreate, ctx, popid, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_delete(oxadmin_context ctx, const char* popid, oxadmin_response* rsp) {
    return sendName("oxadmin_pop_delete", "popid", &commandProtocol::popDelete, ctx, popid, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_detach(oxadmin_context ctx, const char* objid, oxadmin_response* rsp) {
    // Detach takes an object id, not a POP id, so its trace label is "objid"; the object alone
    // says which POP to drop.
    return sendName("oxadmin_pop_detach", "objid", &commandProtocol::popDetach, ctx, objid, rsp);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attach(oxadmin_context ctx, const char* popid, const char* objid,
                                               oxadmin_response* rsp) {
    // Attach needs two ids, so it cannot use sendName, which carries one name; it repeats the same
    // frame by hand.
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attach", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attach() -- ctx = %s; popid = %s; objid = %s\n", call.ctxDump(),
                  oxS(popid), oxS(objid));
    // The checks follow the argument order, popid before objid, and the same order is kept in the
    // popAttach call.
    if (!call.start({call.hasContext(), popid != nullptr, objid != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->popAttach(call.in(popid), call.in(objid), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_list(oxadmin_context ctx, unsigned int* count, char*** popids,
                                             oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_list", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_list() -- ctx = %s\n", call.ctxDump());
    // Both out pointers must be given, because oxFetchList writes the count and the array through
    // them.
    if (!call.start({call.hasContext(), count != nullptr, popids != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // bind_front ties popList to this context's protocol object, so oxFetchList can call it with
    // only its remaining arguments; on failure it returns FALSE before any EXIT line is written.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::popList, ctx->protocol), count, popids,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // *count and *popids are read here only because oxFetchList succeeded; on the failing path
    // above they are never traced.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_list() returns count = %i; poplist = %s\n", *count,
                  oxListDump(*popids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_find(oxadmin_context ctx, const char* popid, unsigned int* count,
                                             char*** objids, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_find", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_find() -- ctx = %s; popid = %s\n", call.ctxDump(), oxS(popid));
    if (!call.start({call.hasContext(), popid != nullptr, count != nullptr, objids != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Here bind_front also fixes the converted popid, so oxFetchList calls popFind the same way it
    // calls popList.
    if (!oxFetchList(call, std::bind_front(&commandProtocol::popFind, ctx->protocol, call.in(popid)), count, objids,
                     "can't convertListToArray", reply))
        return OXADMIN_FALSE;
    // find's result line is the list line with the object list; its text is fixed as it stands.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_list() returns count = %i; obj_list = %s\n", *count,
                  oxListDump(*objids, *count).c_str());
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_get(oxadmin_context ctx, const char* popid, oxadmin_pop* pop,
                                            oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_get", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_get() -- ctx = %s; popid = %s\n", call.ctxDump(), oxS(popid));
    if (!call.start({call.hasContext(), popid != nullptr, pop != nullptr})) return OXADMIN_FALSE;
    *pop = nullptr;
    OXCmdResponse reply;
    // oxFetch gets the raw popid, not call.in(popid), and "*pop is NULL" is the failure text it
    // traces.
    if (!oxFetch(call, &commandProtocol::popShow, popid, pop, "*pop is NULL", reply)) return OXADMIN_FALSE;
    // Reached only when oxFetch succeeded, so *pop is the handle that was just built.
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_get() returns popid = %s\n", oxHandleId(*pop));
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attrput(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attrput", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attrput() -- ctx = %s; popid = %s attr_key = %s; attr_value = %s\n",
                  call.ctxDump(), oxS(popid), oxS(attr_key), oxS(attr_value));
    // A put needs all three strings; a NULL key or value stops the call before anything is sent.
    if (!call.start({call.hasContext(), popid != nullptr, attr_key != nullptr, attr_value != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->popModSetAttr(call.in(popid), call.in(attr_key), call.in(attr_value), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attrdelkey(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                   oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attrdelkey", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attrdelkey() -- ctx = %s; popid = %s; attr_key= %s\n", call.ctxDump(),
                  oxS(popid), oxS(attr_key));
    if (!call.start({call.hasContext(), popid != nullptr, attr_key != nullptr})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Deleting by key needs no value; popModDelAttr is sent just the POP and the key.
    ctx->protocol->popModDelAttr(call.in(popid), call.in(attr_key), reply);
    return call.finishTraced(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attrdelval(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                   const char* attr_value, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attrdelval", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attrdelval() -- ctx = %s; popid = %s; attr_key = %s; attr_value = %s\n",
                  call.ctxDump(), oxS(popid), oxS(attr_key), oxS(attr_value));
    if (!call.start({call.hasContext(), popid != nullptr, attr_key != nullptr, attr_value != nullptr}))
        return OXADMIN_FALSE;
    OXCmdResponse reply;
    // Unlike attrdelkey, this sends a value as well, so it is checked for NULL above.
    ctx->protocol->popModDelAttrval(call.in(popid), call.in(attr_key), call.in(attr_value), reply);
    return call.finishTraced(reply);
}

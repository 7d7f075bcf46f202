// The POP handle's readers: no context, no server traffic; FALSE, NULL or 0 for a NULL handle or
// out pointer. Their trace lines (sub-component 13) name the handle by its POP id.
#include "adminapi/authz/pop_handle.h"

#include "adminapi/authz/pop_ipauth.h"
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

#include <initializer_list>
#include <utility>

namespace {

using Text = oxadmin_pop_s::Text;

// The single line of an accessor that only returns a value: "API ENTRY/EXIT: <name>() <infix><id><end>".
void traceAccess(const char* name, const char* infix, oxadmin_pop pop, const char* end = "\n") {
    // The frame has no context or response and exists only to write the trace line.
    OxApiCall call(OxFamily::Pop, name, nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY/EXIT: %s() %s%s%s", name, infix, oxHandleId(pop), end);
}

// The name of the first argument that is NULL, or NULL when all are set.
const char* firstMissing(std::initializer_list<std::pair<const char*, const void*>> args) {
    // Arguments are checked in the order given, so the trace names the earliest NULL one: with
    // days and start both NULL it reports "days".
    for (const auto& [name, value] : args)
        if (!value) return name;
    return nullptr;
}

}  // namespace

OXADMIN_API const char* oxadmin_pop_getid(oxadmin_pop pop) {
    traceAccess("oxadmin_pop_getid", "-- ", pop);
    return pop ? pop->text(Text::PopId) : nullptr;
}

OXADMIN_API const char* oxadmin_pop_getdescription(oxadmin_pop pop) {
    traceAccess("oxadmin_pop_getdescription", "-- popid = ", pop);
    return pop ? pop->text(Text::Description) : nullptr;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_getwarnmode(oxadmin_pop pop) {
    traceAccess("oxadmin_pop_getwarnmode", "popid = ", pop);
    // A NULL handle reads as FALSE, the same as warn mode off.
    return pop && pop->flag(oxpop::kWarnMode) ? OXADMIN_TRUE : OXADMIN_FALSE;
}

OXADMIN_API unsigned int oxadmin_pop_getauditlevel(oxadmin_pop pop) {
    traceAccess("oxadmin_pop_getauditlevel", "-- popid = ", pop);
    // A NULL handle reads as 0, indistinguishable from audit level 0.
    return pop ? pop->integer(oxpop::kAuditLevel) : 0;
}

OXADMIN_API const char* oxadmin_pop_getqop(oxadmin_pop pop) {
    // The empty end suffix leaves this trace line without a newline.
    traceAccess("oxadmin_pop_getqop", "popid = ", pop, "");
    if (!pop) return nullptr;
    // The stored number is mapped to its name through kQopNames; a value missing from the table
    // yields NULL, the same as a NULL handle.
    const std::uint32_t qop = pop->integer(oxpop::kQop);
    for (const auto& q : oxpop::kQopNames)
        if (q.value == qop) return q.name;
    return nullptr;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_gettod(oxadmin_pop pop, unsigned int* days, unsigned int* start,
                                               unsigned int* end, unsigned int* reference) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_gettod", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_gettod() returns popid = %s\n", oxHandleId(pop));
    // The first NULL pointer (pop, then days, start, end, reference) is named in the trace, and
    // nothing is written.
    if (const char* missing =
            firstMissing({{"pop", pop}, {"days", days}, {"start", start}, {"end", end}, {"reference", reference}})) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_gettod() returns OXADMIN_FALSE, %s is NULL\n", missing);
        return OXADMIN_FALSE;
    }
    // The record holds seconds after midnight; callers speak minutes.
    *days = pop->integer(oxpop::kDayAccess);
    *start = pop->integer(oxpop::kStartAccess) / 60;
    *end = pop->integer(oxpop::kEndAccess) / 60;
    *reference = pop->integer(oxpop::kTimeReference);
    OX_TRACE_CALL(call,
                  "API EXIT: oxadmin_pop_gettod() returns days = %i, start = %i, end = %i, reference = %i and "
                  "OXADMIN_TRUE\n",
                  *days, *start, *end, *reference);
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_getanyothernw(oxadmin_pop pop, unsigned int* level) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_getanyothernw", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_getanyothernw() returns popid = %s\n", oxHandleId(pop));
    if (!pop || !level) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_getanyothernw() returned OXADMIN_FALSE, pop or level is NULL\n");
        return OXADMIN_FALSE;
    }
    *level = pop->integer(oxpop::kIPv4Table.level, 0);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_getanyothernw() returns the values level = %i and OXADMIN_TRUE\n",
                  *level);
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_getipauth(oxadmin_pop pop, unsigned int* count, unsigned int** networks,
                                                  unsigned int** netmasks, unsigned int** authMethods) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_getipauth", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_getipauth() returns popid = %s\n", oxHandleId(pop));
    if (!pop || !count || !networks || !netmasks || !authMethods) {
        OX_TRACE_CALL(call,
                      "API EXIT: oxadmin_pop_getipauth() returned OXADMIN_FALSE; one of "
                      "count/networks/netmasks/authMethods is NULL\n");
        return OXADMIN_FALSE;
    }
    // The IPv4 entries of the handle's record under its scope are copied into the count and the
    // three parallel arrays; a failure is traced as a conversion failure.
    if (!oxpop::copyIPv4Entries(pop->object, pop->sc(), count, networks, netmasks, authMethods)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call,
                  "API EXIT: oxadmin_pop_getipauth() returns count = %i; (also network(s) and netmask(s) and "
                  "authMethod(s)) and OXADMIN_TRUE\n",
                  *count);
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attrlist(oxadmin_pop pop, unsigned int* count, char*** attr_list) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attrlist", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attrlist() popid = %s\n", oxHandleId(pop));
    if (const char* missing = firstMissing({{"pop", pop}, {"count", count}, {"attr_list", attr_list}})) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_attrlist() returned OXADMIN_FALSE, %s is NULL\n", missing);
        return OXADMIN_FALSE;
    }
    // The names come from the handle's snapshot, converted into the handle's code set, with no
    // server call.
    if (!oxExtAttrNames(*pop, pop->codeset.getChars(), count, attr_list)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_attrlist() returns count = %i; attr_list = %s\n", *count,
                  oxListDump(*attr_list, *count).c_str());
    return OXADMIN_TRUE;
}

OXADMIN_API oxadmin_boolean oxadmin_pop_attrget(oxadmin_pop pop, const char* attr_key, unsigned int* count,
                                                char*** attr_value) {
    OxApiCall call(OxFamily::Pop, "oxadmin_pop_attrget", nullptr, nullptr);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_pop_attrget() popid = %s; attr_key = %s\n", oxHandleId(pop), oxS(attr_key));
    // Unlike the other readers, a NULL argument here returns FALSE without writing an exit trace
    // line.
    if (!pop || !attr_key || !count || !attr_value) return OXADMIN_FALSE;
    // A key that is absent from the record still gives TRUE, with count 0 and attr_value NULL.
    if (!oxExtAttrValues(*pop, pop->codeset.getChars(), attr_key, count, attr_value)) {
        call.traceFailure("can't convertListToArray");
        return OXADMIN_FALSE;
    }
    OX_TRACE_CALL(call, "API EXIT: oxadmin_pop_attrget() returns count = %i; attr_value = %s and OXADMIN_TRUE\n",
                  *count, oxListDump(*attr_value, *count).c_str());
    return OXADMIN_TRUE;
}

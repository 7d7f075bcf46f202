// Reading and changing any key of a stanza configuration file: set and get are carried out by a
// local context; remove also goes to the management server, which edits its own file.
#include "adminapi/config/local_call.h"
#include "adminapi/config/short_names.h"
#include "adminapi/frame/response.h"
#include "runtime/svc/statuses.h"

using namespace oxcfg;

namespace {

// Each raw value goes through call.in and is added as a newly allocated string, in order. The
// count must not exceed the array's length.
ZArrayList_6_0 inputList(const OxApiCall& call, int count, const char** values) {
    ZArrayList_6_0 list;
    for (int i = 0; i < count; ++i) list.add(new ZUTF8String_6_0(call.in(values[i])));
    return list;
}

// A NULL entry anywhere in the first count entries makes this false. With a count of 0 it is true
// without reading values.
bool allGiven(int count, const char** values) {
    for (int i = 0; i < count; ++i)
        if (!values[i]) return false;
    return true;
}

}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_cfg_setvalue(oxadmin_context ctx, const char* cfg_file_name, const char* stanza,
                                                 const char* key, int count, const char** values,
                                                 unsigned int append, unsigned int obfuscate, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_setvalue", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_setvalue -- cfg_file_name = %s; stanza = %s; key = %s\n",
                  oxS(cfg_file_name), oxS(stanza), oxS(key));
    // Each entry of the list is one check that must hold. append and the last flag must be exactly
    // 0 or 1, not just nonzero.
    if (!call.start({call.hasContext(), given(stanza), given(key), values != nullptr, append <= 1, obfuscate <= 1,
                     given(cfg_file_name)}))
        return OXADMIN_FALSE;
    // A count of 0 or less is refused before values is read, so allGiven and inputList never walk
    // an empty or negative range.
    if (count <= 0) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_setvalue() returned OXADMIN_FALSE, count is <= 0\n");
        return OXADMIN_FALSE;
    }
    // A NULL inside the array stops the call before any string is converted or sent.
    if (!allGiven(count, values)) return call.fail();
    // The name the caller gave may be a short name, and the protocol receives the mapped name.
    const std::string file = mapShortFileName(cfg_file_name);
    const ZArrayList_6_0 list = inputList(call, count, values);
    OXCmdResponse reply;
    // append and the last flag go to the command unchanged, already known to be 0 or 1.
    ctx->protocol->cfgSetValue(call.in(file.c_str()), call.in(stanza), call.in(key), list, append, obfuscate, reply);
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_removevalue(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* stanza, const char* key, int count,
                                                    const char** values, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_removevalue", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_removevalue -- cfg_file_name = %s; stanza = %s; key = %s\n",
                  oxS(cfg_file_name), oxS(stanza), oxS(key));
    // The key is not among the required arguments, because a removal may name the stanza alone.
    if (!call.start({call.hasContext(), given(stanza), given(cfg_file_name)})) return OXADMIN_FALSE;
    // Values name what to remove of a key: they need the key, and no array is read that the
    // count does not cover.
    if (count > 0 && (!values || !given(key)))
        return call.failWith(oxstatus::kInvalidArgument, "count is > 1 but values or key is NULL ");
    // A nonempty array with a count of 0 or less is refused, rather than silently ignoring its
    // entries.
    if (count <= 0 && values)
        return call.failWith(oxstatus::kInvalidArgument, "count == 0 but values pased in ");
    // count > 0 here also means values and key were given, since the check above refused anything
    // else.
    if (count > 0 && !allGiven(count, values)) return call.fail();
    const std::string file = mapShortFileName(cfg_file_name);
    // A file name that maps to an empty string is refused before the command is sent.
    if (file.empty()) return call.fail();
    // A count of 0 or less sends an empty list, which only the checks above allow, so values is
    // never read in that case.
    const ZArrayList_6_0 list = inputList(call, count > 0 ? count : 0, values);
    OXCmdResponse reply;
    ctx->protocol->cfgRemoveValue(call.in(file.c_str()), call.in(stanza), call.in(key), list, reply);
    return call.finish(reply);
}

OXADMIN_API oxadmin_boolean oxadmin_cfg_getvalue(oxadmin_context ctx, const char* cfg_file_name, const char* stanza,
                                                 const char* key, unsigned long* count, char*** values,
                                                 oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Config, "oxadmin_cfg_getvalue", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY:oxadmin_cfg_getvalue -- cfg_file_name = %s; stanza = %s; key = %s\n",
                  oxS(cfg_file_name), oxS(stanza), oxS(key));
    // Both out pointers are checked before they are written below, and they are cleared so that
    // every later failure leaves them at 0 and NULL.
    if (!call.start({call.hasContext(), given(stanza), given(key), count != nullptr, values != nullptr,
                     given(cfg_file_name)}))
        return OXADMIN_FALSE;
    *count = 0;
    *values = nullptr;
    const std::string file = mapShortFileName(cfg_file_name);
    if (file.empty()) return call.fail();
    ZArrayList_6_0 list;
    OXCmdResponse reply;
    ctx->protocol->cfgGetValue(call.in(file.c_str()), call.in(stanza), call.in(key), list, reply);
    unsigned int n = 0;
    char** array = nullptr;
    // Conversion into the caller's code set runs only for a successful reply with at least one
    // value. An empty or failed result returns count 0 and NULL values.
    if (reply.isOk() && list.size() > 0 && !convertListToArray(ctx->codesetName.getChars(), list, &n, &array)) {
        OX_TRACE_CALL(call, "API EXIT: oxadmin_cfg_getvalue() returned OXADMIN_FALSE, can't convertListToArray\n");
        return OXADMIN_FALSE;
    }
    *count = n;
    *values = array;
    // The outputs are written before finish, so the caller receives the array even when finish
    // reports the reply's status.
    return call.finish(reply);
}

// The server-task operations (trace sub-component 12): run a task on a registered server, ask it
// for the tasks it accepts, and ask the management server to replicate to it. The attribute lists
// the caller passes and receives are dumped at the detail level.
#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <oxadmin/oxadmin.h>

namespace {

// Sub-component number taken from OxFamily::Server, so attribute-list dumps are filed under the
// same family as this file's API traces.
constexpr int kSub = static_cast<int>(OxFamily::Server);

// A null list pointer is skipped, which lets callers pass optional indata and outdata straight
// through; a non-null one is dereferenced and dumped at the detail level.
void dumpList(const azn_attrlist_h_t* list) {
    if (list) oxadmin_azn_attrlist_dump_svc(*list, kSub);
}

// Frees each string and then the array itself, undoing a string array already built for the
// caller; the array check stops the loop at once when the array is null.
void release(unsigned int count, char** array) {
    for (unsigned int i = 0; array && i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}

// A list of lines as the caller's string array; false (traced, nothing returned) when it cannot
// be converted.
bool returnLines(const OxApiCall& call, const ZArrayList_6_0& lines, unsigned int* count, char*** array) {
    // Converts with the context's code set; on failure both outputs are set to 0 and null, so the
    // caller is never left holding a partly built array.
    if (convertListToArray(oxCodesetOf(&call.ctx()), lines, count, array)) return true;
    *count = 0;
    *array = nullptr;
    call.traceFailure("can't convertListToArray");
    return false;
}

}  // namespace

// Order of steps: trace entry and indata, check the required pointers, clear the outputs, send the
// command, hand back the result lines, dump outdata, then let call.finish turn the reply into the
// return value.
OXADMIN_API oxadmin_boolean oxadmin_server_performtask(oxadmin_context ctx, const char* server, const char* task,
                                                       azn_attrlist_h_t* indata, azn_attrlist_h_t* outdata,
                                                       unsigned int* resultcount, char*** results,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Server, "oxadmin_server_performtask", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_server_performtask() -- ctx = %s; server= %s; task= %s\n",
                  call.ctxDump(), oxS(server), oxS(task));
    dumpList(indata);
    // The outputs are cleared only after these checks pass, so a call rejected here leaves the
    // caller's result variables as they were.
    if (!call.start({call.hasContext(), server != nullptr, task != nullptr, resultcount != nullptr,
                     results != nullptr}))
        return OXADMIN_FALSE;
    *resultcount = 0;
    *results = nullptr;
    ZArrayList_6_0 lines;
    OXCmdResponse reply;
    // indata and outdata go to the command unchanged; outdata is dumped only after the command,
    // once it holds what came back.
    ctx->protocol->serverPerformTask(call.in(server), call.in(task), indata, outdata, lines, reply);
    // The result lines may explain a failure, so they are handed back whatever the reply says.
    if (!returnLines(call, lines, resultcount, results)) return OXADMIN_FALSE;
    dumpList(outdata);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_server_performtask() returns resultcount = %i; results = %s\n",
                  *resultcount, oxListDump(*results, *resultcount).c_str());
    // Even when the reply failed, the caller has already received the result lines and outdata;
    // the returned boolean is whatever call.finish makes of the reply.
    return call.finish(reply);
}

// Two string arrays go back to the caller: the task names, and the result lines that describe the
// outcome.
OXADMIN_API oxadmin_boolean oxadmin_server_gettasklist(oxadmin_context ctx, const char* server,
                                                       azn_attrlist_h_t* indata, unsigned int* taskcount,
                                                       char*** tasks, azn_attrlist_h_t* outdata,
                                                       unsigned int* resultcount, char*** results,
                                                       oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Server, "oxadmin_server_gettasklist", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_server_gettasklist() -- ctx = %s; server = %s\n", call.ctxDump(),
                  oxS(server));
    dumpList(indata);
    if (!call.start({call.hasContext(), server != nullptr, taskcount != nullptr, tasks != nullptr,
                     resultcount != nullptr, results != nullptr}))
        return OXADMIN_FALSE;
    *taskcount = *resultcount = 0;
    *tasks = *results = nullptr;
    // taskLines collects the task names and lines collects the messages; they are converted
    // separately into the two output arrays.
    ZArrayList_6_0 taskLines, lines;
    OXCmdResponse reply;
    ctx->protocol->serverGetTaskList(call.in(server), indata, taskLines, outdata, lines, reply);
    // Task names are converted only on an ok reply, so a failed reply leaves taskcount 0 and tasks
    // null while its result lines are still delivered.
    if (reply.isOk() && !returnLines(call, taskLines, taskcount, tasks)) return OXADMIN_FALSE;
    // If the result lines cannot be converted, the task array already built is freed and cleared,
    // so a false return leaves the caller nothing to free.
    if (!returnLines(call, lines, resultcount, results)) {
        release(*taskcount, *tasks);
        *taskcount = 0;
        *tasks = nullptr;
        return OXADMIN_FALSE;
    }
    dumpList(outdata);
    OX_TRACE_CALL(call,
                  "API EXIT: oxadmin_server_gettasklist() returns taskcount = %i; tasks = %s; resultcount = %i; "
                  "results = %s\n",
                  *taskcount, oxListDump(*tasks, *taskcount).c_str(), *resultcount,
                  oxListDump(*results, *resultcount).c_str());
    return call.finish(reply);
}

// Only the context is required; server may be null.
OXADMIN_API oxadmin_boolean oxadmin_server_replicate(oxadmin_context ctx, const char* server, oxadmin_response* rsp) {
    OxApiCall call(OxFamily::Server, "oxadmin_server_replicate", ctx, rsp);
    OX_TRACE_CALL(call, "API ENTRY: oxadmin_server_replicate() -- ctx = %s; server= %s", call.ctxDump(), oxS(server));
    if (!call.start({call.hasContext()})) return OXADMIN_FALSE;
    OXCmdResponse reply;
    ctx->protocol->serverReplicate(call.in(server), reply);  // NULL: the empty name
    // On an ok reply finishTraced writes its own exit trace; the failing path writes its own exit
    // line before calling finish.
    if (reply.isOk()) return call.finishTraced(reply);
    OX_TRACE_CALL(call, "API EXIT: oxadmin_server_replicate() returned OXADMIN_FALSE, ctxRsp is not ok\n");
    call.finish(reply);  // the caller still gets the server's messages
    // The result of finish is ignored here, so a reply that is not ok always returns
    // OXADMIN_FALSE.
    return OXADMIN_FALSE;
}

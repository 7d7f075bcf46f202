// The server commands: registered servers, their administrative tasks and replication.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

#include <clocale>
#include <memory>

using oxreq::Flag;

namespace {

// The process's current locale name: the target server's plug-in answers in the caller's
// language.
ZUTF8String_6_0 localeName() {
    const char* name = std::setlocale(LC_ALL, nullptr);
    return ZUTF8String_6_0(name ? name : "C");
}

const AznAttrList* inputList(const azn_attrlist_h_t* handle) {
    return handle ? static_cast<const AznAttrList*>(azn_handle_resolve(*handle)) : nullptr;
}

// Sends a task command and reads an ok reply: tasks (when asked for), the output list (when
// given) and results; then the plug-in's status, so that a failed plug-in fails the reply while
// its results and output still reach the caller. The caller's lists are cleared first.
void exchangeTask(commandProtocol& protocol, NamesCmd& cmd, ZArrayList_6_0* tasks, azn_attrlist_h_t* outdata,
                  ZArrayList_6_0& results, OXCmdResponse& rsp) {
    results.removeAll();
    if (tasks) tasks->removeAll();
    std::unique_ptr<OXCmdResponse> reply(protocol.sendCommand(&cmd));
    if (auto* names = dynamic_cast<NamesResponse*>(reply.get()); names && reply->isOk()) {
        const RVObject& p = names->payload();
        if (tasks) p.stringArrayValue(oxattr::kTasks, *tasks);
        if (outdata)
            if (auto* out = static_cast<AznAttrList*>(azn_handle_resolve(*outdata)))
                p.attrListValue(oxattr::kOutData, *out);
        p.stringArrayValue(oxattr::kResults, results);
        commandProtocol::checkAZNAdminSvcStatus(oxattr::kOutData, *names);
    }
    rsp = *reply;
}

}  // namespace

void commandProtocol::serverShow(const ZUTF8String_6_0& serverid, RVObject& server, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kServerShow>(serverid);
    exchange(cmd, &server, rsp);
}

void commandProtocol::serverRestore(const ZUTF8String_6_0& serverid, const ZUTF8String_6_0& description,
                                    const ZUTF8String_6_0& userid, const ZUTF8String_6_0& host, std::uint32_t port,
                                    std::uint32_t mode, std::uint32_t version, std::uint32_t listen,
                                    OXCmdResponse& rsp) {
    NamesCmd cmd =
        oxreq::build<oxcmd::kServerRestore>(serverid, description, userid, host, port, mode, version, Flag{listen});
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::serverList(TextListSink& serverids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kServerList>();
    exchangeList(cmd, serverids, rsp);
}

void commandProtocol::serverPerformTask(const ZUTF8String_6_0& serverid, const ZUTF8String_6_0& task,
                                        const azn_attrlist_h_t* indata, azn_attrlist_h_t* outdata,
                                        ZArrayList_6_0& results, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kServerPerformTask>(serverid, task, localeName(), inputList(indata));
    exchangeTask(*this, cmd, nullptr, outdata, results, rsp);
}

void commandProtocol::serverGetTaskList(const ZUTF8String_6_0& serverid, const azn_attrlist_h_t* indata,
                                        ZArrayList_6_0& tasks, azn_attrlist_h_t* outdata, ZArrayList_6_0& results,
                                        OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kServerGetTaskList>(serverid, localeName(), inputList(indata));
    exchangeTask(*this, cmd, &tasks, outdata, results, rsp);
}

void commandProtocol::serverReplicate(const ZUTF8String_6_0& serverid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kServerReplicate>(serverid);
    exchange(cmd, nullptr, rsp);
}

/*
 * Runs configuration commands inside the calling process through a list of plug-ins.
 * AdmLocalCmdHandler owns the plug-ins: initHandler initialises them in order, handleCmd offers
 * each command to them, and closeHandler closes them. Its destructor also calls closeHandler, but
 * only once initialisation has completed. ADMLocalCommandProtocol builds a handler holding one
 * miscConfigCmdsHandlerPI and initialises it at construction. Its dispatchCommand wraps handleCmd,
 * while canDispatchCommand decides from the command catalog which codes may be sent. Login, logout
 * and setAuthenticated only change the stored authentication flag.
 */
#include "adminapi/config/local_command_protocol.h"

#include "adminapi/config/cmd_handler_pi.h"
#include "adminapi/config/misc_config_cmds_handler.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "wire/catalog.h"

#include <pthread.h>

namespace {
constexpr unsigned kTraceSub = 0;
constexpr int kCmdLevel = 4;

OXMgmtCmdHandlerPI* pluginAt(const ZArrayList_6_0& list, std::size_t i) {
    return static_cast<OXMgmtCmdHandlerPI*>(list.get(i));
}
}  // namespace

AdmLocalCmdHandler::AdmLocalCmdHandler() = default;

AdmLocalCmdHandler::~AdmLocalCmdHandler() {
    // initialised_ is 1 only when every plug-in initialised, so after a failed initHandler no
    // plug-in is closed here.
    if (initialised_ == 1) {
        unsigned long status = 0;
        closeHandler(status);
    }
}

void AdmLocalCmdHandler::addPlugin(OXMgmtCmdHandlerPI* plugin) { plugins_.add(plugin); }

void AdmLocalCmdHandler::initHandler(unsigned long& status) {
    status = 0;
    for (std::size_t i = 0; i < plugins_.size(); ++i) {
        pluginAt(plugins_, i)->initialise(status);
        // Later plug-ins stay uninitialised, and initialised_ keeps its previous value.
        if (status != 0) return;
    }
    initialised_ = 1;
}

void AdmLocalCmdHandler::closeHandler(unsigned long& status) {
    status = 0;
    for (std::size_t i = 0; i < plugins_.size(); ++i) {
        unsigned long one = 0;
        pluginAt(plugins_, i)->close(one);
        // Every plug-in is closed even after one fails; statuses 0, 5, 0, 7 leave status at 7.
        if (one != 0) status = one;
    }
    initialised_ = 0;
}

void AdmLocalCmdHandler::handleCmd(const long& id, NamesCmd* cmd, OXCmdResponse*& reply, unsigned long& status) {
    reply = nullptr;
    status = 0;
    for (std::size_t i = 0; cmd && i < plugins_.size(); ++i) {
        OXMgmtCmdHandlerPI* plugin = pluginAt(plugins_, i);
        // Only the first plug-in that accepts the command sees it; a null cmd skips the loop
        // entirely.
        if (!plugin->accepts(*cmd)) continue;
        cmd->trace(oxmgrd_svc_handle, kTraceSub, kCmdLevel, "Admin Cmd Request Parameters: \n");
        plugin->handle(id, cmd, reply, status);
        // Only a reply that is a NamesResponse is traced.
        if (auto* names = dynamic_cast<NamesResponse*>(reply))
            names->trace(oxmgrd_svc_handle, kTraceSub, kCmdLevel, "Admin Cmd Response Parameters: \n");
        break;
    }
    if (!reply && status == 0) status = oxstatus::kNotHandled;
    if (!reply) reply = new NamesResponse;
    // A reply that already reports a failure is left as the plug-in made it.
    if (status != 0 && reply->isOk()) reply->addMsg(static_cast<std::uint32_t>(status));
}

ADMLocalCommandProtocol::ADMLocalCommandProtocol() {
    handler_.addPlugin(new miscConfigCmdsHandlerPI);
    unsigned long status = 0;
    handler_.initHandler(status);  // a plug-in that failed is still offered the commands
}

ADMLocalCommandProtocol::~ADMLocalCommandProtocol() = default;

std::uint32_t ADMLocalCommandProtocol::adminLogin() {
    authenticated_ = 1;
    return 0;
}

std::uint32_t ADMLocalCommandProtocol::adminLogout() {
    authenticated_ = 0;
    return 0;
}

std::uint32_t ADMLocalCommandProtocol::setAuthenticated(int value) {
    authenticated_ = value;
    return 0;
}

int ADMLocalCommandProtocol::canDispatchCommand(unsigned short code) const {
    const oxcat::Command* row = oxcat::find(code);
    // kCfgRemoveValue is admitted even when the catalog does not mark it as local; a code missing
    // from the catalog gives 0.
    return row && (oxcat::runsLocally(*row) || code == oxcmd::kCfgRemoveValue) ? 1 : 0;
}

OXCmdResponse* ADMLocalCommandProtocol::dispatchCommand(NamesCmd* cmd) {
    int previous = PTHREAD_CANCEL_ENABLE;
    if (int err = pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous); err != 0) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "status:  0x%8.8lx\n", static_cast<unsigned long>(err));
        previous = PTHREAD_CANCEL_DISABLE;  // unchanged: nothing to restore
    }
    OXCmdResponse* reply = nullptr;
    unsigned long status = 0;
    // The plug-ins always receive id 0 from this path.
    handler_.handleCmd(0, cmd, reply, status);
    // A caller that already had cancellation disabled keeps it disabled.
    if (previous == PTHREAD_CANCEL_ENABLE) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    return reply;
}

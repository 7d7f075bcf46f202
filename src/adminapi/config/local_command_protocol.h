// The protocol of a local context: it carries out the local configuration commands inside the
// calling process, through the plug-ins of its handler, without a management server and without
// a login. Every other command is refused (oxstatus::kNotSupported) before it reaches the handler.
//
// It lives with the configuration rather than beside the remote protocol: it carries nothing but
// configuration commands, and its one plug-in (misc_config_cmds_handler.h) is configuration
// code. Like the configuration functions it stands on the protocol, which knows nothing of it.
#pragma once

#include "adminapi/protocol/command_protocol.h"
#include "runtime/zutil/lock.h"
#include "runtime/svc/statuses.h"

class OXMgmtCmdHandlerPI;

// Offers each command to its plug-ins, first accepted first served.
class AdmLocalCmdHandler {
public:
    AdmLocalCmdHandler();
    ~AdmLocalCmdHandler();  // closes the plug-ins when initialised, then deletes them
    AdmLocalCmdHandler(const AdmLocalCmdHandler&) = delete;
    AdmLocalCmdHandler& operator=(const AdmLocalCmdHandler&) = delete;

    // Takes ownership.
    void addPlugin(OXMgmtCmdHandlerPI* plugin);
    // Initialises the plug-ins in order, stopping at the first failure (its status).
    void initHandler(unsigned long& status);
    // Closes every plug-in; status ends as the last failure (0 when none).
    void closeHandler(unsigned long& status);
    // reply is never NULL on return: without one from a plug-in it is an empty reply, and a
    // non-zero status is added to a reply that is still ok (kNotHandled when nothing answered).
    void handleCmd(const long& id, NamesCmd* cmd, OXCmdResponse*& reply, unsigned long& status);
    bool initialised() const { return initialised_ != 0; }

private:
    ZArrayList_6_0 plugins_{10, true};
    std::int32_t initialised_ = 0;
};

class ADMLocalCommandProtocol : public commandProtocol {
public:
    ADMLocalCommandProtocol();
    ~ADMLocalCommandProtocol() override;

    std::uint32_t adminLogin() override;
    std::uint32_t adminLogout() override;
    int isAuthenticated() override { return authenticated_; }
    std::uint32_t setAuthenticated(int value) override;
    // The handler runs the command with thread cancellation disabled, so that a cancelled
    // caller never leaves a configuration file half written; the caller's state comes back.
    OXCmdResponse* dispatchCommand(NamesCmd* cmd) override;
    int canDispatchCommand(unsigned short code) const override;

    AdmLocalCmdHandler& handler() { return handler_; }

private:
    std::int32_t authenticated_ = 0;
    ZLock_6_0 lock_;  // kept for the layout; no operation takes it
    AdmLocalCmdHandler handler_;
};

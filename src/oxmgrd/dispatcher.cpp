#include "oxmgrd/dispatcher.h"

#include "oxmgrd/status.h"
#include "oxmgrd/store.h"
#include "runtime/svc/trace.h"

#include <stdexcept>

namespace oxmgrd {

std::uint32_t replyStatus(const OXCmdResponse& reply) {
    for (std::size_t i = 0; i < reply.getMsgCount(); ++i)
        if (std::uint32_t status = reply.getMsg(i)->getStatus()) return status;
    return 0;
}

Dispatcher::Dispatcher(std::initializer_list<std::span<const CommandSpec>> families) {
    for (std::span<const CommandSpec> family : families)
        for (const CommandSpec& spec : family)
            if (!byCode_.emplace(spec.code, &spec).second)
                throw std::logic_error("command code " + std::to_string(spec.code) + " is in the table twice");
}

const Dispatcher& Dispatcher::standard() {
    static const Dispatcher table{configurationCommands(), userCommands(),   groupCommands(), policyCommands(),
                                  aclCommands(),           actionCommands(), popCommands(),   ruleCommands(),
                                  objectCommands(),        accessCommands(),
                                  ssoCommands(),           serverCommands(),  domainCommands()};
    return table;
}

const CommandSpec* Dispatcher::find(std::uint32_t code) const {
    auto it = byCode_.find(code);
    return it == byCode_.end() ? nullptr : it->second;
}

std::uint32_t Dispatcher::execute(Store& store, const Principal& principal, const ServerIdentity& server,
                                  const NamesCmd& cmd, NamesResponse& reply, const Caller& caller) const {
    const CommandSpec* spec = find(cmd.getCode());
    if (!spec) {
        reply.addMsg(kUnknownCommand);
        return kUnknownCommand;
    }
    try {
        Transaction tx(store.db(), spec->writes);
        if (std::uint32_t status = authorize(store, spec->access, principal, cmd.payload(), server.managementDomain)) {
            reply.addMsg(status);
            return status;
        }
        CommandContext ctx{store, principal, server, spec->code, caller};
        spec->handler(ctx, cmd.payload(), reply);
        if (reply.isOk()) tx.commit();
        return replyStatus(reply);
    } catch (const StoreError& e) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "command %u (%s): %s", static_cast<unsigned>(spec->code),
                 spec->name, e.what());
        reply = NamesResponse();
        reply.addMsg(kStoreFailure);
        return kStoreFailure;
    }
}

}  // namespace oxmgrd

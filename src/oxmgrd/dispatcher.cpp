/*
 * Routes a command code to its CommandSpec and runs the handler inside a store transaction after
 * an access check. The constructor indexes every family's specs by code. It rejects duplicate
 * codes, and encoded specs that would need a request record. run opens the transaction,
 * authorizes, builds the CommandContext and calls a body. execute and executeEncoded supply the
 * bodies for the record form and the encoded form, and both turn a StoreError into kStoreFailure.
 */
#include "oxmgrd/dispatcher.h"

#include "oxmgrd/status.h"
#include "oxmgrd/store.h"
#include "runtime/svc/trace.h"

#include <stdexcept>

namespace oxmgrd {

// The first nonzero message status is the reply's status; a reply with no messages, or with only
// zero statuses, gives 0.
std::uint32_t replyStatus(const OXCmdResponse& reply) {
    for (std::size_t i = 0; i < reply.getMsgCount(); ++i)
        if (std::uint32_t status = reply.getMsg(i)->getStatus()) return status;
    return 0;
}

Dispatcher::Dispatcher(std::initializer_list<std::span<const CommandSpec>> families) {
    for (std::span<const CommandSpec> family : families)
        for (const CommandSpec& spec : family) {
            // emplace keeps the first entry on a repeated code, so this check turns a table error
            // into a failure at construction instead of a silently shadowed row.
            if (!byCode_.emplace(spec.code, &spec).second)
                throw std::logic_error("command code " + std::to_string(spec.code) + " is in the table twice");
            // The encoded form skips the request record that this rule and a write would need.
            if (spec.encoded && (spec.writes || spec.access == Access::AdministratorsOrSelf))
                throw std::logic_error("command code " + std::to_string(spec.code) + " cannot be read encoded");
        }
}

// Built on first call as a function-local static; a logic_error from the constructor propagates to
// that caller.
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

template <typename Body>
std::uint32_t Dispatcher::run(const CommandSpec& spec, Store& store, const Principal& principal,
                              const ServerIdentity& server, const RVObject& request, const Caller& caller,
                              NamesResponse& refusal, Body body) const {
    try {
        // The transaction opens before authorize, so the membership check reads the store in the
        // same transaction the command runs in; spec.writes selects a write transaction.
        Transaction tx(store.db(), spec.writes);
        // A refusal returns before the body runs and without any commit.
        if (std::uint32_t status = authorize(store, spec.access, principal, request, server.managementDomain)) {
            refusal.addMsg(status);
            return status;
        }
        CommandContext ctx{store, principal, server, spec.code, caller};
        return body(ctx, tx);
    } catch (const StoreError& e) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "command %u (%s): %s", static_cast<unsigned>(spec.code), spec.name,
                 e.what());
        refusal = NamesResponse();
        refusal.addMsg(kStoreFailure);
        return kStoreFailure;
    }
}

std::uint32_t Dispatcher::execute(Store& store, const Principal& principal, const ServerIdentity& server,
                                  const NamesCmd& cmd, NamesResponse& reply, const Caller& caller) const {
    const CommandSpec* spec = find(cmd.getCode());
    if (!spec) {
        reply.addMsg(kUnknownCommand);
        return kUnknownCommand;
    }
    return run(*spec, store, principal, server, cmd.payload(), caller, reply, [&](CommandContext& ctx, Transaction& tx) {
        spec->handler(ctx, cmd.payload(), reply);
        // Commit happens only when the handler left an ok reply, so a handler that refuses does
        // not commit.
        if (reply.isOk()) tx.commit();
        return replyStatus(reply);
    });
}

bool Dispatcher::executeEncoded(Store& store, const Principal& principal, const ServerIdentity& server,
                                std::uint32_t code, const std::vector<std::uint8_t>& request,
                                std::vector<std::uint8_t>& reply, std::uint32_t& status, const Caller& caller) const {
    const CommandSpec* spec = find(code);
    if (!spec || !spec->encoded) return false;
    bool handled = true;
    NamesResponse refusal;
    static const RVObject kNoRequest;  // encoded handlers serve access rules that do not read it
    status = run(*spec, store, principal, server, kNoRequest, caller, refusal,
                 [&](CommandContext& ctx, Transaction&) -> std::uint32_t {
                     std::uint32_t handlerStatus = 0;
                     handled = spec->encoded(ctx, request, reply, handlerStatus);
                     return handlerStatus;
                 });
    // A handler that declines makes this return false, whatever status now holds.
    if (!handled) return false;
    // Only a refusal from authorize or a store failure is encoded over reply; a status from the
    // handler leaves reply as the handler wrote it.
    if (replyStatus(refusal) != 0) {
        std::uint32_t encodeStatus = 0;
        refusal.encode(reply, encodeStatus);
    }
    return true;
}

}  // namespace oxmgrd

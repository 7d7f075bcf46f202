#include "oxmgrd/commands/dispatcher.h"

#include "oxmgrd/commands/audit_trail.h"
#include "oxmgrd/domain/trace.h"
#include "oxmgrd/store/group_commit.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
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
        for (const CommandSpec& spec : family) {
            if (!byCode_.emplace(spec.code, &spec).second)
                throw std::logic_error("command code " + std::to_string(spec.code) + " is in the table twice");
            // The encoded form skips the request record that this rule and a write would need.
            if (spec.encoded && (spec.writes || spec.access == Access::AdministratorsOrSelf))
                throw std::logic_error("command code " + std::to_string(spec.code) + " cannot be read encoded");
        }
}

const Dispatcher& Dispatcher::standard() {
    static const Dispatcher table{configurationCommands(), userCommands(),   groupCommands(), policyCommands(),
                                  aclCommands(),           actionCommands(), popCommands(),   ruleCommands(),
                                  objectCommands(),        accessCommands(),
                                  ssoCommands(),           serverCommands(),  domainCommands(),
                                  serverConfigCommands(),  replicationCommands()};
    return table;
}

const CommandSpec* Dispatcher::find(std::uint32_t code) const {
    auto it = byCode_.find(code);
    return it == byCode_.end() ? nullptr : it->second;
}

template <typename Body>
std::uint32_t Dispatcher::run(const CommandSpec& spec, bool write, Store& store, const Principal& principal,
                              const ServerIdentity& server, const RVObject& request, const Caller& caller,
                              NamesResponse& refusal, Body body) const {
    // The command on a store inside a transaction; keep says whether its changes are to stay.
    std::uint32_t status = 0;
    Prepared prepared;
    auto attempt = [&](Store& on) {
        bool keep = false;
        if ((status = authorize(on, spec.access, principal, request, server.managementDomain)) != 0) {
            refusal.addMsg(status);
            return keep;
        }
        CommandContext ctx{on, principal, server, spec.code, caller};
        ctx.prepared = &prepared;
        status = body(ctx, keep);
        return keep;
    };
    // A lost database is told as such (the client may try again once it is back); any other
    // failure of the store as a store failure.
    auto storeFailed = [&](std::uint32_t failure, const char* what) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "command %u (%s): %s", static_cast<unsigned>(spec.code), spec.name,
                 what);
        const std::uint32_t answer = failure == oxstatus::kStoreConnectionLost ? oxstatus::kStoreConnectionLost : oxstatus::kStoreFailure;
        refusal = NamesResponse();
        refusal.addMsg(answer);
        return answer;
    };
    // Slow work first, outside the transaction, for a principal the access rule admits (it is
    // asked again inside: membership may change in between).
    if (spec.prepare) {
        try {
            Transaction tx(store, false);
            status = authorize(store, spec.access, principal, request, server.managementDomain);
        } catch (const StoreError& e) {
            return storeFailed(e.status(), e.what());
        }
        if (status != 0) {
            refusal.addMsg(status);
            return status;
        }
        try {
            spec.prepare(store, request, server, prepared);
        } catch (const StoreError& e) {
            return storeFailed(e.status(), e.what());
        }
    }
    // A served write shares its transaction, and its sync, with the writes that come with it.
    if (write && server.commits) {
        std::string error;
        std::uint32_t failure = 0;
        return server.commits->run(store, attempt, error, &failure) == GroupCommit::Outcome::Failed
                   ? storeFailed(failure, error.c_str())
                   : status;
    }
    try {
        Transaction tx(store, write);
        if (attempt(store)) tx.commit();
        return status;
    } catch (const StoreError& e) {
        return storeFailed(e.status(), e.what());
    }
}

std::uint32_t Dispatcher::execute(Store& store, const Principal& principal, const ServerIdentity& server,
                                  const NamesCmd& cmd, NamesResponse& reply, const Caller& caller) const {
    const CommandSpec* spec = find(cmd.getCode());
    if (!spec) {
        reply.addMsg(oxstatus::kUnknownCommand);
        return oxstatus::kUnknownCommand;
    }
    bool audited = false;
    const bool write = writes(*spec, cmd.payload());
    const std::uint32_t status =
        run(*spec, write, store, principal, server, cmd.payload(), caller, reply, [&](CommandContext& ctx, bool& keep) {
            // The audit record of a write commits in its transaction: with the change, or after the
            // rollback of a refused one. ctx.store: a shared write transaction may run on another
            // session's connection.
            if (write) ctx.store.savepoint("audited_command");
            spec->handler(ctx, cmd.payload(), reply);
            keep = reply.isOk();
            if (write) {
                if (!keep) ctx.store.rollbackTo("audited_command");
                ctx.store.release("audited_command");
                auditCommand(ctx.store, *spec, principal, server, caller, cmd.payload(),
                             keep ? 0 : replyStatus(reply));
                audited = keep = true;
            }
            return replyStatus(reply);
        });
    // A write refused before its handler ran (access rule, store failure): in a transaction of its own.
    if (write && !audited && status != 0 && !reply.isOk())
        auditRefusedCommand(store, *spec, principal, server, caller, cmd.payload(), status);
    return status;
}

bool Dispatcher::executeEncoded(Store& store, const Principal& principal, const ServerIdentity& server,
                                std::uint32_t code, const std::vector<std::uint8_t>& request,
                                std::vector<std::uint8_t>& reply, std::uint32_t& status, const Caller& caller) const {
    const CommandSpec* spec = find(code);
    if (!spec || !spec->encoded) return false;
    bool handled = true;
    NamesResponse refusal;
    static const RVObject kNoRequest;  // encoded handlers serve access rules that do not read it
    status = run(*spec, false, store, principal, server, kNoRequest, caller, refusal,
                 [&](CommandContext& ctx, bool&) -> std::uint32_t {
                     std::uint32_t handlerStatus = 0;
                     handled = spec->encoded(ctx, request, reply, handlerStatus);
                     return handlerStatus;
                 });
    if (!handled) return false;
    if (replyStatus(refusal) != 0) {
        std::uint32_t encodeStatus = 0;
        refusal.encode(reply, encodeStatus);
    }
    return true;
}

}  // namespace oxmgrd

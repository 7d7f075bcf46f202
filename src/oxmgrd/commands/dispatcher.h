// The server's command table: each command family contributes one table of rows (code, name,
// what the command requires of its principal, whether it writes, handler), and the dispatcher
// looks a code up, authorizes the principal, and runs the handler in a store transaction whose
// changes are kept only when the reply is ok (a served write shares its transaction: group_commit.h).
#pragma once

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/command_context.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace oxmgrd {

// Fills reply: its payload, and a message (addMsg) for every failure. A reply that is not ok
// rolls the transaction back.
using CommandHandler = void (*)(CommandContext& ctx, const RVObject& request, NamesResponse& reply);

// The same command read and answered straight from and to its encoded bytes, for batches too
// large to build as records. Returns false, having written nothing, when the request is not in
// the shape it reads; the record handler then takes it.
using EncodedHandler = bool (*)(CommandContext& ctx, const std::vector<std::uint8_t>& request,
                                std::vector<std::uint8_t>& reply, std::uint32_t& status);

// Runs before the transaction, once the access rule has admitted the principal: slow work that
// must hold no lock, or a wait. store is in no transaction; a step that reads it opens its own.
using PrepareHandler = void (*)(Store& store, const RVObject& request, const ServerIdentity& server, Prepared& out);

// For a command that may write: whether this request of it does. One that only reads runs in a
// read transaction, outside the shared commits, and leaves no audit record.
using WritesFor = bool (*)(const RVObject& request);

struct CommandSpec {
    std::uint32_t code;
    const char* name;
    Access access;
    bool writes;  // takes the store's write lock up front
    CommandHandler handler;
    EncodedHandler encoded = nullptr;  // only for reads whose access rule does not look at the request
    PrepareHandler prepare = nullptr;
    WritesFor writesFor = nullptr;  // a writing command's requests that only read
};

// Whether request, a request of spec's command, writes.
inline bool writes(const CommandSpec& spec, const RVObject& request) {
    return spec.writes && (!spec.writesFor || spec.writesFor(request));
}

// The access rule of the catalogue's Access.
constexpr Access accessOf(oxcat::Access access) {
    switch (access) {
        case oxcat::Access::AnyPrincipal: return Access::AnyPrincipal;
        case oxcat::Access::Administrators: return Access::Administrators;
        case oxcat::Access::AdministratorsOrSelf: return Access::AdministratorsOrSelf;
        case oxcat::Access::ManagementAdministrators: return Access::ManagementAdministrators;
        case oxcat::Access::PolicyReaders: return Access::PolicyReaders;
    }
    return Access::Administrators;
}

// A row whose name, access rule and write flag are the command catalogue's; a code the catalogue
// does not hold fails to compile where the row is constexpr.
constexpr CommandSpec catalogued(std::uint32_t code, CommandHandler handler, EncodedHandler encoded = nullptr) {
    const oxcat::Command& row = *oxcat::find(code);
    return CommandSpec{code, row.method, accessOf(row.access), row.modifies, handler, encoded};
}

// The row with a prepare step.
constexpr CommandSpec withPrepare(CommandSpec spec, PrepareHandler prepare) {
    spec.prepare = prepare;
    return spec;
}

// The row of a writing command some of whose requests only read.
constexpr CommandSpec readsWhenNot(CommandSpec spec, WritesFor writesFor) {
    spec.writesFor = writesFor;
    return spec;
}

class Dispatcher {
public:
    // Throws std::logic_error when two rows share a code.
    Dispatcher(std::initializer_list<std::span<const CommandSpec>> families);

    // Every family this server answers.
    static const Dispatcher& standard();

    const CommandSpec* find(std::uint32_t code) const;

    // Runs cmd as principal into reply; returns the reply's first status (0 when ok), for the log.
    // Never throws: a store failure becomes kStoreFailure in a reply of its own.
    std::uint32_t execute(Store& store, const Principal& principal, const ServerIdentity& server, const NamesCmd& cmd,
                          NamesResponse& reply, const Caller& caller = Caller{}) const;

    // The same for an encoded request whose command has an encoded handler: true with the
    // encoded reply and its first status; false (nothing done) when the command has none or the
    // request is not in its shape, and execute() must take it.
    bool executeEncoded(Store& store, const Principal& principal, const ServerIdentity& server, std::uint32_t code,
                        const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply,
                        std::uint32_t& status, const Caller& caller = Caller{}) const;

private:
    // The transaction, the access rule and the store-failure reply every command shares; body
    // runs the handler and returns the reply's first status. write: writes(spec, request), asked
    // once by the caller (encoded commands never write).
    template <typename Body>
    std::uint32_t run(const CommandSpec& spec, bool write, Store& store, const Principal& principal,
                      const ServerIdentity& server, const RVObject& request, const Caller& caller,
                      NamesResponse& refusal, Body body) const;

    std::map<std::uint32_t, const CommandSpec*> byCode_;
};

// The first non-zero status of a reply; 0 for an ok one.
std::uint32_t replyStatus(const OXCmdResponse& reply);

// The families (one file each).
std::span<const CommandSpec> configurationCommands();
std::span<const CommandSpec> userCommands();
std::span<const CommandSpec> groupCommands();
std::span<const CommandSpec> policyCommands();
std::span<const CommandSpec> aclCommands();
std::span<const CommandSpec> actionCommands();
std::span<const CommandSpec> popCommands();
std::span<const CommandSpec> ruleCommands();
std::span<const CommandSpec> objectCommands();
std::span<const CommandSpec> accessCommands();
std::span<const CommandSpec> ssoCommands();
std::span<const CommandSpec> serverCommands();
std::span<const CommandSpec> domainCommands();
std::span<const CommandSpec> serverConfigCommands();
std::span<const CommandSpec> replicationCommands();

}  // namespace oxmgrd

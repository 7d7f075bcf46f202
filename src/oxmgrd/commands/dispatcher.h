// The server's command table: each command family contributes one table of rows (code, name,
// what the command requires of its principal, whether it writes, handler), and the dispatcher
// looks a code up, authorizes the principal, and runs the handler in a store transaction whose
// changes are kept only when the reply is ok (a served write shares its transaction: group_commit.h).
#pragma once

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/password_hash.h"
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

class Store;
class ServerLog;
class PolicyCache;
class MasterKey;
class DomainCa;
struct ServerRuntime;
class DomainRegistry;
class GroupCommit;
struct Principal;

// What a handler knows about the server it runs in.
struct ServerIdentity {
    std::string domain;
    std::string version;
    ServerLog* log = nullptr;        // for audit records; none in tools and tests
    PolicyCache* policy = nullptr;   // the access decisions' policy snapshot; none: one per command
    const MasterKey* masterKey = nullptr;  // seals single sign-on passwords; none: credential commands fail
    const DomainCa* ca = nullptr;          // signs configured servers' certificates; none: those commands fail
    ServerRuntime* runtime = nullptr;      // this server's registered name and counts (server_tasks.h)
    // The session's domain (domain above) is the management domain, whose administrators manage
    // the secure domains. Off unless the server says so: tools and tests do not manage domains.
    bool managementDomain = false;
    DomainRegistry* domains = nullptr;  // the server's domains (domain_stores.h); none in tools and tests
    std::uint32_t listLimit = 50000;    // the configuration's list-limit (directory_names.h)
    std::uint32_t auditRetentionDays = 0;  // the configuration's audit-retention (audit_trail.h); 0: kept
    PasswordHashParams passwordHash{};     // how new login passwords are hashed (password-hash-iterations)
    // The store's shared write transactions (group_commit.h); none: each write commits alone.
    GroupCommit* commits = nullptr;
    std::string configFile{};  // the server's own configuration file, which cfgRemoveValue edits; none in tools
};

// What a write works out before its transaction, so that slow work holds no lock and keeps no
// other session's write waiting.
struct Prepared {
    std::string passwordHash;  // of the request's password (password_hash.h); empty: not made
};

// The connection a command came in on, for decisions that depend on it.
struct Caller {
    std::string address;          // the client's IP address ("192.0.2.7", "2001:db8::1"); empty when unknown
    std::uint32_t authLevel = 0;  // the session's authentication level (decision_engine.h)
};

struct CommandContext {
    Store& store;
    const Principal& principal;  // the principal the command runs as
    const ServerIdentity& server;
    std::uint32_t code;  // the command's (one handler may serve several)
    const Caller& caller;
    const Prepared* prepared = nullptr;  // what the row's prepare step made; none without one
};

// Fills reply: its payload, and a message (addMsg) for every failure. A reply that is not ok
// rolls the transaction back.
using CommandHandler = void (*)(CommandContext& ctx, const RVObject& request, NamesResponse& reply);

// The same command read and answered straight from and to its encoded bytes, for batches too
// large to build as records. Returns false, having written nothing, when the request is not in
// the shape it reads; the record handler then takes it.
using EncodedHandler = bool (*)(CommandContext& ctx, const std::vector<std::uint8_t>& request,
                                std::vector<std::uint8_t>& reply, std::uint32_t& status);

// Runs before the transaction, once the access rule has admitted the principal; reads nothing
// but the request and the server's settings.
using PrepareHandler = void (*)(const RVObject& request, const ServerIdentity& server, Prepared& out);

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

}  // namespace oxmgrd

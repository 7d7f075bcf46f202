// What a command runs with: the server it runs in (ServerIdentity), the connection it came in on
// (Caller), what its prepare step made (Prepared) and the principal and store it runs as and on
// (CommandContext). Below the command families, so that the server's domains can hold an identity
// without knowing the dispatcher.
#pragma once

#include "oxmgrd/domain/password_hash.h"

#include <cstdint>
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
    // A task relayed to another registered server (commands/task_relay.h): its answer, got
    // before the transaction so that no lock waits on the network.
    bool relayed = false;
    std::uint32_t relayedStatus = 0;
    std::vector<std::string> relayedLines;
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

}  // namespace oxmgrd

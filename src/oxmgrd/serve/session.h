// One client connection of the server: bind authenticates a user against the store and binds the
// session to that principal; each call is decoded, dispatched (authorized, run in a transaction)
// and answered with an encoded NamesResponse. Failures of a command travel in the reply's
// messages; the transport status of a call is 0 unless the reply itself cannot be encoded.
// A session holds no store connection between commands: each bind and call borrows one from its
// domain's pool (domain_stores.h) and gives it back once the reply is ready.
#pragma once

#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/domain/login_throttle.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/store/store.h"
#include "runtime/mts/server.h"

#include <memory>
#include <optional>
#include <string>

namespace oxmgrd {

// What every session shares; lives as long as the server.
struct ServerContext {
    std::string storePath;
    ServerIdentity identity;
    const Dispatcher* dispatcher = nullptr;  // identity.log and identity.policy are set for serving
    const MasterKey* masterKey = nullptr;
    ServerLog* log = nullptr;
    // A hash of no one's password, verified against when the user is unknown so that an unknown
    // user costs as much time as a wrong password.
    std::string decoyHash;
    // The management domain and the secure domains: where a bind's domain is found.
    DomainRegistry* domains = nullptr;
    // Refuses binds after too many failures, before a password is derived; none: no limit.
    LoginThrottle* throttle = nullptr;
};

class Session : public MTSSessionHandler {
public:
    Session(const ServerContext& server, MTSPeerInfo peer);

    std::uint32_t bind(int authnMethod, const std::string& userid, const std::string& password,
                       const std::string& domain) override;
    std::uint32_t call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override;
    std::uint32_t callAsCred(const std::vector<std::uint8_t>& credential, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& reply) override;
    void unbind() override;

private:
    // Binds the session to the domain a bind names and borrows a connection to its store into
    // store. 0, kDomainUnknown, or the store's failure (logged): kStoreConnectionLost, kStoreBusy,
    // else kStoreFailure.
    std::uint32_t openStore(const std::string& domain, DomainStore& store);
    // A connection to the session's domain's store for one command into store: 0, kDomainDeleted,
    // or the store's failure as openStore's.
    std::uint32_t borrowStore(DomainStore& store);
    // lease is given back during the password's derivation and borrowed again after it.
    std::uint32_t authenticate(DomainStore& lease, const std::string& userid, const std::string& password,
                               const char*& reason);
    std::uint32_t resumeSession(Store& store, const std::string& userid, const std::string& password,
                                const char*& reason);
    // Decodes and runs request as principal; sender is who sent it (for the log).
    std::uint32_t run(Store& store, const Principal& principal, const std::vector<std::uint8_t>& request,
                      std::vector<std::uint8_t>& reply);
    // An encoded reply holding one failure status.
    std::uint32_t refuse(std::uint32_t status, std::vector<std::uint8_t>& reply);

    const ServerContext& server_;
    MTSPeerInfo peer_;
    Caller caller_;  // the client's address; the authentication level once bound
    std::shared_ptr<Domain> domain_;  // of the last bind that found one
    std::optional<Principal> principal_;
    std::shared_ptr<const std::string> logName_;  // principal_'s login name, printable, for the log
};

// The host part of a peer address: "192.0.2.7:5000" -> "192.0.2.7", "[2001:db8::1]:5000" ->
// "2001:db8::1".
std::string peerHost(const std::string& address);

}  // namespace oxmgrd

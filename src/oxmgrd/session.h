// One client connection of the server: bind authenticates a user against the store and binds the
// session to that principal; each call is decoded, dispatched (authorized, run in a transaction)
// and answered with an encoded NamesResponse. Failures of a command travel in the reply's
// messages; the transport status of a call is 0 unless the reply itself cannot be encoded.
#pragma once

#include "oxmgrd/dispatcher.h"
#include "oxmgrd/master_key.h"
#include "oxmgrd/server_log.h"
#include "oxmgrd/store.h"
#include "runtime/mts/server.h"

#include <memory>
#include <optional>
#include <string>

namespace oxmgrd {

// What every session shares; lives as long as the server.
struct ServerContext {
    std::string storePath;
    ServerIdentity identity;
    const Dispatcher* dispatcher = nullptr;
    const MasterKey* masterKey = nullptr;
    ServerLog* log = nullptr;
    // A hash of no one's password, verified against when the user is unknown so that an unknown
    // user costs as much time as a wrong password.
    std::string decoyHash;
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
    // Opens this session's store connection on first use; false (logged) when it cannot.
    bool openStore();
    std::uint32_t authenticate(const std::string& userid, const std::string& password, const char*& reason);
    // Decodes and runs request as principal; sender is who sent it (for the log).
    std::uint32_t run(const Principal& principal, const std::vector<std::uint8_t>& request,
                      std::vector<std::uint8_t>& reply);
    // An encoded reply holding one failure status.
    std::uint32_t refuse(std::uint32_t status, std::vector<std::uint8_t>& reply);

    const ServerContext& server_;
    MTSPeerInfo peer_;
    std::unique_ptr<Store> store_;
    std::optional<Principal> principal_;
};

// The bind's domain: this server's (ignoring ASCII case), or none given.
bool isOwnDomain(const std::string& requested, const std::string& own);

}  // namespace oxmgrd

// One application's connection to oxacld: bound by its certificate alone (the transport has
// checked it against the domain's CA; its common name must be a configured server's account or
// a user of the domain), then decision batches and tasks, each a call of the transport.
#pragma once

#include "oxacld/decider.h"
#include "runtime/mts/server.h"

#include <string>

namespace oxacld {

class DecideSession : public MTSSessionHandler {
public:
    DecideSession(Decider& decider, MTSPeerInfo peer, std::string domain)
        : decider_(decider), peer_(std::move(peer)), domain_(std::move(domain)) {}

    std::uint32_t bind(int authnMethod, const std::string& userid, const std::string& password,
                       const std::string& domain) override;
    std::uint32_t call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override;
    std::uint32_t callAsCred(const std::vector<std::uint8_t>& credential, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& reply) override;
    void unbind() override {}

private:
    // A refusal logged with who asked.
    std::uint32_t refused(const char* what, std::uint32_t status) const;

    Decider& decider_;
    MTSPeerInfo peer_;
    std::string domain_;
    std::string loginId_;  // the certificate's common name once bound
};

// The common name of an RFC 2253 subject ("CN=app-host,O=Default" -> "app-host"), escapes undone;
// empty when there is none.
std::string commonName(const std::string& subject);

}  // namespace oxacld

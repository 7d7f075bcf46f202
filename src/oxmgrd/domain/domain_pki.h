// The domain's keys: its certificate authority (key kept in its own key database), the server's
// key database, and client kits (a key database and an rv.conf) for users.
#pragma once

#include "oxmgrd/domain/data_dir.h"
#include "runtime/ikm/keydb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd {

inline constexpr const char* kCaLabel = "Ravelin CA";
inline constexpr const char* kServerLabel = "RV Server";
inline constexpr const char* kClientLabel = "RV Client";

inline constexpr int kCaDays = 3650;
inline constexpr int kLeafDays = 825;

class DomainCa {
public:
    // A new CA for domain, saved in dir's CA key database; 0 or a status.
    std::uint32_t create(const DataDir& dir, const std::string& domain);
    // The CA of an existing data directory.
    std::uint32_t load(const DataDir& dir);

    // The server's key database: "RV Server" for the names given (DNS names and addresses), for
    // server and client authentication (it relays tasks to authorization servers), trusting the CA.
    std::uint32_t writeServerKeys(const DataDir& dir, const std::vector<std::string>& dnsNames,
                                  const std::vector<std::string>& ipAddresses) const;
    // A client key database for loginId ("RV Client", CN=loginId, trusting the CA) in dir/client.
    std::uint32_t writeClientKeys(const DataDir& dir, const std::string& loginId) const;

    // A certificate for the key of a configured application server's request (DER PKCS#10 whose
    // signature checks): CN=commonName (the request's own name is ignored), for client
    // authentication and, for a server that listens, server authentication too under its host's
    // name (a DNS name, or an address when host is one); valid for kLeafDays and never beyond the CA. NULL for a request that does not check.
    oxikm::CertPtr signServerRequest(const std::vector<std::uint8_t>& requestDer, const std::string& commonName,
                                     bool listens, const std::string& host = {}) const;
    X509* certificate() const { return db_.personalCert(); }

private:
    oxikm::KeyDatabase db_;
};

struct ClientConf {
    std::string host;
    std::uint16_t port = 0;
    std::string domain;
    std::string keyFile;    // absolute
    std::string stashFile;  // absolute
};
// Writes an rv.conf for the client library; 0 or kFileNotWritten.
std::uint32_t writeClientConf(const std::string& path, const ClientConf& conf);

}  // namespace oxmgrd

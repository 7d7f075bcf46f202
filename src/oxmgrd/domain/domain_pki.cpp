/*
 * Holds the domain's certificate authority and issues the keys made from it. DomainCa keeps the
 * CA's key database in db_, filled by create or load; every signing method uses db_'s personal key
 * and certificate, so one of those two calls must have succeeded first. writeIssued is the common
 * path for server and client kits: it generates a fresh key, has the CA issue a certificate for
 * it, adds the CA certificate as trusted, and saves the database under a new password stashed
 * beside it. writeClientConf writes the matching client configuration as a stanza file.
 */
#include "oxmgrd/domain/domain_pki.h"

#include "runtime/ikm/cert_request.h"
#include "runtime/net/address.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <cctype>

namespace oxmgrd {

namespace {

oxikm::CertPtr copyOf(X509* cert) {
    X509_up_ref(cert);
    // The CertPtr takes ownership of the extra reference from X509_up_ref, so the new database and
    // the CA's database each release their own.
    return oxikm::CertPtr(cert);
}

std::uint32_t save(const oxikm::KeyDatabase& db, const std::string& kdb) {
    // Each saved database gets its own freshly generated password; an empty one means generation
    // failed.
    std::string password = oxikm::generatePassword();
    if (password.empty()) return oxstatus::kKeyOperationFailed;
    return db.save(kdb, oxikm::stashFileFor(kdb), password);
}

// A key database holding a new key with a certificate from the CA, trusting the CA.
std::uint32_t writeIssued(const oxikm::KeyDatabase& ca, const std::string& kdb, const char* label,
                          const oxikm::CertRequest& req) {
    oxikm::KeyPtr key = oxikm::generateKey();
    // When key generation fails cert stays null, so one status covers both a missing key and a
    // refused certificate.
    oxikm::CertPtr cert = key ? oxikm::issueCert(ca.personalKey(), ca.personalCert(), key.get(), req) : nullptr;
    if (!cert) return oxstatus::kKeyOperationFailed;
    oxikm::KeyDatabase db;
    db.setPersonal(label, std::move(key), std::move(cert));
    db.setTrusted(kCaLabel, copyOf(ca.personalCert()));
    return save(db, kdb);
}

}  // namespace

std::uint32_t DomainCa::create(const DataDir& dir, const std::string& domain) {
    oxikm::KeyPtr key = oxikm::generateKey();
    // The subject is the CA label followed by the domain name, valid for kCaDays (3650).
    oxikm::CertPtr cert = key ? oxikm::makeCaCert(key.get(), std::string(kCaLabel) + " " + domain, kCaDays) : nullptr;
    if (!cert) return oxstatus::kKeyOperationFailed;
    // db_ holds the new CA from here on, even if the save below fails.
    db_.setPersonal(kCaLabel, std::move(key), std::move(cert));
    return save(db_, dir.caKdb());
}

std::uint32_t DomainCa::load(const DataDir& dir) {
    return db_.load(dir.caKdb(), oxikm::stashFileFor(dir.caKdb()));
}

std::uint32_t DomainCa::writeServerKeys(const DataDir& dir, const std::vector<std::string>& dnsNames,
                                        const std::vector<std::string>& ipAddresses) const {
    oxikm::CertRequest req;
    req.commonName = "oxmgrd";
    req.dnsNames = dnsNames;
    req.ipAddresses = ipAddresses;
    req.serverAuth = true;
    // It is also the client certificate the server relays tasks to authorization servers with.
    req.clientAuth = true;
    req.days = kLeafDays;
    return writeIssued(db_, dir.serverKdb(), kServerLabel, req);
}

std::uint32_t DomainCa::writeClientKeys(const DataDir& dir, const std::string& loginId) const {
    oxikm::CertRequest req;
    req.commonName = loginId;
    req.clientAuth = true;
    req.days = kLeafDays;
    return writeIssued(db_, dir.clientKdb(loginId), kClientLabel, req);
}

namespace {

bool isDnsName(const std::string& host) {
    // Accepts up to 253 letters, digits, hyphens and dots, not starting with a dot or hyphen:
    // "host.example" passes, while "-a" and "a_b" fail.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

oxikm::CertPtr DomainCa::signServerRequest(const std::vector<std::uint8_t>& requestDer, const std::string& commonName,
                                           bool listens, const std::string& host) const {
    oxikm::CertRequest req;
    req.commonName = commonName;
    req.clientAuth = true;
    req.serverAuth = listens;
    // Its clients check the name they connect to against the certificate. A host name that is
    // no DNS name is left out (the server then answers only clients that connect by address).
    if (listens && OXAddress(host.c_str()).valid())
        req.ipAddresses.push_back(host);
    else if (listens && isDnsName(host))
        req.dnsNames.push_back(host);
    req.days = kLeafDays;
    return oxikm::issueForRequest(db_.personalKey(), db_.personalCert(), requestDer, req);
}

std::uint32_t writeClientConf(const std::string& path, const ClientConf& c) {
    try {
        ZStanzaFileProperties_6_0 file;
        // Starting from this text puts the header comment and an empty [manager] stanza first in
        // the written file.
        file.loadFromString("# Client configuration made by oxmgrd init.\n[manager]\n");
        file.setValue("manager", "master-host", c.host.c_str());
        file.setValue("manager", "master-port", std::to_string(c.port).c_str());
        file.setValue("manager", "management-domain", c.domain.c_str());
        // The client is given the same domain as both its management and its local domain.
        file.setValue("manager", "local-domain", c.domain.c_str());
        file.setValue("ssl", "ssl-keyfile", c.keyFile.c_str());
        file.setValue("ssl", "ssl-keyfile-stash", c.stashFile.c_str());
        file.store(path.c_str());
    } catch (const ZException_6_0&) {
        return oxstatus::kFileNotWritten;
    }
    return 0;
}

}  // namespace oxmgrd

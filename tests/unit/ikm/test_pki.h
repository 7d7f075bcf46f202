// Keys, certificates and key databases made fresh for a test, in a private directory.
#pragma once

#include "runtime/ikm/keydb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testpki {

// Owns a uniquely named directory under the system temporary directory; path_ stays empty when
// mkdtemp fails.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "oxkeys.XXXXXX").string();
        // mkdtemp fills in XXXXXX in place, so tmpl becomes the created directory's path.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing in a destructor; an empty path_
        // means there is nothing to remove.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so that only one object ever removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Identity {
    oxikm::KeyPtr key;
    oxikm::CertPtr cert;
};

struct Ca {
    Identity id;
    explicit Ca(const std::string& name) {
        id.key = oxikm::generateKey();
        id.cert = oxikm::makeCaCert(id.key.get(), name, 30);
    }
    // Each issued identity gets a new key, certified by this CA's key and certificate with req's
    // fields.
    Identity issue(const oxikm::CertRequest& req) const {
        Identity out;
        out.key = oxikm::generateKey();
        out.cert = oxikm::issueCert(id.key.get(), id.cert.get(), out.key.get(), req);
        return out;
    }
};

// Adds a reference before wrapping, so the returned pointer holds a reference of its own and the
// caller's stays counted.
inline oxikm::CertPtr copyOf(X509* cert) {
    X509_up_ref(cert);
    return oxikm::CertPtr(cert);
}

// A server certificate for the loopback names, or for the names given.
inline oxikm::CertRequest serverRequest(std::vector<std::string> dns = {"localhost"},
                                        std::vector<std::string> ips = {"127.0.0.1", "::1"}) {
    oxikm::CertRequest req;
    req.commonName = "oxmgrd";
    req.dnsNames = std::move(dns);
    req.ipAddresses = std::move(ips);
    req.serverAuth = true;
    return req;
}

inline oxikm::CertRequest clientRequest(const std::string& cn = "sec_master") {
    oxikm::CertRequest req;
    req.commonName = cn;
    req.clientAuth = true;
    return req;
}

// Writes dir/name.kdb (personal identity under label, trusting ca as "Ravelin CA") and its stash;
// returns the database's path.
inline std::string writeKdb(const TempDir& dir, const std::string& name, const std::string& label,
                            const Identity& who, X509* ca) {
    oxikm::KeyDatabase db;
    // As in copyOf: the up-ref gives the database its own reference to the key while who keeps its
    // own.
    EVP_PKEY_up_ref(who.key.get());
    db.setPersonal(label, oxikm::KeyPtr(who.key.get()), copyOf(who.cert.get()));
    // A null ca leaves the database with no trusted certificate.
    if (ca) db.setTrusted("Ravelin CA", copyOf(ca));
    std::string kdb = dir.file(name + ".kdb");
    // A failed save is recorded as a test failure, but the path is still returned.
    EXPECT_EQ(db.save(kdb, oxikm::stashFileFor(kdb), oxikm::generatePassword()), 0u) << kdb;
    return kdb;
}

}  // namespace testpki

// Key databases: a .kdb file is a PKCS#12 store whose friendly names are the labels ("RV Server",
// "RV Client", "Ravelin CA", "APPL_LDAP_CERT"); its password lives in the .sth stash file beside
// it (mode 0600, never in clear text). The same format serves oxmgrd, the client keyring named by
// rv.conf and the application servers that are configured into the domain.
//
// Keys and certificates are encrypted with PBES2 (PBKDF2-HMAC-SHA256, AES-256-CBC) and the file
// carries an HMAC-SHA256; any PKCS#12 reader opens it with the password. The stash only masks the
// password (stash.h): what protects it is its mode, so a stash open to group or others is refused
// (kStashExposed). A database open to others is only traced: it is useless without the stash.
// Statuses: src/runtime/svc/statuses.h, docs/status-codes.md.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxikm {

struct EvpPkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct X509Free { void operator()(X509* c) const { X509_free(c); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using CertPtr = std::unique_ptr<X509, X509Free>;

// The stash file that goes with a key database: the same name with ".sth" for ".kdb".
std::string stashFileFor(const std::string& kdbPath);

// A random password fit for a key database: 32 letters and digits (about 190 bits). Empty only
// when the random generator fails.
std::string generatePassword();

class KeyDatabase {
public:
    KeyDatabase();
    ~KeyDatabase();
    KeyDatabase(KeyDatabase&&) noexcept;
    KeyDatabase& operator=(KeyDatabase&&) noexcept;

    // Reads the stash, then the database with the stashed password; 0 or a status (stash
    // missing or malformed, stash exposed, database missing/damaged/not opened by the password).
    // A failed load leaves the object as it was.
    std::uint32_t load(const std::string& kdbPath, const std::string& stashPath);
    // Writes the database and its stash with password (not empty, at most 1024 bytes). Both are
    // written in full to temporary files (mode 0600) and synced, a commit record makes the switch,
    // then both replace their old files: the pair changes together or not at all, and load()
    // finishes (or undoes) a save a crash cut short (key_files.h).
    std::uint32_t save(const std::string& kdbPath, const std::string& stashPath, const std::string& password) const;

    // The one personal key and certificate (a database holds at most one), with its label.
    void setPersonal(const std::string& label, KeyPtr key, CertPtr cert);
    EVP_PKEY* personalKey() const;
    X509* personalCert() const;
    const std::string& personalLabel() const;

    // Trusted certificates (the domain CA, application certificates) by label, in the order
    // added; setting a label again replaces its certificate, a null certificate removes it.
    void setTrusted(const std::string& label, CertPtr cert);
    X509* trusted(const std::string& label) const;
    bool removeTrusted(const std::string& label);
    std::vector<std::string> trustedLabels() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A new EC P-256 key.
KeyPtr generateKey();

// A self-signed CA certificate for the domain (basicConstraints critical CA:TRUE, pathlen 0;
// keyUsage keyCertSign, cRLSign). Certificates are valid from five minutes before now, for
// days (1..36500), and carry random 128-bit serial numbers. NULL on failure.
CertPtr makeCaCert(EVP_PKEY* caKey, const std::string& commonName, int days);

struct CertRequest {
    std::string commonName;
    std::vector<std::string> dnsNames;  // subjectAltName DNS entries
    std::vector<std::string> ipAddresses;
    bool serverAuth = false;
    bool clientAuth = false;
    int days = 365;
};
// A certificate for subjectKey signed by the CA: not a CA, keyUsage digitalSignature, the
// extended key usages asked for, the DNS and IP subjectAltNames given; never valid beyond the CA.
// NULL when caKey is not the CA certificate's key or a name or address is not valid.
CertPtr issueCert(EVP_PKEY* caKey, X509* caCert, EVP_PKEY* subjectKey, const CertRequest& req);

}  // namespace oxikm

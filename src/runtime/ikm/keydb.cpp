/*
 * Holds a key database in memory and converts it to and from a PKCS#12 file protected by the
 * password kept in its stash. load settles an interrupted save with recoverPair, reads the stash,
 * parses the file and swaps the contents in. save encodes the contents with the given password and
 * writes database and stash as one pair through PendingFile and replacePair. setPersonal and
 * setTrusted change the in-memory key, certificate and ordered trusted list in between;
 * generatePassword supplies random passwords.
 */
#include "runtime/ikm/keydb.h"

#include "runtime/ikm/key_files.h"
#include "runtime/ikm/stash.h"
#include "runtime/ikm/status.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

#include <algorithm>
#include <utility>

namespace oxikm {

namespace {

constexpr std::size_t kMaxKdbBytes = 16u << 20;
// The password is random (generatePassword), so the iteration count only has to be respectable.
constexpr int kPbeIterations = 10000;

struct P12Free { void operator()(PKCS12* p) const { PKCS12_free(p); } };
struct CertStackFree { void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); } };
using P12Ptr = std::unique_ptr<PKCS12, P12Free>;
using CertStack = std::unique_ptr<STACK_OF(X509), CertStackFree>;

std::string aliasOf(X509* cert) {
    int len = 0;
    const unsigned char* alias = X509_alias_get0(cert, &len);
    return alias && len > 0 ? std::string(reinterpret_cast<const char*>(alias), static_cast<std::size_t>(len)) : "";
}

// A copy carrying exactly the label given: the one a loaded certificate had, and its key id,
// would otherwise be written as a second friendly name.
CertPtr labelledCopy(X509* cert, const std::string& label) {
    CertPtr copy(X509_dup(cert));
    if (!copy) return nullptr;
    X509_alias_set1(copy.get(), nullptr, -1);
    X509_keyid_set1(copy.get(), nullptr, -1);
    if (!label.empty() &&
        !X509_alias_set1(copy.get(), reinterpret_cast<const unsigned char*>(label.data()), static_cast<int>(label.size())))
        return nullptr;
    return copy;
}

}  // namespace

struct KeyDatabase::Impl {
    std::string personalLabel;
    KeyPtr key;
    CertPtr cert;
    std::vector<std::pair<std::string, CertPtr>> trusted;  // in the order added
};

KeyDatabase::KeyDatabase() : impl_(std::make_unique<Impl>()) {}
KeyDatabase::~KeyDatabase() = default;
KeyDatabase::KeyDatabase(KeyDatabase&&) noexcept = default;
KeyDatabase& KeyDatabase::operator=(KeyDatabase&&) noexcept = default;

std::uint32_t KeyDatabase::load(const std::string& kdbPath, const std::string& stashPath) {
    // A save that ended half-way (a crash) is finished or undone before either file is read.
    detail::recoverPair(kdbPath, stashPath);
    oxrt::SecretString password;
    if (std::uint32_t status = readStash(stashPath, password.text()); status != 0) return status;

    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (!detail::readKeyFile(kdbPath, kMaxKdbBytes, bytes, st)) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 4, "key database %s cannot be read", kdbPath.c_str());
        return kKeyDbUnreadable;
    }
    // The database is encrypted with the stashed password, so a wider mode leaks nothing by itself.
    if (st.st_mode & 077)
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "key database %s is accessible to group or others (mode %o)",
                 kdbPath.c_str(), static_cast<unsigned>(st.st_mode & 0777));

    const unsigned char* p = bytes.data();
    P12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    STACK_OF(X509)* rawCa = nullptr;
    // PKCS12_parse hands back the key, the certificate matching it and the other certificates as a
    // stack; each is wrapped at once so it is freed on every path below.
    bool parsed = p12 && PKCS12_parse(p12.get(), password.text().c_str(), &rawKey, &rawCert, &rawCa) == 1;
    KeyPtr key(rawKey);
    CertPtr cert(rawCert);
    CertStack ca(rawCa);
    // A failed parse leaves entries on OpenSSL's per-thread error queue; clearing it keeps them
    // from being reported by a later, unrelated OpenSSL call.
    ERR_clear_error();
    if (!parsed) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 4, "key database %s is damaged or the stash does not open it",
                 kdbPath.c_str());
        return kKeyDbUnreadable;
    }

    // Built aside and assigned in one step at the end, which is why the earlier returns leave the
    // current contents untouched.
    Impl loaded;
    // A key without its certificate, or a certificate without a key, is dropped; the label comes
    // from the certificate's friendly name.
    if (key && cert) {
        loaded.personalLabel = aliasOf(cert.get());
        loaded.key = std::move(key);
        loaded.cert = std::move(cert);
    }
    for (int i = 0; ca && i < sk_X509_num(ca.get()); ++i) {
        X509* c = sk_X509_value(ca.get(), i);
        // sk_X509_value does not hand over ownership, and ca frees its references when it leaves
        // scope, so each kept certificate takes its own reference first.
        X509_up_ref(c);
        loaded.trusted.emplace_back(aliasOf(c), CertPtr(c));
    }
    *impl_ = std::move(loaded);
    return 0;
}

std::uint32_t KeyDatabase::save(const std::string& kdbPath, const std::string& stashPath,
                                const std::string& password) const {
    // The trusted certificates are pushed as relabelled copies, so the name written for each is
    // the label held here.
    CertStack ca(sk_X509_new_null());
    if (!ca) return kKeyDbUnwritable;
    for (const auto& [label, cert] : impl_->trusted) {
        CertPtr copy = labelledCopy(cert.get(), label);
        if (!copy || !sk_X509_push(ca.get(), copy.get())) return kKeyDbUnwritable;
        // The stack now owns the copy; when a push fails, the CertPtr still frees it.
        copy.release();
    }
    // The personal certificate is copied with no name; PKCS12_create gives it personalLabel
    // through its name argument.
    CertPtr personal = impl_->cert ? labelledCopy(impl_->cert.get(), "") : nullptr;
    if (impl_->cert && !personal) return kKeyDbUnwritable;
    if (password.empty()) return kKeyDbUnwritable;

    // PBES2 with AES-256-CBC for keys and certificates; the MAC is set below with SHA-256.
    P12Ptr p12(PKCS12_create(password.c_str(), impl_->personalLabel.empty() ? nullptr : impl_->personalLabel.c_str(),
                             impl_->key.get(), personal.get(), ca.get(), NID_aes_256_cbc, NID_aes_256_cbc,
                             kPbeIterations, -1, 0));
    // Only a database with no key, no certificate and no trusted certificates takes this path; an
    // empty list of safes encodes a PKCS#12 with no bags.
    if (!p12 && !impl_->key && !personal && sk_X509_num(ca.get()) == 0) {
        // A new database holds nothing until its certificate arrives; PKCS12_create refuses that.
        STACK_OF(PKCS7)* safes = sk_PKCS7_new_null();
        if (safes) p12.reset(PKCS12_add_safes(safes, 0));
        sk_PKCS7_pop_free(safes, PKCS7_free);
    }
    bool ok = p12 && PKCS12_set_mac(p12.get(), password.c_str(), -1, nullptr, 0, kPbeIterations, EVP_sha256()) == 1;
    unsigned char* der = nullptr;
    // With der null, i2d_PKCS12 allocates the output; it is freed with OPENSSL_free once copied.
    int derLen = ok ? i2d_PKCS12(p12.get(), &der) : -1;
    ERR_clear_error();
    if (derLen <= 0) return kKeyDbUnwritable;
    std::vector<std::uint8_t> kdbBytes(der, der + derLen);
    OPENSSL_free(der);

    // encodeStash is empty for an empty password, one over 1024 bytes, or a failed random draw;
    // that is caught before any file is written.
    const oxrt::SecretString stash(encodeStash(password));
    // A pair from an earlier save that did not finish is settled first.
    detail::recoverPair(kdbPath, stashPath);
    // kdbPath goes first in the pair, so the commit record is kdbPath + ".commit", the name that
    // load's recoverPair looks for.
    detail::PendingFile kdbFile, stashFile;
    if (stash.text().empty() || !kdbFile.write(kdbPath, kdbBytes.data(), kdbBytes.size()) ||
        !stashFile.write(stashPath, reinterpret_cast<const std::uint8_t*>(stash.text().data()), stash.text().size()) ||
        !detail::replacePair(kdbFile, stashFile)) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 4, "key database %s or its stash %s cannot be written", kdbPath.c_str(),
                 stashPath.c_str());
        return kKeyDbUnwritable;
    }
    return 0;
}

void KeyDatabase::setPersonal(const std::string& label, KeyPtr key, CertPtr cert) {
    impl_->personalLabel = label;
    impl_->key = std::move(key);
    impl_->cert = std::move(cert);
}

EVP_PKEY* KeyDatabase::personalKey() const { return impl_->key.get(); }
X509* KeyDatabase::personalCert() const { return impl_->cert.get(); }
const std::string& KeyDatabase::personalLabel() const { return impl_->personalLabel; }

void KeyDatabase::setTrusted(const std::string& label, CertPtr cert) {
    if (!cert) {
        removeTrusted(label);
        return;
    }
    // A label already present keeps its position and only its certificate changes; a new label
    // goes to the end.
    auto it = std::find_if(impl_->trusted.begin(), impl_->trusted.end(), [&](const auto& e) { return e.first == label; });
    if (it != impl_->trusted.end())
        it->second = std::move(cert);
    else
        impl_->trusted.emplace_back(label, std::move(cert));
}

X509* KeyDatabase::trusted(const std::string& label) const {
    for (const auto& [name, cert] : impl_->trusted)
        if (name == label) return cert.get();
    return nullptr;
}

bool KeyDatabase::removeTrusted(const std::string& label) {
    auto it = std::find_if(impl_->trusted.begin(), impl_->trusted.end(), [&](const auto& e) { return e.first == label; });
    if (it == impl_->trusted.end()) return false;
    impl_->trusted.erase(it);
    return true;
}

std::vector<std::string> KeyDatabase::trustedLabels() const {
    std::vector<std::string> labels;
    for (const auto& entry : impl_->trusted) labels.push_back(entry.first);
    return labels;
}

// Draws 64 random bytes at a time and maps the accepted ones onto 62 letters and digits until 32
// characters are collected; a failed draw wipes what was built and returns empty.
std::string generatePassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kSize = sizeof kAlphabet - 1;        // 62
    // kLimit is 256 - 256 % 62 = 248: bytes 0..247 map through b % 62, each character taken by
    // exactly 4 values, and 248..255 are discarded.
    constexpr unsigned kLimit = 256 - 256 % kSize;          // rejection keeps the choice uniform
    std::string out;
    unsigned char pool[64];
    while (out.size() < 32) {
        if (RAND_bytes(pool, sizeof pool) != 1) {
            oxrt::wipe(out);
            return {};
        }
        for (unsigned char b : pool)
            if (b < kLimit && out.size() < 32) out.push_back(kAlphabet[b % kSize]);
    }
    // The pool is cleared so the raw bytes behind the password do not stay on the stack.
    OPENSSL_cleanse(pool, sizeof pool);
    return out;
}

}  // namespace oxikm

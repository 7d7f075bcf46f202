/*
 * Implements IkmFile and genpass. Every change is made to the in-memory KeyDatabase db_ and
 * reaches disk only through close, which create also calls so that a new database and its stash
 * exist when create returns. open loads the database and takes the password back from the stash.
 * getCertReq keeps a pending key and label until receiveCert pairs them with a verified
 * certificate.
 */
#include "runtime/ikm/ikm_file.h"

#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/stash.h"
#include "runtime/ikm/status.h"
#include "runtime/zutil/secret.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <array>
#include <utility>

namespace oxikm {

IkmError::IkmError(std::string api, std::uint32_t rc)
    : std::runtime_error(api + " failed"), api_(std::move(api)), rc_(rc) {}

namespace {

constexpr int kMaxPasswordLifeDays = 7300;

bool exists(const std::string& path) {
    struct stat st {};
    // lstat also counts a dangling symbolic link as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

CertPtr copyOf(X509* cert) {
    // The returned CertPtr owns its own reference, so the source database keeps its own.
    if (cert) X509_up_ref(cert);
    return CertPtr(cert);
}

}  // namespace

IkmFile::IkmFile(IkmFile&&) noexcept = default;

// Runs for moved-from objects too; wiping an empty string is harmless.
IkmFile::~IkmFile() { oxrt::wipe(password_); }

IkmFile IkmFile::create(const std::string& kdbPath, int passwordLifeDays) {
    // A bad path or a life outside 1..7300 is reported as kKeyDbUnwritable.
    if (kdbPath.empty() || passwordLifeDays < 1 || passwordLifeDays > kMaxPasswordLifeDays)
        throw IkmError("create", kKeyDbUnwritable);
    // Refuses when either the database or its stash is already there, so neither is overwritten.
    if (exists(kdbPath) || exists(stashFileFor(kdbPath))) throw IkmError("create", kKeyDbExists);
    IkmFile f;
    f.path_ = kdbPath;
    f.passwordLifeDays_ = passwordLifeDays;
    f.password_ = genpass();
    // If this save throws, f is destroyed and its password is wiped.
    f.close();
    return f;
}

IkmFile IkmFile::open(const std::string& kdbPath) {
    IkmFile f;
    f.path_ = kdbPath;
    if (std::uint32_t rc = f.db_.load(kdbPath, stashFileFor(kdbPath)); rc != 0) throw IkmError("open", rc);
    // Writing the database back needs its password, which only the stash holds.
    if (std::uint32_t rc = readStash(stashFileFor(kdbPath), f.password_); rc != 0) throw IkmError("open", rc);
    return f;
}

std::vector<std::uint8_t> IkmFile::getCertReq(const std::string& label, const DistinguishedName& dn) {
    KeyPtr key = generateKey();
    if (!key) throw IkmError("getCertReq", kNoRandom);
    std::vector<std::uint8_t> der = makeCertRequest(key.get(), dn);
    // A failure leaves the earlier pending key in place; a successful call replaces it.
    if (der.empty() || label.empty()) throw IkmError("getCertReq", kCertInvalid);
    pendingKey_ = std::move(key);
    pendingLabel_ = label;
    return der;
}

void IkmFile::storeCACert(const std::string& label, const std::vector<std::uint8_t>& der) {
    CertPtr cert = certFromDer(der);
    if (!cert || label.empty()) throw IkmError("storeCACert", kCertInvalid);
    db_.setTrusted(label, std::move(cert));
}

void IkmFile::receiveCert(const std::vector<std::uint8_t>& der) {
    if (!pendingKey_) throw IkmError("receiveCert", kKeyLabelUnknown);
    CertPtr cert = certFromDer(der);
    // The certificate must belong to the pending key.
    bool ok = cert && X509_check_private_key(cert.get(), pendingKey_.get()) == 1;
    bool trustedIssuer = false;
    for (const std::string& label : ok ? db_.trustedLabels() : std::vector<std::string>{}) {
        EVP_PKEY* issuerKey = X509_get0_pubkey(db_.trusted(label));
        // Any trusted certificate whose key verifies the signature is enough; only the signature
        // is checked here.
        if (issuerKey && X509_verify(cert.get(), issuerKey) == 1) trustedIssuer = true;
    }
    ERR_clear_error();
    if (!ok || !trustedIssuer) throw IkmError("receiveCert", kCertInvalid);
    // The key is moved out, so calling receiveCert again throws kKeyLabelUnknown.
    db_.setPersonal(pendingLabel_, std::move(pendingKey_), std::move(cert));
    pendingLabel_.clear();
}

void IkmFile::importKey(const std::string& otherKdbPath, const std::string& label) {
    KeyDatabase other;
    if (std::uint32_t rc = other.load(otherKdbPath, stashFileFor(otherKdbPath)); rc != 0) throw IkmError("importKey", rc);
    if (!other.personalKey() || !other.personalCert() || label.empty()) throw IkmError("importKey", kKeyLabelUnknown);
    // KeyPtr takes one reference, while other still owns its own and frees it when it goes.
    EVP_PKEY_up_ref(other.personalKey());
    db_.setPersonal(label, KeyPtr(other.personalKey()), copyOf(other.personalCert()));
}

void IkmFile::deleteKey(const std::string& label) {
    // Trusted labels are tried first; a label held by both a trusted certificate and the personal
    // key removes only the trusted one.
    if (db_.removeTrusted(label)) return;
    if (db_.personalCert() && db_.personalLabel() == label) {
        db_.setPersonal("", nullptr, nullptr);
        return;
    }
    throw IkmError("deleteKey", kKeyLabelUnknown);
}

void IkmFile::close() {
    if (std::uint32_t rc = db_.save(path_, stashFileFor(path_), password_); rc != 0) throw IkmError("close", rc);
}

std::string genpass() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kSize = sizeof kAlphabet - 1;  // 62
    // 256 % 62 = 8, so kLimit is 248; bytes 248..255 are dropped, which leaves exactly 4 bytes for
    // each of the 62 characters.
    constexpr unsigned kLimit = 256 - 256 % kSize;    // rejection keeps the choice uniform
    constexpr std::size_t kLength = 32;
    for (;;) {
        std::string out;
        std::array<unsigned, kSize> counts{};
        unsigned digits = 0;
        unsigned char pool[64];
        while (out.size() < kLength) {
            if (RAND_bytes(pool, sizeof pool) != 1) {
                oxrt::wipe(out);
                throw IkmError("genpass", kNoRandom);
            }
            for (unsigned char b : pool) {
                // Once the password is full, the rest of the pool is skipped.
                if (b >= kLimit || out.size() == kLength) continue;
                const unsigned i = b % kSize;
                if (counts[i] == 2) continue;
                ++counts[i];
                // Indices 52..61 are the digits.
                if (i >= 52) ++digits;
                out.push_back(kAlphabet[i]);
            }
        }
        OPENSSL_cleanse(pool, sizeof pool);
        // At least four digits and four letters are required; otherwise the whole password is
        // wiped and built again.
        if (digits >= 4 && kLength - digits >= 4) return out;
        oxrt::wipe(out);
    }
}

}  // namespace oxikm

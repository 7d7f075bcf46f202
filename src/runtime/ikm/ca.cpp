// Keys and certificates of a domain: its CA and the certificates the CA issues to servers and
// clients. Everything is built with OpenSSL's X.509 API; names and addresses taken from callers
// are set as typed values, never pasted into extension text.
#include "runtime/ikm/keydb.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace oxikm {

namespace {

constexpr long kBackdateSec = 300;  // tolerate clocks a few minutes apart
// 36500 days is 100 years of 365 days, the largest validity setValidity accepts.
constexpr int kMaxDays = 36500;

// Deleters for unique_ptr, so that each early return frees what was allocated.
struct GeneralNamesFree { void operator()(GENERAL_NAMES* g) const { GENERAL_NAMES_free(g); } };
struct BnFree { void operator()(BIGNUM* b) const { BN_free(b); } };

// A random positive 128-bit serial number.
bool setRandomSerial(X509* x) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    // Clearing the top bit keeps the DER integer positive, and setting 0x40 keeps the first byte
    // nonzero: 0xFF becomes 0x7F and 0x00 becomes 0x40.
    bytes[0] = static_cast<unsigned char>((bytes[0] & 0x7F) | 0x40);  // positive, full length
    std::unique_ptr<BIGNUM, BnFree> bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
    // Writes into the certificate's own serial number; the temporary BIGNUM is freed by its
    // unique_ptr.
    return bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(x)) != nullptr;
}

bool setCommonName(X509_NAME* name, const std::string& cn) {
    // An empty cn adds no CN entry and still counts as success.
    return cn.empty() || X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                                                    reinterpret_cast<const unsigned char*>(cn.c_str()),
                                                    static_cast<int>(cn.size()), -1, 0) == 1;
}

// Valid from a little before now for days, but never beyond notAfterCap when one is given.
bool setValidity(X509* x, int days, const ASN1_TIME* notAfterCap) {
    if (days < 1 || days > kMaxDays) return false;
    if (!X509_gmtime_adj(X509_getm_notBefore(x), -kBackdateSec)) return false;
    // notAfter is measured from now, not from the backdated notBefore.
    if (!X509_time_adj_ex(X509_getm_notAfter(x), days, 0, nullptr)) return false;
    // For an issued certificate the cap is the CA's own notAfter: a 365-day request under a CA
    // that expires in 30 days ends when the CA does.
    if (notAfterCap && ASN1_TIME_compare(X509_get0_notAfter(x), notAfterCap) > 0)
        return X509_set1_notAfter(x, notAfterCap) == 1;
    return true;
}

// One extension from a fixed description (never from caller-supplied text).
bool addExtension(X509* x, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    bool ok = ext && X509_add_ext(x, ext, -1) == 1;
    // Freed whether or not it was added, since X509_add_ext stores its own copy.
    X509_EXTENSION_free(ext);
    return ok;
}

bool addSubjectAltNames(X509* x, const CertRequest& req) {
    // With no names at all, the certificate gets no subjectAltName extension.
    if (req.dnsNames.empty() && req.ipAddresses.empty()) return true;
    std::unique_ptr<GENERAL_NAMES, GeneralNamesFree> names(sk_GENERAL_NAME_new_null());
    if (!names) return false;
    for (const std::string& dns : req.dnsNames) {
        GENERAL_NAME* gn = GENERAL_NAME_new();
        ASN1_IA5STRING* text = ASN1_IA5STRING_new();
        // An empty DNS name fails the whole call; both objects are freed here because neither is
        // owned by anything yet.
        if (!gn || !text || dns.empty() || !ASN1_STRING_set(text, dns.data(), static_cast<int>(dns.size()))) {
            GENERAL_NAME_free(gn);
            ASN1_IA5STRING_free(text);
            return false;
        }
        // set0 hands text to gn, so from here on only gn has to be freed.
        GENERAL_NAME_set0_value(gn, GEN_DNS, text);
        // A name that was not pushed is freed here; the names already on the stack are freed with
        // it by GeneralNamesFree.
        if (!sk_GENERAL_NAME_push(names.get(), gn)) {
            GENERAL_NAME_free(gn);
            return false;
        }
    }
    for (const std::string& ip : req.ipAddresses) {
        // Accepts only IPv4 or IPv6 text, giving 4 or 16 octets.
        ASN1_OCTET_STRING* octets = a2i_IPADDRESS(ip.c_str());  // refuses anything but an address
        GENERAL_NAME* gn = octets ? GENERAL_NAME_new() : nullptr;
        if (!gn) {
            ASN1_OCTET_STRING_free(octets);
            return false;
        }
        GENERAL_NAME_set0_value(gn, GEN_IPADD, octets);
        if (!sk_GENERAL_NAME_push(names.get(), gn)) {
            GENERAL_NAME_free(gn);
            return false;
        }
    }
    // The stack is encoded into a non-critical extension, and the unique_ptr still frees it
    // afterwards.
    return X509_add1_ext_i2d(x, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) == 1;
}

// Empties OpenSSL's error queue so that a failed build leaves nothing behind for later, unrelated
// calls.
CertPtr failed() {
    ERR_clear_error();
    return nullptr;
}

CertPtr finish(CertPtr cert, EVP_PKEY* signer) {
    // Signing must come last, because the signature covers every field and extension set before
    // it.
    bool ok = cert && X509_sign(cert.get(), signer, EVP_sha256()) > 0;
    ERR_clear_error();
    return ok ? std::move(cert) : nullptr;
}

}  // namespace

KeyPtr generateKey() {
    // A P-256 EC key, or NULL on failure; the error queue is cleared either way.
    KeyPtr key(EVP_EC_gen("P-256"));
    ERR_clear_error();
    return key;
}

CertPtr makeCaCert(EVP_PKEY* caKey, const std::string& commonName, int days) {
    if (!caKey) return nullptr;
    CertPtr x(X509_new());
    // Self-signed: the subject is set first, then copied as the issuer, and the CA's own key is
    // used as the public key.
    if (!x || !X509_set_version(x.get(), X509_VERSION_3) || !setRandomSerial(x.get()) ||
        !setCommonName(X509_get_subject_name(x.get()), commonName) ||
        !X509_set_issuer_name(x.get(), X509_get_subject_name(x.get())) || !setValidity(x.get(), days, nullptr) ||
        !X509_set_pubkey(x.get(), caKey))
        return failed();
    X509V3_CTX ctx;
    // Subject and issuer are both x, so the "hash" key identifier comes from the public key set
    // above.
    X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
    // pathlen:0 lets this CA sign only end-entity certificates, never another CA.
    if (!addExtension(x.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !addExtension(x.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(x.get(), &ctx, NID_subject_key_identifier, "hash"))
        return failed();
    return finish(std::move(x), caKey);
}

CertPtr issueCert(EVP_PKEY* caKey, X509* caCert, EVP_PKEY* subjectKey, const CertRequest& req) {
    // The key must match caCert, otherwise the signature would not verify against the issuer's
    // certificate.
    if (!caKey || !caCert || !subjectKey || X509_check_private_key(caCert, caKey) != 1) return failed();
    CertPtr x(X509_new());
    if (!x || !X509_set_version(x.get(), X509_VERSION_3) || !setRandomSerial(x.get()) ||
        !setCommonName(X509_get_subject_name(x.get()), req.commonName) ||
        !X509_set_issuer_name(x.get(), X509_get_subject_name(caCert)) ||
        !setValidity(x.get(), req.days, X509_get0_notAfter(caCert)) || !X509_set_pubkey(x.get(), subjectKey))
        return failed();
    X509V3_CTX ctx;
    // caCert is the issuer in ctx, so "keyid:always" takes its key identifier from the CA
    // certificate.
    X509V3_set_ctx(&ctx, caCert, x.get(), nullptr, nullptr, 0);
    // Both flags give "serverAuth,clientAuth"; neither flag gives nullptr, and then no
    // extended-key-usage extension is added.
    const char* eku = req.serverAuth && req.clientAuth ? "serverAuth,clientAuth"
                      : req.serverAuth                 ? "serverAuth"
                      : req.clientAuth                 ? "clientAuth"
                                                       : nullptr;
    if (!addExtension(x.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(x.get(), &ctx, NID_key_usage, "critical,digitalSignature") ||
        (eku && !addExtension(x.get(), &ctx, NID_ext_key_usage, eku)) ||
        !addExtension(x.get(), &ctx, NID_subject_key_identifier, "hash") ||
        !addExtension(x.get(), &ctx, NID_authority_key_identifier, "keyid:always") || !addSubjectAltNames(x.get(), req))
        return failed();
    return finish(std::move(x), caKey);
}

}  // namespace oxikm

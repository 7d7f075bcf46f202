/*
 * Builds signed PKCS#10 requests and issues certificates for them. makeCertRequest signs a request
 * with the key it carries. issueForRequest parses a request, checks that signature against the
 * request's own key, and passes only that key to issueCert together with the CA's CertRequest.
 */
#include "runtime/ikm/cert_request.h"

#include <openssl/err.h>
#include <openssl/x509.h>

namespace oxikm {

namespace {
constexpr std::size_t kMaxRequestBytes = 64u << 10;
struct ReqFree { void operator()(X509_REQ* r) const { X509_REQ_free(r); } };
using ReqPtr = std::unique_ptr<X509_REQ, ReqFree>;
}  // namespace

std::vector<std::uint8_t> makeCertRequest(EVP_PKEY* key, const DistinguishedName& dn) {
    ReqPtr req(X509_REQ_new());
    // Version 0 is the only PKCS#10 version.
    bool ok = key && req && X509_REQ_set_version(req.get(), 0) == 1 && X509_REQ_set_pubkey(req.get(), key) == 1;
    X509_NAME* name = ok ? X509_REQ_get_subject_name(req.get()) : nullptr;
    // An empty dn gives a request with an empty subject; the loop stops at the first entry that
    // fails.
    for (const auto& [attr, value] : dn) {
        if (!ok) break;
        // Typed values: a comma or an equals sign in a value stays part of the value.
        ok = !value.empty() && X509_NAME_add_entry_by_txt(name, attr.c_str(), MBSTRING_UTF8,
                                                          reinterpret_cast<const unsigned char*>(value.data()),
                                                          static_cast<int>(value.size()), -1, 0) == 1;
    }
    ok = ok && X509_REQ_sign(req.get(), key, EVP_sha256()) > 0;
    unsigned char* der = nullptr;
    const int len = ok ? i2d_X509_REQ(req.get(), &der) : -1;
    ERR_clear_error();
    if (len <= 0) return {};
    std::vector<std::uint8_t> out(der, der + len);
    OPENSSL_free(der);
    return out;
}

CertPtr issueForRequest(EVP_PKEY* caKey, X509* caCert, const std::vector<std::uint8_t>& requestDer,
                        const CertRequest& certReq) {
    // The size is checked before parsing.
    if (requestDer.empty() || requestDer.size() > kMaxRequestBytes) return nullptr;
    const unsigned char* p = requestDer.data();
    ReqPtr req(d2i_X509_REQ(nullptr, &p, static_cast<long>(requestDer.size())));
    // Trailing bytes after the request are refused. The key is borrowed from req, so issueCert
    // must run while req is still alive, as it does below.
    EVP_PKEY* publicKey = req && p == requestDer.data() + requestDer.size() ? X509_REQ_get0_pubkey(req.get()) : nullptr;
    // The self-signature shows that the requester holds the private key.
    const bool signedByKey = publicKey && X509_REQ_verify(req.get(), publicKey) == 1;
    ERR_clear_error();
    if (!signedByKey) return nullptr;
    return issueCert(caKey, caCert, publicKey, certReq);
}

}  // namespace oxikm

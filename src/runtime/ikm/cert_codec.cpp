/*
 * Converts between bytes, one-line Base64, DER certificates and RFC 2253 subject text, using
 * OpenSSL's encoders. Each function stands alone and shares no state; on failure they return empty
 * or NULL rather than throwing.
 */
#include "runtime/ikm/cert_codec.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cctype>

namespace oxikm {

namespace {
constexpr std::size_t kMaxB64Bytes = 1u << 20;
}

std::string toB64(const std::vector<std::uint8_t>& bytes) {
    // Four characters per three bytes, rounded up, plus one for the NUL that EVP_EncodeBlock
    // writes: 5 bytes give 8 + 1 = 9. The resize then drops that NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool fromB64(std::string_view text, std::vector<std::uint8_t>& bytes) {
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
    // Blanks are stripped first; the length must then be a non-zero multiple of 4, with at most 1
    // MiB of decoded bytes.
    if (clean.empty() || clean.size() % 4 != 0 || clean.size() / 4 * 3 > kMaxB64Bytes) return false;
    std::vector<std::uint8_t> out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return false;
    // DecodeBlock counts the padding as zero bytes: drop them.
    std::size_t len = static_cast<std::size_t>(n);
    // "QQ==" decodes to n = 3; its two '=' leave len = 1.
    for (std::size_t i = clean.size(); i > 0 && clean[i - 1] == '='; --i) --len;
    out.resize(len);
    bytes = std::move(out);
    return true;
}

std::vector<std::uint8_t> certToDer(X509* cert) {
    unsigned char* der = nullptr;
    const int len = cert ? i2d_X509(cert, &der) : -1;
    // i2d_X509 allocates der itself, so it is freed once copied.
    if (len <= 0) return {};
    std::vector<std::uint8_t> out(der, der + len);
    OPENSSL_free(der);
    return out;
}

CertPtr certFromDer(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    // p must have moved to the very end, so trailing bytes after the certificate are refused.
    if (!cert || p != der.data() + der.size()) return nullptr;
    return cert;
}

std::string subjectDn(X509* cert) {
    if (!cert) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    std::string out;
    // ESC_MSB is removed so that non-ASCII UTF-8 prints as text rather than as escapes.
    if (X509_NAME_print_ex(bio, X509_get_subject_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
        char* data = nullptr;
        const long len = BIO_get_mem_data(bio, &data);
        if (len > 0) out.assign(data, static_cast<std::size_t>(len));
    }
    BIO_free(bio);
    ERR_clear_error();
    return out;
}

}  // namespace oxikm

#include "runtime/mts/tls_context.h"

#include "runtime/svc/statuses.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

namespace oxmts {

namespace {

// TLS 1.2 suites: forward secrecy and AEAD only. TLS 1.3 keeps OpenSSL's (all AEAD).
constexpr char kTls12Ciphers[] = "ECDHE+AESGCM:ECDHE+CHACHA20";
constexpr int kVerifyDepth = 2;  // the peer's certificate and the CA

}  // namespace

std::uint32_t makeTlsContext(const oxikm::KeyDatabase& db, TlsRole role, SslCtxPtr& ctx) {
    X509* ca = db.trusted(kCaLabel);
    if (!db.personalKey() || !db.personalCert() || !ca) return oxstatus::kKeyDbIncomplete;

    SslCtxPtr c(SSL_CTX_new(role == TlsRole::Server ? TLS_server_method() : TLS_client_method()));
    X509_STORE* store = X509_STORE_new();  // owned by the context once set
    bool ok = c && store && SSL_CTX_set_min_proto_version(c.get(), TLS1_2_VERSION) == 1 &&
              SSL_CTX_set_cipher_list(c.get(), kTls12Ciphers) == 1 &&
              SSL_CTX_use_certificate(c.get(), db.personalCert()) == 1 &&
              SSL_CTX_use_PrivateKey(c.get(), db.personalKey()) == 1 && SSL_CTX_check_private_key(c.get()) == 1 &&
              X509_STORE_add_cert(store, ca) == 1;
    if (ok) {
        SSL_CTX_set_cert_store(c.get(), store);
        store = nullptr;
        // Our certificate goes out without the CA's, which the peer holds already: a connection
        // then carries, and the peer decodes and keeps, one certificate instead of two. A
        // certificate our CA did not issue still goes out (2: built with errors), for the peer
        // to refuse, as before.
        ok = SSL_CTX_build_cert_chain(c.get(), SSL_BUILD_CHAIN_FLAG_NO_ROOT | SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR) > 0;
    }
    if (ok) {
        int mode = SSL_VERIFY_PEER | (role == TlsRole::Server ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0);
        SSL_CTX_set_verify(c.get(), mode, nullptr);
        SSL_CTX_set_verify_depth(c.get(), kVerifyDepth);
        SSL_CTX_set_options(c.get(), SSL_OP_NO_RENEGOTIATION);
        // Read whole records (and whatever follows) in one system call instead of header, then
        // body. Safe here: the channel waits on the socket only when OpenSSL asks for more.
        SSL_CTX_set_read_ahead(c.get(), 1);
        if (role == TlsRole::Server) {
            // A client keeps one connection; resumption tickets would only cost time.
            SSL_CTX_set_num_tickets(c.get(), 0);
            SSL_CTX_set_session_cache_mode(c.get(), SSL_SESS_CACHE_OFF);
        }
    }
    X509_STORE_free(store);
    ERR_clear_error();
    if (!ok) return oxstatus::kKeyDbIncomplete;
    ctx = std::move(c);
    return 0;
}

std::uint32_t loadTlsContext(const std::string& kdbPath, const std::string& stashPath, TlsRole role, SslCtxPtr& ctx) {
    oxikm::KeyDatabase db;
    if (kdbPath.empty()) return oxstatus::kKeyDbUnreadable;
    if (std::uint32_t status = db.load(kdbPath, stashPath.empty() ? oxikm::stashFileFor(kdbPath) : stashPath); status)
        return status;
    return makeTlsContext(db, role, ctx);
}

}  // namespace oxmts

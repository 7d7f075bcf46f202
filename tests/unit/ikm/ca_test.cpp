/*
 * Checks the test CA helpers and oxikm's certificate issuing. A CA certificate must be able to
 * sign; server and client certificates must verify against it only for their own purpose and carry
 * the requested names and addresses. Serial numbers must be random and 128 bits long. Issuing must
 * refuse a mismatched CA key, bad addresses, an empty name and zero validity. verifies builds a
 * one-certificate store around the CA for each check.
 */
#include "runtime/ikm/keydb.h"
#include "unit/ikm/test_pki.h"

#include <openssl/x509v3.h>

#include <gtest/gtest.h>

namespace {

using namespace testpki;

// Verifies cert against ca alone, for purpose (X509_PURPOSE_SSL_SERVER / _CLIENT).
bool verifies(X509* cert, X509* ca, int purpose) {
    // The store holds only the CA, so the chain must end at it directly.
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, cert, nullptr);
    // The purpose makes verification also check that the certificate is usable for that side of a
    // TLS connection.
    X509_STORE_CTX_set_purpose(ctx, purpose);
    bool ok = X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return ok;
}

TEST(Certificates, CaSignsServerAndClientCertificates) {
    Ca ca("Ravelin CA");
    ASSERT_TRUE(ca.id.cert);
    EXPECT_EQ(X509_check_ca(ca.id.cert.get()), 1);
    EXPECT_TRUE(X509_get_key_usage(ca.id.cert.get()) & KU_KEY_CERT_SIGN);
    // The CA's key is expected to be 256 bits.
    EXPECT_EQ(EVP_PKEY_get_bits(ca.id.key.get()), 256);

    Identity server = ca.issue(serverRequest({"mgr.example"}, {"127.0.0.1", "::1"}));
    Identity client = ca.issue(clientRequest());
    ASSERT_TRUE(server.cert && client.cert);
    EXPECT_TRUE(verifies(server.cert.get(), ca.id.cert.get(), X509_PURPOSE_SSL_SERVER));
    EXPECT_TRUE(verifies(client.cert.get(), ca.id.cert.get(), X509_PURPOSE_SSL_CLIENT));
    // Each certificate serves only the side it was made for, and is no CA.
    EXPECT_FALSE(verifies(server.cert.get(), ca.id.cert.get(), X509_PURPOSE_SSL_CLIENT));
    EXPECT_FALSE(verifies(client.cert.get(), ca.id.cert.get(), X509_PURPOSE_SSL_SERVER));
    EXPECT_EQ(X509_check_ca(server.cert.get()), 0);

    EXPECT_EQ(X509_check_host(server.cert.get(), "mgr.example", 0, 0, nullptr), 1);
    // A name that was not requested must not match.
    EXPECT_EQ(X509_check_host(server.cert.get(), "other.example", 0, 0, nullptr), 0);
    EXPECT_EQ(X509_check_ip_asc(server.cert.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(server.cert.get(), "::1", 0), 1);
    // Only the listed addresses match; a neighbouring address does not.
    EXPECT_EQ(X509_check_ip_asc(server.cert.get(), "127.0.0.2", 0), 0);

    // Serial numbers are random, 128 bits, positive.
    const ASN1_INTEGER* s1 = X509_get0_serialNumber(server.cert.get());
    const ASN1_INTEGER* s2 = X509_get0_serialNumber(client.cert.get());
    EXPECT_NE(ASN1_INTEGER_cmp(s1, s2), 0);
    // 16 is the number of content bytes of the serial's integer.
    EXPECT_EQ(ASN1_STRING_length(s1), 16);
    // A certificate never outlives its CA.
    EXPECT_LE(ASN1_TIME_compare(X509_get0_notAfter(server.cert.get()), X509_get0_notAfter(ca.id.cert.get())), 0);
}

TEST(Certificates, IssueRefusesWhatItCannotCertify) {
    Ca ca("Ravelin CA"), other("Other CA");
    oxikm::KeyPtr subject = oxikm::generateKey();
    struct Case {
        const char* what;
        EVP_PKEY* caKey;
        oxikm::CertRequest req;
    } cases[] = {
        {"CA key does not match the CA certificate", other.id.key.get(), serverRequest()},
        {"address that is not one", ca.id.key.get(), serverRequest({}, {"localhost"})},
        {"address with extra text", ca.id.key.get(), serverRequest({}, {"127.0.0.1,DNS:evil.example"})},
        {"empty DNS name", ca.id.key.get(), serverRequest({""}, {})},
        {"no validity", ca.id.key.get(), [] { auto r = clientRequest(); r.days = 0; return r; }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oxikm::issueCert(c.caKey, ca.id.cert.get(), subject.get(), c.req), nullptr) << c.what;
    // makeCaCert refuses a null key and a validity of zero days.
    EXPECT_EQ(oxikm::makeCaCert(nullptr, "x", 10), nullptr);
    EXPECT_EQ(oxikm::makeCaCert(ca.id.key.get(), "x", 0), nullptr);
}

}  // namespace

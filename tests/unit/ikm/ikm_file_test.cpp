// The key database a configuration builds: request, CA certificate, signed certificate, import,
// delete; every failure names its call and status.
#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/ikm_file.h"
#include "runtime/svc/statuses.h"
#include "test_pki.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using oxikm::IkmError;
using oxikm::IkmFile;
using namespace oxstatus;
using testpki::TempDir;

// Runs f and returns the IkmError it throws ("" / 0 when none).
template <typename F>
std::pair<std::string, std::uint32_t> failureOf(F f) {
    // Only IkmError is caught and turned into its api name and status; any other exception passes
    // through.
    try {
        f();
    } catch (const IkmError& e) {
        return {e.api(), e.rc()};
    }
    return {"", 0};
}

class IkmFileTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so dir exists before kdb is built from
    // dir.file.
    TempDir dir;
    testpki::Ca ca{"Ravelin CA test"};
    std::string kdb = dir.file("app.kdb");

    std::vector<std::uint8_t> caDer() const { return oxikm::certToDer(ca.id.cert.get()); }
    // What the domain CA answers to a request.
    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& request, const testpki::Ca& by) const {
        // The issued subject comes from these CA-side parameters ("app-host", with server
        // authentication added), not from the request; by picks the signing CA, so another CA
        // gives a certificate this database does not trust.
        oxikm::CertRequest req = testpki::clientRequest("app-host");
        req.serverAuth = true;
        return oxikm::certToDer(oxikm::issueForRequest(by.id.key.get(), by.id.cert.get(), request, req).get());
    }
};

TEST_F(IkmFileTest, RequestSignedByTheCaBecomesThePersonalKeyAndSurvivesReopening) {
    // 730 is the password life; the failure test shows 0 is refused.
    IkmFile f = IkmFile::create(kdb, 730);
    // The new database is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(kdb).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(std::filesystem::exists(oxikm::stashFileFor(kdb)));

    // Values with a comma and a slash still give a request.
    std::vector<std::uint8_t> req = f.getCertReq("RV Server", {{"O", "dom,ain"}, {"CN", "app/host"}});
    ASSERT_FALSE(req.empty());
    f.storeCACert("Ravelin CA", caDer());
    // receiveCert pairs the signed certificate with the pending request's key and stores it as the
    // personal key under "RV Server".
    f.receiveCert(sign(req, ca));
    f.close();

    IkmFile again = IkmFile::open(kdb);
    EXPECT_EQ(again.db().personalLabel(), "RV Server");
    ASSERT_NE(again.db().personalCert(), nullptr);
    // The subject comes from the CA's parameters, not from the DN in the request.
    EXPECT_EQ(oxikm::subjectDn(again.db().personalCert()), "CN=app-host");
    EXPECT_EQ(again.db().trustedLabels(), std::vector<std::string>{"Ravelin CA"});
    // Reopened, it can still be changed and written (the password comes from the stash).
    again.deleteKey("Ravelin CA");
    again.close();
    EXPECT_TRUE(IkmFile::open(kdb).db().trustedLabels().empty());
}

TEST_F(IkmFileTest, TheCaIgnoresTheRequestedNameAndRefusesARequestNotSignedByItsKey) {
    oxikm::KeyPtr key = oxikm::generateKey();
    // The request asks for CN=sec_master, but the certificate below gets CN=app-host from the CA's
    // parameters.
    std::vector<std::uint8_t> req = oxikm::makeCertRequest(key.get(), {{"CN", "sec_master"}});
    oxikm::CertPtr cert(
        oxikm::issueForRequest(ca.id.key.get(), ca.id.cert.get(), req, testpki::clientRequest("app-host")));
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(oxikm::subjectDn(cert.get()), "CN=app-host");

    std::vector<std::uint8_t> tampered = req;
    // Flipping one bit near the end of the DER lands in the signature, so the request no longer
    // verifies against its own key.
    tampered[tampered.size() - 5] ^= 0x01;  // inside the signature
    EXPECT_EQ(oxikm::issueForRequest(ca.id.key.get(), ca.id.cert.get(), tampered, testpki::clientRequest()), nullptr);
    // An empty request is refused as well.
    EXPECT_EQ(oxikm::issueForRequest(ca.id.key.get(), ca.id.cert.get(), {}, testpki::clientRequest()), nullptr);
    // An empty CN value and an unknown attribute name both give an empty request.
    EXPECT_TRUE(oxikm::makeCertRequest(key.get(), {{"CN", ""}}).empty());
    EXPECT_TRUE(oxikm::makeCertRequest(key.get(), {{"NoSuchAttribute", "x"}}).empty());
}

TEST_F(IkmFileTest, FailuresNameTheCallAndItsStatus) {
    // A password life of 1 is accepted.
    IkmFile f = IkmFile::create(kdb, 1);
    testpki::Ca other{"another CA"};
    std::vector<std::uint8_t> req = f.getCertReq("RV Server", {{"CN", "app"}});
    f.storeCACert("Ravelin CA", caDer());

    struct Case {
        const char* what;
        std::function<void()> call;
        std::string api;
        std::uint32_t rc;
    } cases[] = {
        {"a second database over the first", [&] { IkmFile::create(kdb, 730); }, "create", kKeyDbExists},
        {"a password life out of range", [&] { IkmFile::create(dir.file("b.kdb"), 0); }, "create",
         kKeyDbUnwritable},
        {"a database that is not there", [&] { IkmFile::open(dir.file("none.kdb")); }, "open", kStashInvalid},
        {"bytes that are no certificate", [&] { f.storeCACert("x", {1, 2, 3}); }, "storeCACert", kCertInvalid},
        {"a certificate from an untrusted CA", [&] { f.receiveCert(sign(req, other)); }, "receiveCert",
         kCertInvalid},
        {"a certificate for another key",
         [&] {
             oxikm::KeyPtr k = oxikm::generateKey();
             f.receiveCert(sign(oxikm::makeCertRequest(k.get(), {{"CN", "x"}}), ca));
         },
         "receiveCert", kCertInvalid},
        {"a label nobody has", [&] { f.deleteKey("APPL_LDAP_CERT"); }, "deleteKey", kKeyLabelUnknown},
        {"an import from nowhere", [&] { f.importKey(dir.file("none.kdb"), "RV Server"); }, "importKey",
         kStashInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must match both the call name and the status.
        EXPECT_EQ(failureOf(c.call), std::make_pair(c.api, c.rc));
    }
    // The request is still open after the refusals.
    f.receiveCert(sign(req, ca));
    // The first receive consumed the request, so a second copy finds no pending label and fails
    // with kKeyLabelUnknown.
    EXPECT_EQ(failureOf([&] { f.receiveCert(sign(req, ca)); }), std::make_pair(std::string("receiveCert"),
                                                                              kKeyLabelUnknown));
}

TEST_F(IkmFileTest, ImportTakesThePersonalKeyOfATemporaryDatabase) {
    testpki::Identity who = ca.issue(testpki::clientRequest("imported"));
    // writeKdb creates a temporary database whose personal key is labelled "RV Client".
    std::string tmp = testpki::writeKdb(dir, "tmp", "RV Client", who, ca.id.cert.get());
    IkmFile f = IkmFile::create(kdb, 730);
    // The imported personal key is stored under the new label "RV Server".
    f.importKey(tmp, "RV Server");
    f.close();
    IkmFile again = IkmFile::open(kdb);
    EXPECT_EQ(again.db().personalLabel(), "RV Server");
    EXPECT_EQ(oxikm::subjectDn(again.db().personalCert()), "CN=imported");
}

TEST(IkmBase64, RoundTripsAndRefusesWhatIsNotBase64) {
    std::vector<std::uint8_t> bytes;
    // Lengths 1, 2 and 3 give each remainder modulo 3, and 100 gives a longer input; 0 must encode
    // to the empty string.
    for (std::size_t n : {0u, 1u, 2u, 3u, 100u}) {
        std::vector<std::uint8_t> in(n);
        // i * 37 truncated to a byte gives varied values across the buffer.
        for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<std::uint8_t>(i * 37);
        std::string text = oxikm::toB64(in);
        if (n == 0) {
            EXPECT_EQ(text, "");
            continue;
        }
        // The decoder must skip a newline inserted after the first four characters; for n of 1 the
        // newline ends up at the very end.
        ASSERT_TRUE(oxikm::fromB64(text.substr(0, 4) + "\n" + text.substr(4), bytes)) << n;
        EXPECT_EQ(bytes, in);
    }
    // Decoding refuses the empty string (though encoding gives it), a length that is not a
    // multiple of four, a character outside the alphabet, and padding alone.
    for (const char* bad : {"", "abc", "ab!d", "====="}) EXPECT_FALSE(oxikm::fromB64(bad, bytes)) << bad;
}

TEST(IkmGenpass, StrongAndDifferentEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string p = oxikm::genpass();
        // 32 alphanumeric characters, none repeated more than twice, with between 4 and 28 digits.
        ASSERT_EQ(p.size(), 32u);
        std::map<char, int> counts;
        int digits = 0;
        for (char c : p) {
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << p;
            digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
            EXPECT_LE(++counts[c], 2) << p;
        }
        EXPECT_GE(digits, 4) << p;
        EXPECT_LE(digits, 28) << p;
        seen.insert(p);
    }
    // All 50 passwords must differ.
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace

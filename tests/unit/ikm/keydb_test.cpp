/*
 * Tests oxikm::KeyDatabase, which holds one labelled personal key and certificate plus labelled
 * trusted certificates. It is saved as PKCS#12 together with a stash file that holds its password.
 * The fixture builds and saves one such database. The tests load it back, inspect its encryption,
 * compare stash contents and feed broken stash or database files. They also stop a save at each
 * step through detail::g_replacePairStopsAfter and check that the next load finishes or undoes it.
 * A status of 0 means success.
 */
#include "runtime/ikm/keydb.h"
#include "runtime/ikm/key_files.h"
#include "runtime/svc/statuses.h"
#include "unit/ikm/test_pki.h"
#include "support/file_text.h"

#include <openssl/pkcs12.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

using namespace testpki;

void writeAll(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
    // Truncates and writes the bytes, then sets the mode afterwards so a test can make a stash
    // group-readable.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    // Keeps only the permission bits; a path that cannot be stat'ed gives 0.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A database holding a personal identity and two trusted certificates, saved once.
class KeyDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Identity server = ca.issue(serverRequest());
        Identity appl = ca.issue(serverRequest({"ldap.example"}, {}));
        // Raw pointers are taken before the moves, so tests can compare loaded entries against the
        // originals; db owns the objects afterwards.
        personalKey = server.key.get();
        personalCert = server.cert.get();
        applCert = appl.cert.get();
        db.setPersonal("RV Server", std::move(server.key), std::move(server.cert));
        // copyOf gives db its own certificate, because the CA keeps its own.
        db.setTrusted("Ravelin CA", copyOf(ca.id.cert.get()));
        db.setTrusted("APPL_LDAP_CERT", std::move(appl.cert));
        ASSERT_EQ(db.save(kdb, sth, password), 0u);
    }

    TempDir dir;
    Ca ca{"Ravelin CA for tests"};
    oxikm::KeyDatabase db;
    EVP_PKEY* personalKey = nullptr;
    X509* personalCert = nullptr;
    X509* applCert = nullptr;
    std::string kdb = dir.file("server.kdb");
    std::string sth = oxikm::stashFileFor(kdb);
    // Each fixture gets a freshly generated password.
    std::string password = oxikm::generatePassword();
};

TEST_F(KeyDatabaseTest, RoundTripKeepsLabelsKeysAndCertificates) {
    oxikm::KeyDatabase loaded;
    ASSERT_EQ(loaded.load(kdb, sth), 0u);
    EXPECT_EQ(loaded.personalLabel(), "RV Server");
    ASSERT_NE(loaded.personalKey(), nullptr);
    EXPECT_EQ(EVP_PKEY_eq(loaded.personalKey(), personalKey), 1);
    EXPECT_EQ(X509_cmp(loaded.personalCert(), personalCert), 0);
    // Trusted labels come back in the order they were set.
    EXPECT_EQ(loaded.trustedLabels(), (std::vector<std::string>{"Ravelin CA", "APPL_LDAP_CERT"}));
    EXPECT_EQ(X509_cmp(loaded.trusted("Ravelin CA"), ca.id.cert.get()), 0);
    EXPECT_EQ(X509_cmp(loaded.trusted("APPL_LDAP_CERT"), applCert), 0);
    EXPECT_EQ(loaded.trusted("nothing"), nullptr);

    // Relabelled and saved again from a loaded database: the new labels are the only ones.
    loaded.setPersonal("RV Client", oxikm::KeyPtr(EVP_PKEY_dup(loaded.personalKey())), copyOf(loaded.personalCert()));
    EXPECT_TRUE(loaded.removeTrusted("APPL_LDAP_CERT"));
    // Removing a label that is already gone returns false.
    EXPECT_FALSE(loaded.removeTrusted("APPL_LDAP_CERT"));
    ASSERT_EQ(loaded.save(kdb, sth, password), 0u);
    oxikm::KeyDatabase again;
    ASSERT_EQ(again.load(kdb, sth), 0u);
    EXPECT_EQ(again.personalLabel(), "RV Client");
    EXPECT_EQ(again.trustedLabels(), std::vector<std::string>{"Ravelin CA"});

    // Both files are private, and replacing them left no temporary files behind.
    EXPECT_EQ(modeOf(kdb), 0600u);
    EXPECT_EQ(modeOf(sth), 0600u);
    // Exactly two entries remain: the database and its stash.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(KeyDatabaseTest, DatabaseIsEncryptedWithAes256AndSha256Mac) {
    // The outer structure is plain DER; the algorithm identifiers name PBES2/AES-256-CBC and the
    // MAC SHA-256, not the legacy RC2 or 3DES schemes.
    std::string der = test_support::fileText(kdb);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    // The database is parsed only to read its MAC algorithm.
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(p12, nullptr);
    const X509_ALGOR* macAlg = nullptr;
    PKCS12_get0_mac(nullptr, &macAlg, nullptr, nullptr, p12);
    ASSERT_NE(macAlg, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, macAlg);
    EXPECT_EQ(OBJ_obj2nid(oid), NID_sha256);
    PKCS12_free(p12);
    const std::string aes256cbc("\x60\x86\x48\x01\x65\x03\x04\x01\x2A", 9);  // 2.16.840.1.101.3.4.1.42
    // Searches the raw bytes for the encoded cipher OID instead of decrypting the contents.
    EXPECT_NE(der.find(aes256cbc), std::string::npos);
}

TEST_F(KeyDatabaseTest, StashHidesThePassword) {
    std::string stash = test_support::fileText(sth);
    EXPECT_EQ(stash.find(password), std::string::npos);
    EXPECT_EQ(test_support::fileText(kdb).find(password), std::string::npos);
    // A new mask each time: the same password never gives the same file.
    ASSERT_EQ(db.save(kdb, sth, password), 0u);
    // A second save with the same password must write a different stash.
    EXPECT_NE(test_support::fileText(sth), stash);
}

TEST_F(KeyDatabaseTest, BadStashOrDatabaseGivesAStatus) {
    // Another database's stash: a valid stash with the wrong password.
    std::string otherKdb = dir.file("other.kdb");
    // The other database is saved with its own password, so its stash is valid but wrong for kdb.
    ASSERT_EQ(db.save(otherKdb, oxikm::stashFileFor(otherKdb), oxikm::generatePassword()), 0u);
    std::string stash = test_support::fileText(sth);

    struct Case {
        const char* what;
        std::string kdbPath, stashPath, stashBytes;
        mode_t stashMode;
        std::uint32_t status;
    } cases[] = {
        {"wrong password", kdb, oxikm::stashFileFor(otherKdb), "", 0600, oxstatus::kKeyDbUnreadable},
        {"stash missing", kdb, dir.file("none.sth"), "", 0600, oxstatus::kStashInvalid},
        {"stash truncated", kdb, dir.file("cut.sth"), stash.substr(0, stash.size() - 1), 0600, oxstatus::kStashInvalid},
        {"stash not a stash", kdb, dir.file("text.sth"), "password=secret\n", 0600, oxstatus::kStashInvalid},
        {"stash readable by group", kdb, dir.file("open.sth"), stash, 0640, oxstatus::kStashExposed},
        {"database missing", dir.file("none.kdb"), sth, "", 0600, oxstatus::kKeyDbUnreadable},
        {"database damaged", dir.file("bad.kdb"), sth, "", 0600, oxstatus::kKeyDbUnreadable},
    };
    // The first 200 bytes of a valid database, for the "database damaged" case.
    writeAll(dir.file("bad.kdb"), test_support::fileText(kdb).substr(0, 200));
    for (const Case& c : cases) {
        // Only cases with bytes write a stash; the others use an existing file or a missing one.
        if (!c.stashBytes.empty()) writeAll(c.stashPath, c.stashBytes, c.stashMode);
        oxikm::KeyDatabase loaded;
        EXPECT_EQ(loaded.load(c.kdbPath, c.stashPath), c.status) << c.what;
        // A failed load leaves no personal key.
        EXPECT_EQ(loaded.personalKey(), nullptr) << c.what;
    }
}

TEST_F(KeyDatabaseTest, SaveFailsWithoutAWritableDirectoryOrPassword) {
    // A missing directory makes the save fail.
    EXPECT_EQ(db.save(dir.file("missing/x.kdb"), dir.file("missing/x.sth"), password), oxstatus::kKeyDbUnwritable);
    // An empty password makes the save fail.
    EXPECT_EQ(db.save(kdb, sth, ""), oxstatus::kKeyDbUnwritable);
    oxikm::KeyDatabase loaded;  // the files written before are untouched
    EXPECT_EQ(loaded.load(kdb, sth), 0u);
}

// A save cut short at each step (as by a crash) leaves, after the next load, one whole pair:
// the old one before the commit record, the new one after it; and no pending file behind.
TEST_F(KeyDatabaseTest, ASaveCutShortIsFinishedOrUndoneAtTheNextLoad) {
    struct Case {
        int stopAfter;
        bool newPair;
    } cases[] = {{1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(db.save(kdb, sth, password), 0u);
        oxikm::KeyDatabase changed;
        changed.setTrusted("Ravelin CA", copyOf(ca.id.cert.get()));
        const std::string newPassword = oxikm::generatePassword();
        // The save stops after this step; the value is reset to 0 right after, so later saves run
        // to completion.
        oxikm::detail::g_replacePairStopsAfter = c.stopAfter;
        EXPECT_NE(changed.save(kdb, sth, newPassword), 0u) << c.stopAfter;
        oxikm::detail::g_replacePairStopsAfter = 0;

        oxikm::KeyDatabase loaded;
        ASSERT_EQ(loaded.load(kdb, sth), 0u) << "a consistent pair after stopping at step " << c.stopAfter;
        // The changed database has one trusted label and no personal key. So 1 label with a null
        // key marks the new pair, and 2 labels with a key mark the old one; stopping after step 1
        // keeps the old pair.
        EXPECT_EQ(loaded.trustedLabels().size(), c.newPair ? 1u : 2u) << c.stopAfter;
        EXPECT_EQ(loaded.personalKey() == nullptr, c.newPair) << c.stopAfter;
        std::vector<std::string> left;
        // Any file other than the database and its stash counts as left over.
        for (const auto& e : std::filesystem::directory_iterator(dir.file("")))
            if (e.path().filename() != "server.kdb" && e.path().filename() != "server.sth")
                left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << c.stopAfter << ": " << left.front();
    }
}

TEST(KeyDatabaseNames, StashFileAndPasswords) {
    // A trailing .kdb is replaced by .sth, otherwise .sth is appended; in "app.kdb.bak" the .kdb
    // is not last, so it stays.
    EXPECT_EQ(oxikm::stashFileFor("/keys/app.kdb"), "/keys/app.sth");
    EXPECT_EQ(oxikm::stashFileFor("/keys/app"), "/keys/app.sth");
    EXPECT_EQ(oxikm::stashFileFor("app.kdb.bak"), "app.kdb.bak.sth");

    std::string a = oxikm::generatePassword(), b = oxikm::generatePassword();
    // At least 24 alphanumeric characters, different on each call.
    EXPECT_GE(a.size(), 24u);
    EXPECT_NE(a, b);
    for (char ch : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << a;
}

}  // namespace

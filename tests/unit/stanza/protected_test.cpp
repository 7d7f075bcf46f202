// Protected values: encrypted in the file, decrypted on reading, and the key file behind them.
#include "stanza_test_support.h"

#include "runtime/svc/paths.h"
#include "support/file_text.h"

#include <vector>

using stanza_test::modeOf;
using stanza_test::StanzaTest;
using stanza_test::writeFile;

namespace {

// The '#' and the inner space check that these characters survive encryption and decryption
// unchanged.
constexpr const char kSecret[] = "S3cret#pass word";

// Every protected value in text ("{enc:v1}" to the end of its line).
std::vector<std::string> protectedValues(const std::string& text) {
    // Each match runs from the marker to the next newline. Searching again from at + 1 moves past
    // the current marker, so no value is counted twice. With no newline after the last value, find
    // gives npos and substr takes the rest of the text.
    std::vector<std::string> found;
    for (std::size_t at = text.find("{enc:v1}"); at != std::string::npos; at = text.find("{enc:v1}", at + 1))
        found.push_back(text.substr(at, text.find('\n', at) - at));
    return found;
}

// True only for a non-empty string made of base64 alphabet characters; length and the position of
// padding are not checked.
bool isBase64(const std::string& s) {
    return !s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                             std::string::npos;
}

// storeSecret protects the value by passing 1 as setValue's last argument. readBack loads the text
// from memory and reads with 1, so an absent key throws rather than giving an empty value.
class StanzaProtected : public StanzaTest {
protected:
    // A stored file holding kSecret protected as [aznapi-configuration] rv-user-pwd.
    std::string storeSecret() {
        std::string file = path("server.conf");
        writeFile(file, "[aznapi-configuration]\nrv-user-name = svr\n");
        ZStanzaFileProperties_6_0 props;
        props.load(file.c_str());
        props.setValue("aznapi-configuration", "rv-user-pwd", kSecret, 1);
        props.store();
        return file;
    }
    std::string readBack(const std::string& text, const char* stanza = "aznapi-configuration",
                         const char* key = "rv-user-pwd") {
        ZStanzaFileProperties_6_0 props;
        props.loadFromString(text);
        return props.getValue(stanza, key, 1).str();
    }
};

// The stored file must hold no clear text and exactly one protected value, on the rv-user-pwd
// line. What follows the 8-character marker must be base64, and the key file must be created with
// mode 0600.
TEST_F(StanzaProtected, FileHoldsOnlyCiphertextAndValueReadsBack) {
    std::string file = storeSecret();
    std::string text = test_support::fileText(file);
    EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
    std::vector<std::string> stored = protectedValues(text);
    ASSERT_EQ(stored.size(), 1u) << text;
    EXPECT_NE(text.find("\nrv-user-pwd = " + stored[0] + "\n"), std::string::npos) << text;
    EXPECT_TRUE(isBase64(stored[0].substr(8))) << stored[0];
    EXPECT_EQ(readBack(text), kSecret);
    EXPECT_EQ(modeOf(path("stanza.key")), 0600u);

    // Setting the same clear value again leaves the object unmodified, even though encrypting it
    // afresh would give different text. Two equal added values must encrypt differently, and
    // deleteValue matches them by their clear text.
    ZStanzaFileProperties_6_0 props;
    props.load(file.c_str());
    props.setValue("aznapi-configuration", "rv-user-pwd", kSecret, 1);  // same value: no rewrite
    EXPECT_FALSE(props.isModified());
    props.addValue("aznapi-configuration", "rv-user-pwd", kSecret, 1);
    ZStanzaValueIterator_6_0 it = props.getValues("aznapi-configuration", "rv-user-pwd");
    EXPECT_EQ(it.next().str(), kSecret);
    EXPECT_EQ(it.next().str(), kSecret);
    stored = protectedValues(props.storeToString());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0], stored[1]) << "each value needs its own IV";
    EXPECT_TRUE(props.deleteValue("aznapi-configuration", "rv-user-pwd", kSecret));  // matched in clear
}

// Even with 0 as the last argument, a value that begins with the marker is stored encrypted.
// Otherwise a later read would try to decrypt "AAAA" instead of returning the value as it was
// given.
TEST_F(StanzaProtected, ClearTextThatLooksProtectedIsProtectedSoItReadsBackAsGiven) {
    ZStanzaFileProperties_6_0 props;
    props.setValue("s", "k", "{enc:v1}AAAA", 0);
    EXPECT_EQ(props.getValue("s", "k").str(), "{enc:v1}AAAA");
    EXPECT_EQ(props.storeToString().find("{enc:v1}AAAA"), std::string::npos);
}

// Tampered ciphertext, ciphertext copied under another stanza and key, malformed payloads and a
// different key must each throw invalid data rather than return a value.
TEST_F(StanzaProtected, ValuesThatDoNotDecryptAreInvalidData) {
    const std::string good = test_support::fileText(storeSecret());
    const std::size_t at = good.find("{enc:v1}") + 8;
    std::string altered = good;
    // Changes one base64 character 20 places past the marker, so decryption must detect that the
    // stored text was altered.
    altered[at + 20] = altered[at + 20] == 'A' ? 'B' : 'A';
    // Appends a stanza whose bind-pwd carries the same ciphertext. The expected failure shows that
    // ciphertext reads back only under the stanza and key it was stored with.
    std::string moved = good + "[uraf-registry]\nbind-pwd =" + good.substr(good.find(" {enc:v1}"));

    EXPECT_THROW(readBack(altered), ZPropertiesInvalidDataException_6_0);
    EXPECT_THROW(readBack(moved, "uraf-registry", "bind-pwd"), ZPropertiesInvalidDataException_6_0);
    // An empty payload, characters outside the alphabet, well-formed base64 that still does not
    // decrypt, and padding in the middle.
    const char* malformed[] = {"{enc:v1}", "{enc:v1}not base64!", "{enc:v1}QUJD", "{enc:v1}QQ=A"};
    for (const char* value : malformed)
        EXPECT_THROW(readBack(std::string("[aznapi-configuration]\nrv-user-pwd = ") + value + "\n"),
                     ZPropertiesInvalidDataException_6_0)
            << value;

    // With the original key removed and another key file set, a protected setValue creates
    // other.key. Reading the good file must then fail, with rv-user-pwd named in the message.
    std::filesystem::remove(path("stanza.key"));
    ZStanzaFileProperties_6_0::setProtectionKeyFile(path("other.key").c_str());
    ZStanzaFileProperties_6_0 other;
    other.setValue("s", "k", "v", 1);  // makes other.key
    try {
        readBack(good);
        FAIL() << "decrypted with the wrong key";
    } catch (const ZPropertiesInvalidDataException_6_0& e) {
        EXPECT_NE(std::string(e.what()).find("rv-user-pwd"), std::string::npos) << e.what();
    }
}

// Key-file problems throw IO errors and are never worked around. A key readable by others is left
// with its mode and bytes, a key of the wrong length is refused, a symlink is not followed to
// create a key, and reading never creates one. Throughout, props stays unmodified.
TEST_F(StanzaProtected, KeyFileProblemsFailClosed) {
    const std::string good = test_support::fileText(storeSecret());
    const std::string key = path("stanza.key");
    const std::string keyBytes = test_support::fileText(key);

    ::chmod(key.c_str(), 0644);  // readable by others: refused, not repaired
    EXPECT_THROW(readBack(good), ZPropertiesIOException_6_0);
    ZStanzaFileProperties_6_0 props;
    EXPECT_THROW(props.setValue("s", "k", "v", 1), ZPropertiesIOException_6_0);
    EXPECT_EQ(modeOf(key), 0644u);
    EXPECT_EQ(test_support::fileText(key), keyBytes);

    // Dropping one byte makes the key shorter than the 32 bytes a created key has, as the last
    // test checks.
    writeFile(key, keyBytes.substr(1), 0600);  // not 32 bytes
    EXPECT_THROW(readBack(good), ZPropertiesIOException_6_0);

    std::filesystem::remove(key);
    std::filesystem::create_symlink(path("elsewhere.key"), key);  // a link is never followed
    EXPECT_THROW(props.setValue("s", "k", "v", 1), ZPropertiesIOException_6_0);
    EXPECT_FALSE(std::filesystem::exists(path("elsewhere.key")));

    std::filesystem::remove(key);  // reading never makes a new key
    EXPECT_THROW(readBack(good), ZPropertiesIOException_6_0);
    EXPECT_FALSE(std::filesystem::exists(key));
    EXPECT_FALSE(props.isModified());
}

// If the root variable is unset, it is pointed at the test directory. Passing null as the key file
// selects the default path mapped under that root. A protected setValue then creates a 32-byte key
// with mode 0600, and the value reads back without asking for protection.
TEST_F(StanzaProtected, DefaultKeyFileLivesUnderTheInstallationRoot) {
    if (!std::getenv("RAVELIN_ROOT")) ::setenv("RAVELIN_ROOT", dir_.c_str(), 1);  // never the real root
    ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
    const std::string key = rv_get_path("/opt/Ravelin/etc/stanza.key");
    EXPECT_EQ(ZStanzaFileProperties_6_0::getProtectionKeyFile(), key);
    std::filesystem::create_directories(rv_get_path("/opt/Ravelin/etc"));
    std::filesystem::remove(key);

    ZStanzaFileProperties_6_0 props;
    props.setValue("ldap", "bind-pwd", kSecret, 1);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(std::filesystem::file_size(key), 32u);
    EXPECT_EQ(props.getValue("ldap", "bind-pwd").str(), kSecret);
}

}  // namespace

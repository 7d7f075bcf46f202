/*
 * Checks how MTSEnvironment loads a client configuration file: values read from the manager, ssl
 * and transport stanzas, defaults kept for values left out, and a status for unreadable files,
 * broken stanza headers and bad values. Each test writes its text to rv.conf in a fresh temporary
 * directory, then loads that path.
 */
#include "runtime/mts/environment.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    // Truncates, so each call replaces the previous text at the same path, as the loop over bad
    // cases relies on.
    std::string write(const std::string& text) {
        std::string path = dir.file("rv.conf");
        std::ofstream(path, std::ios::trunc) << text;
        return path;
    }
    testpki::TempDir dir;
    MTSEnvironment env;
};

TEST_F(EnvironmentTest, ReadsEveryValue) {
    std::string path = write(
        "# client configuration\n"
        "[manager]\nmaster-host = mgr.example\nmaster-port = 7236\n"
        "management-domain = Default\nlocal-domain = Branch\n"
        "[ssl]\nssl-keyfile = /opt/Ravelin/keytabs/client.kdb\nssl-keyfile-stash = /keys/client.sth\n"
        "[transport]\nconnect-timeout = 3\nread-timeout = 45\nmax-message-size = 4096\n");
    ASSERT_EQ(env.load(path.c_str()), 0u);
    EXPECT_EQ(env.getServer(), "mgr.example");
    EXPECT_EQ(env.getServerPort(), 7236u);
    EXPECT_EQ(env.getMgmtDomainName(), "Default");
    EXPECT_EQ(env.getLocalDomainName(), "Branch");
    // The keyring path is compared after rv_get_path, while the stash path is expected exactly as
    // written.
    EXPECT_EQ(env.getKeyringFile(), rv_get_path("/opt/Ravelin/keytabs/client.kdb"));  // this installation's
    EXPECT_EQ(env.getKeyringStashFile(), "/keys/client.sth");
    EXPECT_EQ(env.getConnectTimeout(), 3);
    EXPECT_EQ(env.getReadTimeout(), 45);
    EXPECT_EQ(env.getMaxMessageSize(), 4096u);
}

TEST_F(EnvironmentTest, MissingValuesKeepTheirDefaults) {
    std::string path = write("[manager]\nmaster-host = other\n");
    ASSERT_EQ(env.load(path.c_str()), 0u);
    EXPECT_EQ(env.getServer(), "other");
    // The defaults this test pins: port 7135, connect time-out 10, read time-out 60, a 64 MiB (64u
    // << 20 = 67,108,864) message limit and an empty stash file.
    EXPECT_EQ(env.getServerPort(), 7135u);
    EXPECT_EQ(env.getConnectTimeout(), 10);
    EXPECT_EQ(env.getReadTimeout(), 60);
    EXPECT_EQ(env.getMaxMessageSize(), 64u << 20);
    EXPECT_TRUE(env.getKeyringStashFile().empty());
}

TEST_F(EnvironmentTest, BadFilesAndValuesGiveAStatusAndChangeNothing) {
    // Each case breaks one thing: port 0 or 65536, a port with a suffix or a sign, an empty value,
    // a comment after a value, a zero time-out, a size of 1023 or one past any integer, or an
    // unclosed stanza header.
    struct Case {
        const char* text;
        std::uint32_t status;
    } cases[] = {
        {"[manager]\nmaster-port = 0\n", oxstatus::kClientConfigValueInvalid},
        {"[manager]\nmaster-port = 65536\n", oxstatus::kClientConfigValueInvalid},
        {"[manager]\nmaster-port = 7135x\n", oxstatus::kClientConfigValueInvalid},
        {"[manager]\nmaster-port = -1\n", oxstatus::kClientConfigValueInvalid},
        {"[manager]\nmaster-host =\n", oxstatus::kClientConfigValueInvalid},
        {"[transport]\nread-timeout = 10   # seconds\n", oxstatus::kClientConfigValueInvalid},
        {"[transport]\nconnect-timeout = 0\n", oxstatus::kClientConfigValueInvalid},
        {"[transport]\nmax-message-size = 1023\n", oxstatus::kClientConfigValueInvalid},
        {"[transport]\nmax-message-size = 99999999999999999999999\n", oxstatus::kClientConfigValueInvalid},
        {"[ssl]\nssl-keyfile =\n", oxstatus::kClientConfigValueInvalid},
        {"[manager\n", oxstatus::kClientConfigNotStanza},
    };
    for (const Case& c : cases) {
        // A valid master-host follows each bad line; since the server name stays at its default
        // afterwards, a failed load applies none of the file, not even the lines after the bad
        // one.
        std::string path = write(std::string(c.text) + "[manager]\nmaster-host = changed\n");
        EXPECT_EQ(env.load(path.c_str()), c.status) << c.text;
        EXPECT_EQ(env.getServer(), "localhost") << c.text;
    }
    // A missing file, a directory and a null path all count as unreadable.
    EXPECT_EQ(env.load(dir.file("absent.conf").c_str()), oxstatus::kClientConfigUnreadable);
    EXPECT_EQ(env.load(dir.path().c_str()), oxstatus::kClientConfigUnreadable);
    EXPECT_EQ(env.load(nullptr), oxstatus::kClientConfigUnreadable);
}

}  // namespace

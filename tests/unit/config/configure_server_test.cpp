// Configuring and unconfiguring a server against a scripted management server: the refusals that
// leave every file as it was, a refused registration, and the undo after a later failure. The
// whole configuration against a live oxmgrd is in tests/integration/config_server_test.cpp.
#include <oxadmin/config.h>

#include "runtime/zutil/stanza_file_properties.h"
#include "support/stub_server.h"
#include "unit/ikm/test_pki.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Lists a directory's file names and sorts them, so comparisons don't depend on the order the
// iterator yields.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a temporary directory with a configuration file that already has a comment and an
// ssl entry, an empty 0700 key directory and a scripted server; rsp holds the latest response.
class ConfigureServer : public ::testing::Test {
protected:
    testpki::TempDir tmp;
    StubServer server;
    Response rsp;
    std::string cfg = tmp.file("app.conf");
    std::string keys = tmp.file("keys");

    void SetUp() override {
        // Set here and cleared in TearDown, so the protection key file never reaches other tests.
        ZStanzaFileProperties_6_0::setProtectionKeyFile(tmp.file("stanza.key").c_str());
        ::mkdir(keys.c_str(), 0700);
        std::ofstream(cfg) << "# the server's own file\n[ssl]\nssl-keyfile-label = keep\n";
    }
    void TearDown() override { ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr); }

    // Wraps oxadmin_cfg_configureserver3 with defaults of application "app", no port, no
    // listening, no groups and the fixture's key directory, so each case changes only the argument
    // it tests.
    oxadmin_boolean configure(const char* appl = "app", int port = 0, unsigned int listen = 0,
                              std::vector<const char*> groups = {}, const char* dir = nullptr) {
        return oxadmin_cfg_configureserver3(server.ctx, cfg.c_str(), dir ? dir : keys.c_str(), appl, "host.example",
                                            1, "Passw0rd-for-app", listen, port, 0, 0, 0, nullptr,
                                            static_cast<unsigned int>(groups.size()),
                                            groups.empty() ? nullptr : groups.data(), "an app", rsp.out());
    }
};

TEST_F(ConfigureServer, RefusalsLeaveTheFilesAsTheyWere) {
    // A database under another name already sits in the key directory; every case checks that it
    // is untouched and that nothing was added beside it.
    std::ofstream(keys + "/other.kdb") << "first";
    const std::string before = test_support::fileText(cfg);
    // Each case names what is refused, makes the call and gives the response code expected.
    struct Case {
        const char* what;
        std::function<oxadmin_boolean()> call;
        std::uint32_t code;
    } cases[] = {
        {"a second configuration over an existing key database", [&] { return configure("other"); }, 0x15E3A078u},
        {"listening without a port", [&] { return configure("app", 0, 1); }, 0x15E3A07Au},
        {"a reserved group, after a space", [&] { return configure("app", 0, 0, {" oxacld-servers"}); }, 0x1005B38Au},
        {"a reserved group in another case", [&] { return configure("app", 0, 0, {"Remote-ACL-Users"}); },
         0x1005B38Au},
        {"an empty group name", [&] { return configure("app", 0, 0, {"  "}); }, 0x1005B38Au},
        {"a key directory that is not there",
         [&] { return configure("app", 0, 0, {}, tmp.file("nowhere").c_str()); }, 0x15E3A074u},
        {"an application name that leaves the key directory", [&] { return configure("../app"); }, 0x1005B38Au},
        {"a port out of range", [&] { return configure("app", 70000); }, 0x1005B38Au},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), OXADMIN_FALSE);
        EXPECT_EQ(rsp.code(), c.code);
        EXPECT_EQ(test_support::fileText(cfg), before);
        EXPECT_EQ(filesIn(keys), std::vector<std::string>{"other.kdb"});
        EXPECT_EQ(test_support::fileText(keys + "/other.kdb"), "first");
    }
    // None of the refusals reached the server.
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(ConfigureServer, AdminServicesWithoutAPortAreRefusedBeforeAnyKeyFile) {
    // Once the file has an admin-services stanza, configuring with port 0 is refused.
    std::ofstream(cfg, std::ios::app) << "[aznapi-admin-services]\nsvc = x\n";
    const std::string before = test_support::fileText(cfg);
    EXPECT_EQ(configure("app", 0), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x15E3A086u);
    // The refusal comes before any key file is made, and the configuration file keeps its text.
    EXPECT_TRUE(filesIn(keys).empty());
    EXPECT_EQ(test_support::fileText(cfg), before);
}

TEST_F(ConfigureServer, AMissingConfigurationFileIsCreatedEvenWhenALaterCheckFails) {
    // With no file present, configure first creates one holding only a comment line, and the later
    // refusal over the missing key directory leaves it in place.
    fs::remove(cfg);
    EXPECT_EQ(configure("app", 0, 0, {}, tmp.file("nowhere").c_str()), OXADMIN_FALSE);
    EXPECT_EQ(test_support::fileText(cfg), "#\n");
}

TEST_F(ConfigureServer, ARefusedRegistrationLeavesNoKeyFilesAndReturnsTheServersMessage) {
    // The server refuses the registration, and the code from its reply becomes the response's
    // code.
    server.replyFailure(0x15E40080u);
    EXPECT_EQ(configure("app", 8000, 1, {"webservers"}), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x15E40080u);
    EXPECT_TRUE(filesIn(keys).empty());
    ASSERT_EQ(server.count(), 1u);
    const std::string sent = server.lastPayload();
    // The payload carries the arguments as key=value pairs; the certificate request is checked
    // below only by its first two characters.
    for (const char* part : {"server_name=\"app\"", "host_name=\"host.example\"", "local=true", "version=1536",
                             "port=8000", "listen=true", "group_list=\"webservers\"", "description=\"an app\""})
        EXPECT_NE(sent.find(part), std::string::npos) << part << " in " << sent;
    EXPECT_NE(sent.find("cert_request_in=\"MI"), std::string::npos) << sent;
}

TEST_F(ConfigureServer, AFailureAfterTheKeyDatabaseWasMadeIsUndone) {
    RVObject reply;
    reply.addStringValue("CA_cert", "bm90IGEgY2VydGlmaWNhdGU=");  // Base64, but no certificate
    reply.addStringValue("signed_certreq", "AAAA");
    // The server accepts the registration, but its reply holds no usable certificate, so the
    // failure comes after the key database was made.
    server.replyOk(reply);
    const std::string before = test_support::fileText(cfg);
    EXPECT_EQ(configure(), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x15E3A075u);
    ASSERT_EQ(server.count(), 2u);
    // The first command sent is the registration, code 13800.
    EXPECT_EQ(server.sent[0].getCode(), 13800u);
    EXPECT_EQ(server.lastCode(), 13801u);  // the registration is taken back
    // The key files made on the way are removed, and the configuration file is back to its earlier
    // text.
    EXPECT_TRUE(filesIn(keys).empty());
    EXPECT_EQ(test_support::fileText(cfg), before);
}

TEST_F(ConfigureServer, UnconfigureWithoutAReadableFileStillForgetsTheServer) {
    // Unconfigure still sends its command when the file cannot be read, and succeeds.
    EXPECT_EQ(oxadmin_cfg_unconfigureserver(server.ctx, tmp.file("none.conf").c_str(), "app", "host", rsp.out()),
              OXADMIN_TRUE);
    EXPECT_EQ(server.lastCode(), 13801u);
    // A refusal from the server is passed on as the response code.
    server.replyFailure(0x15E4005Au);
    EXPECT_EQ(oxadmin_cfg_unconfigureserver(server.ctx, cfg.c_str(), "app", "host", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x15E4005Au);
    // A null context is refused.
    EXPECT_EQ(oxadmin_cfg_unconfigureserver(nullptr, cfg.c_str(), "app", "host", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), 0x1005B38Au);
}

}  // namespace

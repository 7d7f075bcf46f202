// Settings of a configured server against a live oxmgrd: its certificate renewed in place (the
// server still logs in, with the new one), its password changed at the server and in its file,
// the local configuration commands refused by the remote protocol, and cfgRemoveValue editing
// oxmgrd's own configuration file.
#include "adminapi/frame/context.h"
#include "api_support.h"
#include "live_server.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/keydb.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <oxadmin/config.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace oxmgrd_it;

namespace {

namespace fs = std::filesystem;

// Status codes that the settings tests expect back; each is compared as an exact value.
constexpr unsigned kNotSupported = 0x14C521ADu;
constexpr unsigned kLoginFailed = 0x1354A426u;
constexpr unsigned kKeyFilesMissing = 0x15E3A08Cu;
constexpr unsigned kKeyFixed = 0x15E400A0u;
constexpr unsigned kUserUnknown = 0x14C012F7u;

std::string cfgValue(const std::string& file, const char* stanza, const char* key) {
    ZStanzaFileProperties_6_0 cfg;
    cfg.load(file.c_str());
    return cfg.getValue(stanza, key).str();
}

// Opens the key database with its stash file. It returns an empty vector when the database does
// not load or has no personal certificate, so callers can assert that a certificate is present.
// Comparing the DER bytes shows whether the certificate was replaced.
std::vector<std::uint8_t> serverCert(const std::string& kdb) {
    oxikm::KeyDatabase db;
    if (db.load(kdb, oxikm::stashFileFor(kdb)) != 0 || !db.personalCert()) return {};
    return oxikm::certToDer(db.personalCert());
}

// Same shared-server layout as in the server configuration tests, but no group is created because
// configure() here passes no groups.
class ConfigSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        ZStanzaFileProperties_6_0::setProtectionKeyFile((server_->dataDir() + "/stanza.key").c_str());
        unsigned status = 0;
        admin_ = openContext(server_->liveClientConf(), server_->adminUser(), server_->adminPassword(), nullptr, status);
        ASSERT_EQ(status, 0u);
    }
    static void TearDownTestSuite() {
        closeContext(admin_);
        ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
        delete server_;
    }

    void SetUp() override {
        dir_ = server_->dataDir() + "/settings" + std::to_string(++n_);
        fs::create_directories(dir_ + "/keys");
        cfg_ = dir_ + "/app.conf";
    }

    unsigned configure(const char* appl) {
        oxadmin_response rsp = nullptr;
        return codeOf(oxadmin_cfg_configureserver3(admin_, cfg_.c_str(), (dir_ + "/keys").c_str(), appl, "localhost",
                                                   2, nullptr, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, &rsp),
                      rsp);
    }
    unsigned unconfigure(const char* appl) {
        oxadmin_response rsp = nullptr;
        return codeOf(oxadmin_cfg_unconfigureserver(admin_, cfg_.c_str(), appl, "localhost", &rsp), rsp);
    }
    // Logs in with the user name and password taken from the configuration file, passing NULL as
    // the domain.
    unsigned serverLogin() {
        unsigned status = 0;
        oxadmin_context ctx =
            openContext(cfg_, cfgValue(cfg_, "aznapi-configuration", "rv-user-name"),
                        cfgValue(cfg_, "aznapi-configuration", "rv-user-pwd"), nullptr, status);
        closeContext(ctx);
        return status;
    }

    static LiveServer* server_;
    static oxadmin_context admin_;
    static int n_;
    std::string dir_, cfg_;
};

LiveServer* ConfigSettings::server_ = nullptr;
oxadmin_context ConfigSettings::admin_ = nullptr;
int ConfigSettings::n_ = 0;

TEST_F(ConfigSettings, ARenewedCertificateReplacesTheOldOneAndStillLogsIn) {
    ASSERT_EQ(configure("renewed"), 0u);
    const std::string kdb = dir_ + "/keys/renewed.kdb";
    const std::vector<std::uint8_t> before = serverCert(kdb);
    ASSERT_FALSE(before.empty());
    const std::string fileBefore = server_->readFile(cfg_);

    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_cfg_renewservercert(admin_, cfg_.c_str(), "renewed", "localhost", &rsp), rsp), 0u);
    const std::vector<std::uint8_t> after = serverCert(kdb);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_EQ(server_->readFile(cfg_), fileBefore);  // the configuration file is not changed
    EXPECT_EQ(serverLogin(), 0u);

    // Without its stash the database cannot be opened: nothing is asked of the server.
    fs::rename(oxikm::stashFileFor(kdb), dir_ + "/stash.aside");
    EXPECT_EQ(codeOf(oxadmin_cfg_renewservercert2(admin_, cfg_.c_str(), &rsp), rsp), kKeyFilesMissing);
    fs::rename(dir_ + "/stash.aside", oxikm::stashFileFor(kdb));
    EXPECT_EQ(serverCert(kdb), after);
    EXPECT_EQ(unconfigure("renewed"), 0u);
}

TEST_F(ConfigSettings, TheServerPasswordChangesAtTheServerAndInTheFile) {
    ASSERT_EQ(configure("repass"), 0u);
    const std::string old = cfgValue(cfg_, "aznapi-configuration", "rv-user-pwd");
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_cfg_setsvrpwd(admin_, cfg_.c_str(), "N3w-Server-Passw0rd", &rsp), rsp), 0u);
    EXPECT_EQ(cfgValue(cfg_, "aznapi-configuration", "rv-user-pwd"), "N3w-Server-Passw0rd");
    EXPECT_EQ(server_->readFile(cfg_).find("N3w-Server-Passw0rd"), std::string::npos);
    EXPECT_EQ(serverLogin(), 0u);
    unsigned status = 0;
    // The old password no longer works at the server.
    closeContext(openContext(cfg_, "repass-localhost", old, nullptr, status));
    EXPECT_EQ(status, kLoginFailed);

    EXPECT_EQ(unconfigure("repass"), 0u);

    // A change the server refuses (no such account) leaves the file as it was; a file without an
    // account sends nothing.
    std::ofstream(cfg_) << "[aznapi-configuration]\nrv-user-name = gone-localhost\nrv-user-pwd = old\n";
    const std::string text = server_->readFile(cfg_);
    EXPECT_EQ(codeOf(oxadmin_cfg_setsvrpwd(admin_, cfg_.c_str(), "An0ther-Passw0rd", &rsp), rsp), kUserUnknown);
    // The refused change leaves the file byte for byte as it was.
    EXPECT_EQ(server_->readFile(cfg_), text);
    std::ofstream(cfg_) << "[aznapi-configuration]\nrv-user-pwd = old\n";
    // With no rv-user-name in the file, the call fails with a status different from kUserUnknown.
    EXPECT_EQ(codeOf(oxadmin_cfg_setsvrpwd(admin_, cfg_.c_str(), "An0ther-Passw0rd", &rsp), rsp), 0x15E3A09Eu);
}

TEST_F(ConfigSettings, TheRemoteProtocolRefusesTheLocalCommands) {
    std::ofstream(cfg_) << "[ssl]\nssl-listening-port = 7236\n";
    const std::string text = server_->readFile(cfg_);
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_cfg_setport2(admin_, cfg_.c_str(), 7400, &rsp), rsp), kNotSupported);
    EXPECT_EQ(codeOf(oxadmin_cfg_addreplica2(admin_, cfg_.c_str(), "acl1", 0, 0, &rsp), rsp), kNotSupported);
    const char* values[] = {"v"};
    EXPECT_EQ(codeOf(oxadmin_cfg_setvalue(admin_, cfg_.c_str(), "s", "k", 1, values, 0, 0, &rsp), rsp),
              kNotSupported);
    EXPECT_EQ(server_->readFile(cfg_), text);
}

TEST_F(ConfigSettings, RemoveValueSentToTheServerEditsItsOwnFile) {
    // The command names the file only as "oxmgrd.conf"; the edit is checked in the server's data
    // directory.
    const std::string conf = server_->dataDir() + "/oxmgrd.conf";
    ASSERT_NE(server_->readFile(conf).find("credential-lifetime"), std::string::npos);
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_cfg_removevalue(admin_, "oxmgrd.conf", "oxmgrd", "credential-lifetime", 0, nullptr, &rsp),
                     rsp),
              0u);
    const std::string text = server_->readFile(conf);
    EXPECT_EQ(text.find("credential-lifetime"), std::string::npos);
    // Only the named key is removed; the domain key in the same file stays.
    EXPECT_NE(text.find("domain"), std::string::npos);
    // Its domain stays, and so does any other stanza's key.
    EXPECT_EQ(codeOf(oxadmin_cfg_removevalue(admin_, "oxmgrd.conf", "oxmgrd", "domain", 0, nullptr, &rsp), rsp),
              kKeyFixed);
    // A NULL key, which would address the whole stanza, is refused like the domain key, and the
    // file stays unchanged.
    EXPECT_EQ(codeOf(oxadmin_cfg_removevalue(admin_, "oxmgrd.conf", "oxmgrd", nullptr, 0, nullptr, &rsp), rsp),
              kKeyFixed);
    EXPECT_EQ(server_->readFile(conf), text);
    // Administrators only.
    ASSERT_EQ(server_->addUser("plainuser", "Plain-Passw0rd"), 0);
    unsigned status = 0;
    oxadmin_context plain = openContext(server_->liveClientConf(), "plainuser", "Plain-Passw0rd", nullptr, status);
    ASSERT_EQ(status, 0u);
    EXPECT_NE(codeOf(oxadmin_cfg_removevalue(plain, "oxmgrd.conf", "oxmgrd", "read-timeout", 0, nullptr, &rsp), rsp),
              0u);
    closeContext(plain);
    EXPECT_EQ(server_->readFile(conf), text);
    // The server still starts with the file.
    EXPECT_EQ(server_->stop(), 0);
    EXPECT_TRUE(server_->restart()) << server_->error();
}

}  // namespace

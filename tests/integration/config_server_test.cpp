// Configuring an application server into the domain against a live oxmgrd: the server is
// registered with its account, gets a key database and a configuration file, and then logs in on
// its own with only those two; unconfiguring takes all of it back. A failure after the key
// database was made leaves neither a registration nor key files.
#include "adminapi/frame/context.h"
#include "adminapi/frame/text_list.h"
#include "adminapi/protocol/command_protocol.h"
#include "api_support.h"
#include "live_server.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/cert_request.h"
#include "runtime/names/cmd_response.h"
#include "runtime/names/rvobject.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <oxadmin/config.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace oxmgrd_it;

namespace {

namespace fs = std::filesystem;

// Status codes that the tests compare with the result of codeOf or with a response's first status;
// each is checked as an exact value.
constexpr unsigned kUserUnknown = 0x14C012F7u;
constexpr unsigned kKeyOperationFailed = 0x15E3A075u;
constexpr unsigned kServerConfigured = 0x15E40080u;
constexpr unsigned kServerUnknown = 0x15E4005Au;

std::string cfgValue(const std::string& file, const char* stanza, const char* key) {
    sslCfgFile cfg(file.c_str(), CFG_READ_ONLY);
    ZUTF8String_6_0 out;
    cfg.getArbitraryValue(stanza, key, out);
    return out.getChars();
}

// The names are sorted so that comparisons with expected vectors do not depend on directory order;
// std::filesystem::directory_iterator throws if the directory is missing, which is why SetUp
// creates keys/ up front.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// All tests share one live server and one administrator context; each test gets a fresh directory
// and configuration file path from SetUp.
class ConfigServer : public ::testing::Test {
protected:
    // The order matters: the server must be running before its stanza.key path is set and before
    // the administrator logs in. The "webservers" group is made once here because every
    // configure() call puts its server into it.
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        // The server's password is kept protected in its file: the key for that, in this process.
        ZStanzaFileProperties_6_0::setProtectionKeyFile((server_->dataDir() + "/stanza.key").c_str());
        unsigned status = 0;
        admin_ = openContext(server_->liveClientConf(), server_->adminUser(), server_->adminPassword(), nullptr, status);
        ASSERT_EQ(status, 0u);
        oxadmin_response rsp = nullptr;
        ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, "webservers", "cn=webservers,o=Default", "webservers", nullptr, &rsp), rsp),
                  0u);
    }
    static void TearDownTestSuite() {
        closeContext(admin_);
        // Undoes the process-wide key file setting from SetUpTestSuite before the server that owns
        // that file is deleted.
        ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
        delete server_;
    }

    // n_ is static and only grows, so each call, including the extra SetUp() call in the same-name
    // test, yields a new app<n> directory. The keys/ subdirectory must exist because configure()
    // passes it as the place for the key database.
    void SetUp() override {
        dir_ = server_->dataDir() + "/app" + std::to_string(++n_);
        fs::create_directories(dir_ + "/keys");
        cfg_ = dir_ + "/app.conf";
    }

    // Queries the server's protocol directly rather than through the C API; the sink fills names
    // with ZUTF8String_6_0 pointers, which is why each entry is cast. EXPECT is used instead of
    // ASSERT because ASSERT cannot be used in a function that returns a value.
    static std::vector<std::string> servers() {
        ZArrayList_6_0 names;
        ZArrayListSink sink(names);
        OXCmdResponse rsp;
        admin_->protocol->serverList(sink, rsp);
        EXPECT_TRUE(rsp.isOk());
        std::vector<std::string> out;
        for (std::size_t i = 0; i < names.size(); ++i)
            out.push_back(static_cast<ZUTF8String_6_0*>(names.get(i))->getChars());
        return out;
    }
    static bool registered(const std::string& name) {
        const std::vector<std::string> all = servers();
        return std::find(all.begin(), all.end(), name) != all.end();
    }

    unsigned configure(const char* appl, const char* applCert = nullptr) {
        const char* groups[] = {"webservers"};
        oxadmin_response rsp = nullptr;
        return codeOf(oxadmin_cfg_configureserver3(admin_, cfg_.c_str(), (dir_ + "/keys").c_str(), appl, "localhost",
                                                   2, nullptr, 1, 7236, 0, 0, 0, applCert, 1, groups,
                                                   "the web tier", &rsp),
                      rsp);
    }

    // The configured server logs in with nothing but its configuration file and key database.
    unsigned serverLogin(oxadmin_context* out = nullptr) {
        unsigned status = 0;
        const std::string user = cfgValue(cfg_, "aznapi-configuration", "rv-user-name");
        const std::string password = cfgValue(cfg_, "aznapi-configuration", "rv-user-pwd");
        const std::string domain = cfgValue(cfg_, "ssl", "ssl-local-domain");
        // An empty ssl-local-domain is passed as NULL, not as "".
        oxadmin_context ctx = openContext(cfg_, user, password, domain.empty() ? nullptr : domain.c_str(), status);
        // With out given, the caller owns the context and must close it; otherwise it is closed
        // here and only the status is kept.
        if (out)
            *out = ctx;
        else
            closeContext(ctx);
        return status;
    }

    static LiveServer* server_;
    static oxadmin_context admin_;
    static int n_;
    std::string dir_, cfg_;
};

LiveServer* ConfigServer::server_ = nullptr;
oxadmin_context ConfigServer::admin_ = nullptr;
int ConfigServer::n_ = 0;

TEST_F(ConfigServer, AConfiguredServerLogsInOnItsOwnUntilItIsUnconfigured) {
    ASSERT_EQ(configure("web"), 0u);
    EXPECT_TRUE(registered("web-localhost"));
    // Exactly the key database and its stash are made, named after appl.
    EXPECT_EQ(filesIn(dir_ + "/keys"), (std::vector<std::string>{"web.kdb", "web.sth"}));
    for (const char* f : {"web.kdb", "web.sth"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir_ + "/keys/" + f).c_str(), &st), 0);
        // Only the permission bits are compared: both files must be readable and writable by the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    EXPECT_EQ(cfgValue(cfg_, "ssl", "ssl-keyfile"), dir_ + "/keys/web.kdb");
    EXPECT_EQ(cfgValue(cfg_, "ssl", "ssl-listening-port"), "7236");
    EXPECT_EQ(cfgValue(cfg_, "aznapi-configuration", "listen-flags"), "enable");
    EXPECT_EQ(cfgValue(cfg_, "aznapi-configuration", "mode"), "remote");
    EXPECT_EQ(cfgValue(cfg_, "ssl", "ssl-pwd-life"), "730");
    EXPECT_EQ(cfgValue(cfg_, "ssl", "ssl-v3-timeout"), "7200");
    // The made-up password is in the file only in its protected form.
    const std::string text = server_->readFile(cfg_);
    const std::string password = cfgValue(cfg_, "aznapi-configuration", "rv-user-pwd");
    ASSERT_EQ(password.size(), 32u);
    EXPECT_EQ(text.find(password), std::string::npos);

    oxadmin_context self = nullptr;
    ASSERT_EQ(serverLogin(&self), 0u);
    // The server's account is in the groups it was given.
    unsigned count = 0;
    char** groups = nullptr;
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_user_getmemberships(admin_, "web-localhost", &count, &groups, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, groups), std::vector<std::string>{"webservers"});
    closeContext(self);

    // A renewal is signed for the registered server only.
    oxikm::KeyPtr key = oxikm::generateKey();
    const std::string request = oxikm::toB64(oxikm::makeCertRequest(key.get(), {{"CN", "anything"}}));
    RVObject out;
    OXCmdResponse renewed;
    admin_->protocol->cfgRenewCertificate("web", "localhost", request.c_str(), out, renewed);
    ASSERT_TRUE(renewed.isOk());
    std::vector<std::uint8_t> der;
    ASSERT_TRUE(oxikm::fromB64(out.getStringValue("signed_certreq").str(), der));
    EXPECT_EQ(oxikm::subjectDn(oxikm::certFromDer(der).get()), "CN=web-localhost");
    OXCmdResponse refused;
    admin_->protocol->cfgRenewCertificate("nobody", "localhost", request.c_str(), out, refused);
    // The same request for a name that was never configured is refused with kServerUnknown.
    EXPECT_EQ(refused.firstStatus(), kServerUnknown);

    rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_cfg_unconfigureserver(admin_, cfg_.c_str(), "web", "localhost", &rsp), rsp), 0u);
    EXPECT_FALSE(registered("web-localhost"));
    // Unconfiguring deletes both key files and removes rv-user-name, but leaves the other settings
    // in the file.
    EXPECT_TRUE(filesIn(dir_ + "/keys").empty());
    EXPECT_EQ(cfgValue(cfg_, "aznapi-configuration", "rv-user-name"), "");
    EXPECT_EQ(cfgValue(cfg_, "ssl", "ssl-listening-port"), "7236");  // the file itself stays
    // A second unconfigure of the same server is not treated as success; it reports
    // kServerUnknown.
    EXPECT_EQ(codeOf(oxadmin_cfg_unconfigureserver(admin_, cfg_.c_str(), "web", "localhost", &rsp), rsp),
              kServerUnknown);
}

TEST_F(ConfigServer, ASecondServerOfTheSameNameIsRefusedAndLeavesNoKeyFiles) {
    ASSERT_EQ(configure("twin"), 0u);
    const std::string first = dir_;
    // Calling SetUp() again moves dir_ and cfg_ to a new directory, as if a second machine were
    // configuring.
    SetUp();  // another machine's directory and file
    EXPECT_EQ(configure("twin"), kServerConfigured);
    // The refused configure leaves no key files in the second directory.
    EXPECT_TRUE(filesIn(dir_ + "/keys").empty());
    // Points cfg_ back at the first server's file, so serverLogin uses its credentials.
    cfg_ = first + "/app.conf";
    EXPECT_EQ(serverLogin(), 0u);  // the first one is untouched
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_cfg_unconfigureserver(admin_, cfg_.c_str(), "twin", "localhost", &rsp), rsp), 0u);
    oxadmin_user user = nullptr;
    // Unconfiguring also removed the server's user account, so the lookup gives kUserUnknown.
    EXPECT_EQ(codeOf(oxadmin_user_get(admin_, "twin-localhost", &user, &rsp), rsp), kUserUnknown);  // its account too
    oxadmin_free(user);
}

TEST_F(ConfigServer, AFailureAfterTheKeyDatabaseWasMadeUndoesTheRegistration) {
    const std::string badCert = dir_ + "/appl.arm";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // configure reads it.
    std::ofstream(badCert) << "this is no certificate\n";
    // The bad certificate makes the key step fail; the checks that follow show the registration,
    // the key files and rv-user-name were all rolled back.
    EXPECT_EQ(configure("broken", badCert.c_str()), kKeyOperationFailed);
    EXPECT_FALSE(registered("broken-localhost"));
    EXPECT_TRUE(filesIn(dir_ + "/keys").empty());
    EXPECT_EQ(cfgValue(cfg_, "aznapi-configuration", "rv-user-name"), "");
    // Nothing is left in the way of configuring it properly.
    EXPECT_EQ(configure("broken"), 0u);
    EXPECT_EQ(serverLogin(), 0u);
}

}  // namespace

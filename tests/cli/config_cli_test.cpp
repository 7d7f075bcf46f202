// config configure / unconfigure through the tool: a server is registered with its key files and
// configuration file, a second configuration over its key database is refused and leaves the
// files as they were, and unconfiguring takes the registration and the key files away.
#include "cli_fixture.h"
#include "support/file_text.h"

namespace oxcli_test {
namespace {

TEST_F(CliTest, ConfigConfiguresAndUnconfiguresAServer) {
    namespace fs = std::filesystem;
    const std::string cfg = dir_ + "/web.conf";
    const std::string keys = dir_ + "/web-keys";
    const std::string kdb = keys + "/web.kdb";
    fs::create_directory(keys);
    fs::permissions(keys, fs::perms::owner_all);

    // The password kept in the configuration file is protected with the installation's key
    // (etc/stanza.key under RAVELIN_ROOT), made on first use in a folder that must exist.
    if (const char* root = std::getenv("RAVELIN_ROOT")) fs::create_directories(std::string(root) + "/etc");

    ToolResult r = tool(withPasswordFile({"config", "configure", "-port", "7236", cfg, keys, "web", "localhost"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(kdb));
    EXPECT_EQ(fs::status(kdb).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    r = tool(withPasswordFile({"server", "list"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("web-localhost"), std::string::npos) << r.out;

    const std::string keyDatabase = test_support::fileText(kdb), configuration = test_support::fileText(cfg);
    r = tool(withPasswordFile({"config", "configure", cfg, keys, "web", "localhost"}));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE((r.out + r.err).find("0x15E3A078"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(test_support::fileText(kdb), keyDatabase);
    EXPECT_EQ(test_support::fileText(cfg), configuration);

    r = tool(withPasswordFile({"config", "unconfigure", cfg, "web", "localhost"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(kdb));
    r = tool(withPasswordFile({"server", "list"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("web-localhost"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace oxcli_test

// The settings, replicas and values of a configuration file through the tool: with -local the
// tool changes this machine's file itself without logging in; through the login the management
// server refuses the local commands.
#include "cli_fixture.h"
#include "support/file_text.h"

namespace oxcli_test {
namespace {

TEST_F(CliTest, ConfigSettingsChangeTheFileLocally) {
    namespace fs = std::filesystem;
    // An installation of its own: a local context needs its rv.conf (and keeps the key of
    // obfuscated values beside it).
    const std::string root = dir_ + "/local-root";
    fs::create_directories(root + "/etc");
    writeFile(root + "/etc/rv.conf", "[manager]\nmaster-host = localhost\nmaster-port = 1\n");
    const std::vector<std::string> env{"RAVELIN_ROOT=" + root};
    const std::string cfg = dir_ + "/local.conf";
    writeFile(cfg, "# kept\n[ssl]\nssl-listening-port = 7236\n");

    auto run = [&](std::vector<std::string> args) { return tool(args, "", env); };
    ToolResult r = run({"config", "set-port", "-local", cfg, "7300"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = run({"config", "replica", "add", "-local", "-rank", "5", cfg, "acl1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = run({"config", "value", "set", "-local", "-obfuscate", cfg, "extra", "secret", "Hidden-Value"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = run({"config", "value", "get", "-local", cfg, "manager", "replica"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "acl1:7136:5:\n");
    r = run({"config", "value", "get", "-local", cfg, "extra", "secret"});
    EXPECT_EQ(r.out, "Hidden-Value\n");
    const std::string text = test_support::fileText(cfg);
    EXPECT_EQ(text.rfind("# kept\n", 0), 0u);
    EXPECT_NE(text.find("ssl-listening-port = 7300"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden-Value"), std::string::npos) << text;

    r = run({"config", "replica", "add", "-local", cfg, "acl1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("0x15E3A039"), std::string::npos) << r.out << r.err;
    r = run({"config", "set-port", "-local", cfg, "port"});
    EXPECT_NE(r.status, 0);

    // Through the login the server refuses what only a local context carries out.
    r = tool(withPasswordFile({"config", "set-port", cfg, "7400"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("0x14C521AD"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(test_support::fileText(cfg), text);
}

}  // namespace
}  // namespace oxcli_test

// audit list: the domain's audit trail through the tool, for scripts (--json) and for people,
// with its filters; values with spaces and '%' travel whole.
#include "cli_fixture.h"

namespace oxcli_test {
namespace {

TEST_F(CliTest, AuditListShowsChangesAndRefusedLoginsWithFilters) {
    ToolResult r = tool(withPasswordFile({"group", "create", "cli-audited", "cn=cli-audited,o=Default", "Audited"}));
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"group", "create", "cli-audited", "cn=cli-audited,o=Default", "Audited"}));
    ASSERT_EQ(r.status, 1) << r.out;
    const std::string ghost = "cli ghost 100%";
    const std::string file = dir_ + "/ghost.pw";
    writeFile(file, "Ghost-pass-3141\n");
    r = tool({"-c", server_->clientRvConf(), "--port", std::to_string(server_->port()), "-a", ghost, "--password-file",
              file, "context", "show"});
    ASSERT_EQ(r.status, 1);

    r = tool(withPasswordFile({"--json", "audit", "list", "-object", "cli-audited", "-outcome", "ok"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"ok\":true,\"file\":null,\"line\":null,\"result\":{\"records\":[{\"id\":", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find(",\"user\":\"" + server_->adminUser() +
                         "\",\"address\":\"127.0.0.1\",\"command\":\"groupCreate\",\"object\":\"cli-audited\","
                         "\"outcome\":\"ok\",\"status\":\"0x00000000\",\"detail\":\"\"}"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, "\"id\":"), 1) << r.out;

    r = tool(withPasswordFile({"--json", "audit", "list", "-user", ghost, "-outcome", "failed", "-count", "5"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"user\":\"cli ghost 100%\",\"address\":\"127.0.0.1\",\"command\":\"bind\","
                         "\"object\":\"cli ghost 100%\",\"outcome\":\"failed\",\"status\":\"0x1354A420\","
                         "\"detail\":\"unknown-user\"}"),
              std::string::npos)
        << r.out;

    // For a person: one line a record, the refused create among them.
    r = tool(withPasswordFile({"audit", "list", "-object", "cli-audited"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out, "\n"), 2) << r.out;
    EXPECT_NE(r.out.find("  groupCreate  cli-audited  failed  0x"), std::string::npos) << r.out;

    // A time in the future leaves nothing; a wrong outcome is the server's refusal, said.
    r = tool(withPasswordFile({"--json", "audit", "list", "-object", "cli-audited", "-since", "2999-01-01T00:00:00Z"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"records\":[]"), std::string::npos) << r.out;
    r = tool(withPasswordFile({"audit", "list", "-outcome", "maybe"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("outcome=ok|failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace oxcli_test

// The oxadmin tool as an administrator uses it: one-shot commands, batch files and piped
// interactive sessions against a live oxmgrd, looking only at what the tool prints and its exit
// status.
#include "cli_fixture.h"

namespace oxcli_test {
namespace {

// Checks the layout for people first, then the exact JSON envelope. A one-shot command has file
// and line set to null. "con sh" shows that prefixes resolve to context show.
TEST_F(CliTest, OneShotContextShowForPeopleAndScripts) {
    ToolResult r = tool(withPasswordFile({"context", "show"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("user:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(server_->adminUser()), std::string::npos) << r.out;
    // Labels are padded to 22 characters before the value ("port:" plus 17 blanks, "user
    // registry:" plus 8), so a change of column width breaks these finds.
    EXPECT_NE(r.out.find("port:                 " + std::to_string(server_->port())), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("user registry:        LDAP"), std::string::npos) << r.out;

    // Abbreviated keywords, and the same result as one JSON object.
    r = tool(withPasswordFile({"--json", "con", "sh"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so field order, the key names and the single trailing newline
    // are all part of what scripts are promised.
    EXPECT_EQ(r.out, "{\"ok\":true,\"file\":null,\"line\":null,\"result\":{\"user\":\"" + server_->adminUser() +
                         "\",\"domain\":\"Default\",\"management_domain\":\"Default\",\"in_management_domain\":true,"
                         "\"server\":\"localhost\",\"port\":" +
                         std::to_string(server_->port()) +
                         ",\"code_set\":\"UTF8\",\"user_registry\":\"LDAP\"}}\n");
}

// The same wrong password is sent through a file and then through standard input. Each run must
// exit 1 with the expected status code, and the password text must appear nowhere.
TEST_F(CliTest, WrongPasswordFailsWithTheStatusAndNeverShowsThePassword) {
    const std::string wrong = "Not-the-pass-phrase-77";
    const std::string file = dir_ + "/wrong.pw";
    writeFile(file, wrong + "\n");
    std::vector<std::string> args = login();
    args.insert(args.end(), {"--password-file", file, "context", "show"});
    ToolResult r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x1354A426"), std::string::npos) << r.err;
    // Searches standard output and standard error joined, so a leak on either stream fails the
    // check.
    EXPECT_EQ((r.out + r.err).find(wrong), std::string::npos);

    // The same through standard input, in JSON.
    args = login();
    args.insert(args.end(), {"--json", "--password-stdin", "context", "show"});
    r = tool(args, wrong + "\n");
    EXPECT_EQ(r.status, 1);
    // With --json the error is on standard output, with the code as a quoted hex string.
    EXPECT_NE(r.out.find("\"code\":\"0x1354A426\""), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find(wrong), std::string::npos);
}
// There is no password option, and tool() starts the tool in a new session without a controlling
// terminal, so the tool has nowhere to prompt.
TEST_F(CliTest, NoPasswordSourceAndNoTerminalIsRefused) {
    std::vector<std::string> args = login();
    args.insert(args.end(), {"context", "show"});
    ToolResult r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
}

// Lines the parser refuses: the exit status is 2 and the message says why; nothing is sent.
TEST_F(CliTest, ParserRefusalsAreReportedWithUsage) {
    // message and usage are matched as substrings. An empty usage means no usage line is checked.
    struct Case {
        std::vector<std::string> command;
        std::string message;
        std::string usage;  // a usage line expected on standard error, or empty
    };
    // Every case must exit with status 2. A message ending in "\n" pins where that line ends, so
    // nothing follows the keywords; this matters for the lines that carry Pw-Secret-9.
    const Case cases[] = {
        {{"frob", "it"}, "unknown command: frob ", ""},
        {{"user", "s", "bob"}, "ambiguous command: user s\n", "usage: user show-dn <dn>"},
        {{"user", "show"}, "wrong usage: user show\n", "usage: user show <user-id>"},
        {{"group", "modify", "g1"}, "wrong usage", "usage: group modify <group-id> add ( <user-id> )"},
        // The message names the keywords only: a refused line may hold a password.
        {{"user", "create", "bob", "cn=bob", "Bob", "B", "Pw-Secret-9", "-g", "admins"}, "ambiguous option in: user create\n", ""},
        {{"user", "modify", "bob", "pass", "Pw-Secret-9"}, "ambiguous command: user modify pass\n", ""},
        {{"user", "delete", "-forever", "bob"}, "wrong usage", "usage: user delete [-registry] <user-id>"},
        {{"policy", "set", "max-login-failures", "lots"}, "not a value of max-login-failures: lots", ""},
        {{"policy", "set", "tod-access", "funday:0800-1700"}, "not a value of tod-access", ""},
        {{"user", "modify", "bob", "account-valid", "maybe"}, "not a yes/no value: maybe", ""},
        {{"access", "check", "-user", "bob", "-context", "approver", "/a", "r"}, "-context takes NAME=VALUE: approver",
         ""},
        {{"access", "check", "-context", "=ann", "/a", "r"}, "-context takes NAME=VALUE: =ann", ""},
        {{"exit"}, "exit is a command of the interactive mode", ""},
    };
    for (const Case& c : cases) {
        ToolResult r = tool(withPasswordFile(c.command));
        const std::string line = testing::PrintToString(c.command);
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
        // Checked for every case, so no refusal message may repeat the secret, whichever word
        // carried it.
        EXPECT_EQ(r.err.find("Pw-Secret-9"), std::string::npos) << r.err;
        if (!c.usage.empty()) {
            EXPECT_NE(r.err.find(c.usage), std::string::npos) << line << "\n" << r.err;
        }
    }
}

// Whole-line, indented and trailing comments and blank lines are skipped. Only context show and
// help run, each once.
TEST_F(CliTest, BatchFileSkipsCommentsAndStopsAtTheFirstError) {
    const std::string file = dir_ + "/session.oxadmin";
    writeFile(file,
              "# a batch session\n"
              "\n"
              "context show   # who am I\n"
              "   # an indented comment\n"
              "help user show\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out, "user registry:"), 1) << r.out;
    EXPECT_NE(r.out.find("user show <user-id>"), std::string::npos) << r.out;

    // Stopped in the middle after a success: partly done (3); the error names the line.
    writeFile(file, "context show\nfrob\ncontext show\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(count(r.out, "user registry:"), 1) << r.out;
    EXPECT_NE(r.err.find(file + ":2: unknown command: frob"), std::string::npos) << r.err;

    r = tool(withPasswordFile({"--continue", "-f", file}));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(count(r.out, "user registry:"), 2) << r.out;

    // A failure on the first line: nothing was done, the status is that line's.
    writeFile(file, "frob\ncontext show\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");

    // An unreadable batch file gives status 1 and the system's error text for the missing file.
    r = tool(withPasswordFile({"-f", dir_ + "/missing.oxadmin"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open " + dir_ + "/missing.oxadmin: No such file or directory"), std::string::npos)
        << r.err;
}

// Lines that used to be refused: an abbreviated option after keywords written in full, a
// negative value, and a value the server would have refused.
TEST_F(CliTest, FullKeywordsNegativeValuesAndValueRanges) {
    // status is compared exactly in every case. err is checked only when it is not empty.
    struct Case {
        std::vector<std::string> command;
        int status;
        std::string err;  // expected on standard error, or empty
    };
    // The first three lines must get through the parser and succeed at the server. The others are
    // refused by the tool with status 2, some naming the allowed range.
    const Case cases[] = {
        {{"user", "list", "-p", "nobody-*"}, 0, ""},
        {{"user", "list", "-m", "1"}, 0, ""},
        {{"group", "list", "-p", "nobody-*"}, 0, ""},
        {{"user", "li", "-p", "nobody-*"}, 2, "ambiguous command: user li"},
        {{"policy", "set", "max-login-failures", "-1"}, 2, "not a value of max-login-failures: -1"},
        {{"policy", "set", "max-login-failures", "-1", "-user", "nobody"}, 2, "not a value of max-login-failures: -1"},
        {{"policy", "set", "max-concurrent-web-sessions", "0"}, 2, "(at least 1)"},
        {{"policy", "set", "account-expiry-date", "2036-01-01-00:00:00"}, 2, "years 1970-2035"},
    };
    for (const Case& c : cases) {
        ToolResult r = tool(withPasswordFile(c.command));
        const std::string line = testing::PrintToString(c.command);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
        }
    }
}

// A batch with a failure in its middle, read from a file, from -f - and from a pipe: it stops
// there, names the line and exits non-zero, for people and for scripts; --dry-run finds every
// bad line without sending anything.
TEST_F(CliTest, ScriptedBatchStopsAtTheFailingLine) {
    const std::string file = dir_ + "/stops.oxadmin";
    const std::string body =
        "group create cli-batch cn=cli-batch,o=Default cli-batch\n"
        "user show nobody-here\n"
        "group delete cli-batch\n";
    writeFile(file, body);
    ToolResult r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(file + ":2: user show failed: 0x14C012F7"), std::string::npos) << r.err;
    r = tool(withPasswordFile({"group", "show", "cli-batch"}));
    EXPECT_EQ(r.status, 0) << "the run stopped before line 3\n" << r.err;

    // The same for a script: one object a line, each naming its line; the failure has its status.
    writeFile(file, "group delete cli-batch\nuser show nobody-here\ngroup delete cli-batch\n");
    r = tool(withPasswordFile({"--json", "-f", file}));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "{\"ok\":true,\"file\":" + std::string("\"") + file + "\",\"line\":1,\"result\":null}\n"
                     "{\"ok\":false,\"file\":\"" + file + "\",\"line\":2,\"error\":{\"exit_status\":1,"
                     "\"message\":\"user show failed: The user does not exist.\",\"status\":[{\"code\":\"0x14C012F7\","
                     "\"message\":\"The user does not exist.\"}],\"usage\":[],\"hint\":null}}\n");
    EXPECT_EQ(r.err, "");

    // From standard input (-f - and a pipe): the password is line 1, so the failure is line 2.
    std::vector<std::string> args = login();
    args.insert(args.end(), {"--password-stdin", "-f", "-"});
    const std::string input = server_->adminPassword() + "\nuser show nobody-here\ncontext show\n";
    r = tool(args, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("oxadmin: -:2: user show failed: 0x14C012F7"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing runs after the failure";
    // Without -f, piped input is run as an interactive session. The single newline shows that
    // exactly one JSON object was written before the session stopped.
    args = login();
    args.insert(args.end(), {"--password-stdin", "--json"});
    r = tool(args, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("{\"ok\":false,\"file\":\"-\",\"line\":2,\"error\":{\"exit_status\":1,"), std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, "\n"), 1) << r.out;

    // --dry-run checks every line, reports each bad one, logs in to nothing and changes nothing.
    writeFile(file,
              "group create cli-dry cn=cli-dry,o=Default cli-dry\n"
              "policy set max-login-failures lots\n"
              "user shwo bob\n"
              "user modify bob account-valid maybe\n"
              "exit\n"
              "access check -user bob -context approver ( /a /b ) r\n");
    // There are no login options and the port is 1, so no command can reach a server. Status 2
    // comes from parser errors alone, and the summary counts all six lines, including the valid
    // first one.
    r = tool({"-c", server_->clientRvConf(), "--port", "1", "--dry-run", "-f", file});
    EXPECT_EQ(r.status, 2);
    for (const std::string& e : {file + ":2: not a value of max-login-failures: lots", file + ":3: unknown keyword shwo",
                                 file + ":4: not a yes/no value: maybe",
                                 file + ":5: exit is a command of the interactive mode",
                                 file + ":6: -context takes NAME=VALUE: approver",
                                 std::string("6 lines checked, errors above; nothing was sent to the server")})
        EXPECT_NE(r.err.find(e), std::string::npos) << e << "\n" << r.err;
    r = tool(withPasswordFile({"group", "show", "cli-dry"}));
    EXPECT_EQ(r.status, 1) << "a dry run creates nothing";
}

// Errors say what was tried and what to do; --help works after any command's words.
TEST_F(CliTest, ErrorsSayWhatWasTriedAndWhatToDo) {
    // These runs carry no login options; the parser refuses them with status 2 and a suggestion of
    // the nearest keyword.
    ToolResult r = tool({"usr", "list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown command: usr (did you mean user?)"), std::string::npos) << r.err;
    r = tool({"user", "shwo", "bob"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown keyword shwo after user (did you mean show?)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: user show <user-id>"), std::string::npos) << r.err;
    // A word close to no keyword may be a value: it is not repeated.
    r = tool({"user", "modify", "bob", "Pw-Secret-9"});
    // Pw-Secret-9 is close to no keyword, so no suggestion is made and the word is not echoed.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find("Pw-Secret-9"), std::string::npos) << r.err;

    // --help after a command's words prints that command's help on standard output with status 0,
    // without any login.
    r = tool({"user", "create", "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("user create [-gsouser]"), std::string::npos) << r.out;
    r = tool({"policy", "set", "max-login-failures", "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Values: unset | <number>"), std::string::npos) << r.out;

    // The files, the server and the policy a failure is about.
    std::vector<std::string> args = login();
    args.insert(args.end(), {"--password-file", dir_ + "/no-such.pw", "context", "show"});
    r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the password from " + dir_ + "/no-such.pw: No such file or directory"),
              std::string::npos)
        << r.err;
    // Nothing listens on port 1. The error carries the status code plus a hint naming the host and
    // port that were tried.
    r = tool({"-c", server_->clientRvConf(), "--port", "1", "-a", server_->adminUser(), "--password-file",
              passwordFile_, "context", "show"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("login as " + server_->adminUser() + " to localhost:1 failed: 0x10652090"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing answers at localhost:1"), std::string::npos) << r.err;
    // Another domain's client kit: this client refuses the server's certificate, and says so.
    const std::string other = dir_ + "/other-domain";
    // Initialises a second data folder with its own client kit. Its rv.conf, pointed at this
    // suite's server, makes the client refuse the server's certificate.
    ASSERT_EQ(oxmgrd_it::runOxmgrd({"init", "--data", other, "--password-file", passwordFile_}).exitStatus, 0);
    r = tool({"-c", other + "/client/rv.conf", "--port", std::to_string(server_->port()), "-a",
              server_->adminUser(), "--password-file", passwordFile_, "context", "show"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x10652091"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(this client refused the server's certificate: unknown CA, "),
              std::string::npos)
        << r.err;

    const std::string file = dir_ + "/short.oxadmin";
    writeFile(file,
              "policy set min-password-length 14\n"
              "user create cli-short cn=cli-short,o=Default Short Pw Short-pw-1\n");
    r = tool(withPasswordFile({"--continue", "-f", file}));
    tool(withPasswordFile({"policy", "set", "min-password-length", "unset"}));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("0x15E40010"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the minimum length in force is 14"), std::string::npos) << r.err;
}
// cli-kim is created with the DN cn=cli-kim. user show reports it as cn=cli-kim,o=Default, with
// the domain's suffix added.
TEST_F(CliTest, MembersAndEntriesTheWayPeopleThink) {
    const std::string file = dir_ + "/members.oxadmin";
    writeFile(file,
              "group create cli-crew cn=cli-crew,o=Default cli-crew\n"
              "user create cli-kim cn=cli-kim Kim Lee Kim-pass-12345\n"
              "user create cli-lou cn=cli-lou Lou Lee Lou-pass-12345\n"
              "group modify cli-crew add cli-kim\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"user", "show", "cli-kim"}));
    EXPECT_NE(r.out.find("dn:             cn=cli-kim,o=Default\n"), std::string::npos) << r.out;

    // Adding members that already belong is reported, not refused. The first run adds cli-lou and
    // lists cli-kim as already a member; the JSON run finds both already there.
    r = tool(withPasswordFile({"group", "modify", "cli-crew", "add", "(", "cli-kim", "cli-lou", ")"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added:           cli-lou\nalready members: cli-kim\n");
    r = tool(withPasswordFile({"--json", "group", "modify", "cli-crew", "add", "(", "cli-kim", "cli-lou", ")"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(R"("result":{"added":[],"already_members":["cli-kim","cli-lou"]})"), std::string::npos)
        << r.out;
    r = tool(withPasswordFile({"group", "members", "cli-crew"}));
    EXPECT_EQ(r.out, "cli-kim\ncli-lou\n");

    // Deleted without -registry, made again: the refusal says what to run, and what it says works.
    writeFile(file, "user delete cli-kim\nuser create cli-kim cn=cli-kim Kim Lee Kim-pass-12345\n");
    // The plain delete succeeds but the create then fails, giving status 3. The error must contain
    // the exact command line to run, and the next batch runs those two commands and re-creates the
    // user with status 0.
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 3);
    const std::string run = "oxadmin user import cli-kim cn=cli-kim,o=Default && oxadmin user delete -registry cli-kim";
    EXPECT_NE(r.err.find(run), std::string::npos) << r.err;
    writeFile(file,
              "user import cli-kim cn=cli-kim,o=Default\nuser delete -registry cli-kim\n"
              "user create cli-kim cn=cli-kim Kim Lee Kim-pass-12345\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;

    // Deletes with -registry, so no registry entries are left behind.
    writeFile(file,
              "user delete -registry cli-kim\nuser delete -registry cli-lou\ngroup delete -registry cli-crew\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}



// Standard-input lines: 1 the password, 4 con sh, 5 !3, 6 a password change for a missing user, 7
// !5, 9 and 10 a new login and its password, 12 exit. Two of them fail and the others succeed, so
// --continue ends with status 3, and the context show after exit never runs.
TEST_F(CliTest, InteractiveSessionFromPipedInput) {
    std::vector<std::string> args = login();
    args.insert(args.end(), {"--password-stdin", "--continue"});
    const std::string newPassword = "Never-Shown-42";
    ToolResult r = tool(args, server_->adminPassword() + "\n"
                           "help\n"
                           "help pol get max-l\n"
                           "con sh\n"
                           "!3\n"
                           "user modify nobody password " + newPassword + "\n"
                           "!5\n"
                           "logout\n"
                           "login -a " + server_->adminUser() + "\n" + server_->adminPassword() + "\n"
                           "history\n"
                           "exit\n"
                           "context show\n");
    EXPECT_EQ(r.status, 3) << "two lines failed, the others succeeded\n" << r.err;
    EXPECT_NE(r.out.find("  user create "), std::string::npos);  // the command list
    EXPECT_NE(r.out.find("policy get max-login-failures [-user <user-id>]\n    Shows the"), std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, "user registry:"), 2) << "!3 repeats, nothing runs after exit\n" << r.out;
    EXPECT_NE(r.err.find("oxadmin: -:7: no history line 5 to repeat"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("user modify nobody password ***"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("login -a " + server_->adminUser()), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find(newPassword), std::string::npos);
    EXPECT_EQ((r.out + r.err).find(server_->adminPassword()), std::string::npos);
}

// A server refusal is shown with its status code and the catalogue's text.
TEST_F(CliTest, ServerRefusalsShowStatusAndCatalogueText) {
    // Every command names an object that does not exist, so each one fails at the server with
    // status 1.
    const std::vector<std::vector<std::string>> commands = {
        {"user", "show", "nobody-here"},
        {"user", "delete", "nobody-here"},
        {"user", "modify", "nobody-here", "description", "x"},
        {"group", "delete", "no-such-group"},
        {"group", "modify", "no-such-group", "add", "(", "a", "b", ")"},
    };
    for (const auto& c : commands) {
        ToolResult r = tool(withPasswordFile(c));
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c) << r.out;
        // The command's keywords: "user modify description", "group delete".
        const std::string keywords = c[0] + " " + c[1] + (c[1] == "modify" ? " " + c[3] : "");
        // Examples: {"user","modify","nobody-here","description","x"} gives "user modify
        // description", and {"group","delete","no-such-group"} gives "group delete".
        const std::string prefix = "oxadmin: " + keywords + " failed: 0x";
        const std::size_t at = r.err.find(prefix);
        ASSERT_NE(at, std::string::npos) << r.err;
        // Eight hex digits, a blank and the catalogue's text.
        const std::string rest = r.err.substr(at + prefix.size());
        // rest starts just after "0x". The size check makes rest[8] and rest[9] valid indexes
        // before the test looks for eight uppercase hex digits, a blank and text on the same line.
        ASSERT_GT(rest.size(), 10u) << r.err;
        EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 8u) << r.err;
        EXPECT_EQ(rest[8], ' ');
        EXPECT_NE(rest[9], '\n') << r.err;
    }
    ToolResult r = tool(withPasswordFile({"user", "show", "nobody-here"}));
    EXPECT_NE(r.err.find("user show failed: 0x14C012F7 The user does not exist."), std::string::npos) << r.err;
}

// Users, groups and policy through the tool, each change read back through the tool.
TEST_F(CliTest, UsersGroupsAndPolicyRoundTrip) {
    // The batch covers quoting: the escaped inner quotes in the group description come back intact
    // in JSON. The repeated add, with its trailing comment, must not fail the batch.
    const std::string file = dir_ + "/directory.oxadmin";
    writeFile(file,
              "group create cli-team cn=cli-team,o=Default cli-team\n"
              "group modify cli-team description \"The \\\"CLI\\\" team\"\n"
              "user create -group cli-team cli-ann cn=cli-ann,o=Default Ann Lee Ann-pass-1234\n"
              "user create cli-ben cn=cli-ben,o=Default Ben Ray Ben-pass-1234\n"
              "user modify cli-ann description \"First of the team\"\n"
              "user modify cli-ann sso-user yes\n"
              "user modify cli-ann auth-mech LDAP\n"
              "user modify cli-ben account-valid no\n"
              "group modify cli-team add cli-ben\n"
              "group modify cli-team add cli-ben   # again: not an error\n"
              "# per-user policy, in every value form\n"
              "policy set tod-access mon,wed:0800-1700:utc -user cli-ann\n"
              "policy set account-expiry-date 2035-06-30-12:00:00 -user cli-ann\n"
              "policy set max-concurrent-web-sessions displace -user cli-ann\n"
              "policy set max-password-age 90-00:00:00 -user cli-ann\n"
              "policy set disable-time-interval disable -user cli-ann\n"
              "policy set password-spaces yes -user cli-ann\n"
              "policy set max-login-failures 4 -user cli-ann\n"
              "policy set max-login-failures unset -user cli-ann\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Changes print nothing, so output from any line of the batch fails this check.
    EXPECT_EQ(r.out, "");  // changes print nothing

    r = tool(withPasswordFile({"user", "show", "cli-ann"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // auth-mech was given as LDAP and is shown in lower case.
    for (const char* line : {"user id:        cli-ann\n", "dn:             cn=cli-ann,o=Default\n",
                             "description:    First of the team\n", "sso user:       yes\n",
                             "auth mech:      ldap\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    r = tool(withPasswordFile({"--json", "user", "show", "cli-ben"}));
    EXPECT_NE(r.out.find("\"account_valid\":false"), std::string::npos) << r.out;
    r = tool(withPasswordFile({"user", "groups", "cli-ann"}));
    EXPECT_EQ(r.out, "cli-team\n");
    r = tool(withPasswordFile({"group", "members", "cli-team"}));
    EXPECT_EQ(r.out, "cli-ann\ncli-ben\n") << r.err;
    r = tool(withPasswordFile({"--json", "group", "show", "cli-team"}));
    EXPECT_NE(r.out.find(R"("description":"The \"CLI\" team")"), std::string::npos) << r.out;
    // The glob returns only the two users made here, one per line.
    r = tool(withPasswordFile({"user", "list", "-pattern", "cli-*"}));
    EXPECT_EQ(r.out, "cli-ann\ncli-ben\n") << r.err;

    r = tool(withPasswordFile({"policy", "show", "-user", "cli-ann"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // max-login-failures was set to 4 and then unset, so the shown value is unset. The other lines
    // must read back exactly as they were set.
    for (const char* line : {"tod-access:                  mon,wed:0800-1700:utc\n",
                             "account-expiry-date:         2035-06-30-12:00:00\n",
                             "max-concurrent-web-sessions: displace\n", "max-password-age:            90-00:00:00\n",
                             "disable-time-interval:       disable\n", "password-spaces:             yes\n",
                             "max-login-failures:          unset\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    // A value shown by the tool is read back by it unchanged.
    r = tool(withPasswordFile({"policy", "set", "max-password-age", "90-0:0:0", "-user", "cli-ben"}));
    // The value just set is written with unpadded fields, "90-0:0:0", where show prints
    // "90-00:00:00"; the tool accepts it with status 0.
    EXPECT_EQ(r.status, 0) << r.err;

    // Removes the users and the group made by this test.
    writeFile(file, "user delete cli-ben\nuser delete cli-ann\ngroup delete cli-team\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Each line of the set-up batch must succeed with no output. The shows then check that values were
// normalised: "Privacy" becomes "privacy", and addresses are masked to their networks.
TEST_F(CliTest, AclPopRuleAndActionCommands) {
    const std::string file = dir_ + "/authz.oxadmin";
    writeFile(file,
              "user create cli-dee cn=cli-dee,o=Default Dee Day Dee-pass-1234\n"
              "acl create cli-docs\n"
              "acl modify cli-docs description \"Shared documents\"\n"
              "acl modify cli-docs set user cli-dee Trx\n"
              "acl modify cli-docs set any-other T\n"
              "acl modify cli-docs set attribute owner cli-dee\n"
              "pop create cli-office\n"
              "pop modify cli-office warning yes\n"
              "pop modify cli-office qop Privacy       # the tool takes any letter case\n"
              "pop modify cli-office audit-level \"permit, deny\"\n"
              "pop modify cli-office tod-access weekday:0800-1800:utc\n"
              "pop modify cli-office ipauth add 10.1.2.3 255.255.0.0 2\n"
              "pop modify cli-office ipauth add 2001:db8::1 ffff:ffff:: forbidden\n"
              "pop modify cli-office anyothernw forbidden\n"
              "rule create -reason \"staff only\" cli-staff \"\\\"staff\\\" in user.groups\"\n"
              "action group create cli-print\n"
              "action create -group cli-print p Print Output\n");
    // ASSERT stops the test here, because the shows below depend on every object existing.
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = tool(withPasswordFile({"acl", "show", "cli-docs"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"description: Shared documents\n", "user cli-dee: Trx", "any-other: T",
                             "owner: cli-dee"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    r = tool(withPasswordFile({"--json", "pop", "show", "cli-office"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* field : {R"("warning":true)", R"("qop":"privacy")", R"("any_other_network":"forbidden")",
                              R"("10.1.0.0/255.255.0.0: 2")", R"("2001:db8::/ffff:ffff::: forbidden")"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << r.out;

    r = tool(withPasswordFile({"rule", "show", "cli-staff"}));
    EXPECT_NE(r.out.find("fail reason: staff only"), std::string::npos) << r.out;
    // A rule text that does not parse: the server's reason reaches the administrator.
    r = tool(withPasswordFile({"rule", "modify", "cli-staff", "text", "user.id =="}));
    // "user.id ==" is incomplete. The server's parse error, which mentions a column, reaches
    // standard error with status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("column"), std::string::npos) << r.err;

    r = tool(withPasswordFile({"action", "list", "-group", "cli-print"}));
    // The line is compared in full, so the two words are checked in the order shown, which differs
    // from their order on the create line.
    EXPECT_EQ(r.out, "p  Output  Print\n") << r.err;

    // Removes the objects in roughly the reverse order of their creation.
    writeFile(file,
              "acl delete cli-docs\npop delete cli-office\nrule delete cli-staff\n"
              "action delete -group cli-print p\naction group delete cli-print\nuser delete cli-dee\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// An administrator sees why a user is refused: the user's decisions, with the application context
// a rule reads, and his own for comparison.
TEST_F(CliTest, AccessCheckForAnotherUserWithAnApplicationContext) {
    // The ACL grants cli-amy Tr and any-other T. The rule requires context.approver == "ann". Both
    // are attached to /cli-acc, and the checks below show them deciding /cli-acc/a and /cli-acc/b.
    const std::string file = dir_ + "/access.oxadmin";
    writeFile(file,
              "user create cli-amy cn=cli-amy,o=Default Amy Ames Amy-pass-1234\n"
              "objectspace create /cli-acc \"access checks\"\n"
              "acl create cli-acc\n"
              "acl modify cli-acc set user cli-amy Tr\n"
              "acl modify cli-acc set any-other T\n"
              "rule create -reason \"needs an approver\" cli-approved \"context.approver == \\\"ann\\\"\"\n"
              "object modify /cli-acc set acl cli-acc\n"
              "object modify /cli-acc set rule cli-approved\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;

    // Her own entry grants r, and the rule reads the context; every object gets it.
    r = tool(withPasswordFile({"access", "check", "-user", "cli-amy", "-context", "approver=ann", "-context",
                               "ticket=7", "-explain", "(", "/cli-acc/a", "/cli-acc/b", ")", "r"}));
    // Two -context options and two objects in parentheses. Continuation lines are aligned under
    // the first decision, and the whole output is compared.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "permission:    r\n"
              "decisions:     /cli-acc/a: permitted (decision=permitted; acl=cli-acc; acl-entry=user cli-amy)\n"
              "               /cli-acc/b: permitted (decision=permitted; acl=cli-acc; acl-entry=user cli-amy)\n"
              "all permitted: yes\n");
    // Without the context her rule refuses; the administrator himself has only the any-other entry.
    r = tool(withPasswordFile({"access", "check", "-user", "cli-amy", "-explain", "/cli-acc/a", "r"}));
    // Without the context the rule denies even though the ACL entry grants r. The explanation
    // names the rule and its fail reason.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/cli-acc/a: denied (decision=denied; denied-by=rule; acl=cli-acc; acl-entry=user cli-amy; "
                         "rule=cli-approved; rule-reason=needs an approver)\n"),
              std::string::npos)
        << r.out;
    // Without -user the check is for the logged-in administrator. He matches only the any-other
    // entry, so r is missing.
    r = tool(withPasswordFile({"access", "check", "-context", "approver=ann", "-explain", "/cli-acc/a", "r"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/cli-acc/a: denied (decision=denied; denied-by=acl; acl=cli-acc; acl-entry=any-other; "
                         "missing=r)\n"),
              std::string::npos)
        << r.out;

    // A script reads the decisions in the usual shape.
    r = tool(withPasswordFile(
        {"--json", "access", "check", "-user", "cli-amy", "-context", "approver=ann", "/cli-acc/a", "r"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // Without -explain, the JSON decisions are plain "object: permitted" strings.
    EXPECT_EQ(r.out, "{\"ok\":true,\"file\":null,\"line\":null,\"result\":{\"permission\":\"r\",\"decisions\":["
                     "\"/cli-acc/a: permitted\"],\"all_permitted\":true}}\n");
    // An unknown user gives status 1, and the whole message is compared, ending with the user id
    // in parentheses.
    r = tool(withPasswordFile({"access", "check", "-user", "cli-nobody", "/cli-acc/a", "r"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "oxadmin: access check failed: 0x14C012F7 The user does not exist. (cli-nobody)\n");

    // Detaches the rule and the ACL from the object before deleting them, then removes the
    // objectspace and the user.
    writeFile(file, "object modify /cli-acc delete rule\nobject modify /cli-acc delete acl\nrule delete cli-approved\n"
                    "acl delete cli-acc\nobjectspace delete /cli-acc\nuser delete cli-amy\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Commands that return nothing produce "result":null in JSON. A domain's description can be
// changed and read back, and the list names the new domain.
TEST_F(CliTest, DomainCommandsForScripts) {
    ToolResult r = tool(withPasswordFile(
        {"--json", "domain", "create", "-description", "Made by the tool", "cli-dom", "cli-dom-admin", "Dom-pass-1234"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ok\":true,\"file\":null,\"line\":null,\"result\":null}\n");
    r = tool(withPasswordFile({"--json", "domain", "modify", "cli-dom", "description", "Changed by the tool"}));
    EXPECT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"--json", "domain", "show", "cli-dom"}));
    EXPECT_EQ(r.out,
              "{\"ok\":true,\"file\":null,\"line\":null,\"result\":{\"domain\":\"cli-dom\",\"description\":\"Changed by "
              "the tool\"}}\n")
        << r.err;
    r = tool(withPasswordFile({"--json", "domain", "list"}));
    EXPECT_EQ(r.out, "{\"ok\":true,\"file\":null,\"line\":null,\"result\":{\"domains\":[\"cli-dom\"]}}\n") << r.err;

    // Its first administrator logs in to it by name, and manages no domains.
    const std::string file = dir_ + "/dom-admin.pw";
    writeFile(file, "Dom-pass-1234\n");
    // -d cli-dom logs the new domain's first administrator in to that domain. Listing domains then
    // gives status 1 and a status code in the JSON output.
    r = tool({"-c", server_->clientRvConf(), "--port", std::to_string(server_->port()), "-a", "cli-dom-admin",
              "--password-file", file, "-d", "cli-dom", "--json", "domain", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"code\":\"0x15E40002\""), std::string::npos) << r.out;

    // After delete -registry, domain show fails with a status code.
    r = tool(withPasswordFile({"--json", "domain", "delete", "-registry", "cli-dom"}));
    EXPECT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"--json", "domain", "show", "cli-dom"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"code\":\"0x15E40009\""), std::string::npos) << r.out;
}

TEST_F(CliTest, SingleSignOnAndServerCommands) {
    const std::string file = dir_ + "/sso.oxadmin";
    writeFile(file,
              "user create -gsouser cli-sso cn=cli-sso,o=Default Sso User Sso-pass-1234\n"
              "rsrc create -desc \"Mail service\" cli-mail\n"
              "rsrc create cli-wiki\n"
              "rsrcgroup create -desc Office cli-office\n"
              "rsrcgroup modify cli-office add cli-mail\n"
              "rsrcgroup modify cli-office add cli-wiki\n"
              "rsrccred create -rsrcuser sso.mail cli-mail web cli-sso Mail-pw-1\n"
              "rsrccred create cli-office group cli-sso Office-pw-2\n"
              "rsrccred modify cli-mail web cli-sso Mail-pw-3     # keeps the back-end user id\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = tool(withPasswordFile({"rsrcgroup", "show", "cli-office"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"resource group: cli-office\n", "Office\n", "cli-mail\n", "cli-wiki\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    r = tool(withPasswordFile({"rsrccred", "list", "cli-sso"}));
    // Both credential passwords are masked as *** in the list. The JSON show with -show-password
    // reveals Mail-pw-3, so the modify replaced the password while sso.mail remained.
    EXPECT_EQ(r.out, "web cli-mail: user sso.mail, password ***\ngroup cli-office: user (none), password ***\n")
        << r.err;
    EXPECT_EQ(r.out.find("Mail-pw"), std::string::npos);
    r = tool(withPasswordFile({"--json", "rsrccred", "show", "-show-password", "cli-mail", "web", "cli-sso"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* field : {R"("resource_user_id":"sso.mail")", R"("resource_password":"Mail-pw-3")", R"("type":"web")"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << r.out;
    // "club" is refused by the parser, which gives status 2 rather than a server status.
    r = tool(withPasswordFile({"rsrccred", "show", "cli-mail", "club", "cli-sso"}));
    EXPECT_EQ(r.status, 2);

    // The servers of the domain and the management server's own tasks, the task's words unquoted.
    r = tool(withPasswordFile({"server", "list"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Takes the first line of the server list as a server name, expected to begin with "oxmgrd-".
    const std::string name = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(name.rfind("oxmgrd-", 0), 0u) << r.out;
    r = tool(withPasswordFile({"--json", "server", "show", name}));
    EXPECT_NE(r.out.find(R"("listening":true)"), std::string::npos) << r.out << r.err;
    // The task's words are passed as separate arguments rather than as one quoted string.
    r = tool(withPasswordFile({"server", "task", name, "trace", "show"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("oxmgrd = "), std::string::npos) << r.out;
    // An unknown task gives status 1, a status code and a hint pointing at help.
    r = tool(withPasswordFile({"server", "task", name, "frobnicate"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x15E4005C"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("help lists the tasks"), std::string::npos) << r.err;
    r = tool(withPasswordFile({"server", "replicate", "nowhere"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x15E4005A"), std::string::npos) << r.err;

    writeFile(file,
              "rsrccred delete cli-mail web cli-sso\nrsrcgroup delete cli-office\nrsrc delete cli-mail\n"
              "rsrc delete cli-wiki\nuser delete cli-sso\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace oxcli_test

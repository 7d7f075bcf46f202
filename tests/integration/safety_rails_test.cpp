// A domain keeps an administrator who can log in: the administrators group cannot be deleted, the
// last usable administrator cannot be deleted, disabled or removed from it, and is never locked
// out; the lockout state can be read and lifted online (tasks, the tool) and offline (oxmgrd).
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>


#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr unsigned kGroupFixed = 0x15E40062u;
constexpr unsigned kLastAdministrator = 0x15E40063u;
constexpr unsigned kLoginFailed = 0x1354A426u;
constexpr unsigned kAccountLocked = 0x15E40016u;
constexpr const char* kPassword = "Strong-pass-1";

// server_ is a member, so each test gets a fresh server, and users, groups and failure counts do
// not carry over.
class SafetyRails : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << server_.error();
        // The client configuration of the running server; it is read again after a restart.
        rvConf_ = server_.liveClientConf();
        admin_ = login(server_.adminUser(), server_.adminPassword());
        ASSERT_NE(admin_, nullptr);
    }
    void TearDown() override { closeContext(admin_); }

    // Yields a null context when the login fails; the status is dropped, and loginStatus is the
    // way to get it.
    oxadmin_context login(const std::string& user, const std::string& password, const char* domain = nullptr) {
        unsigned status = 0;
        return openContext(rvConf_, user, password, domain, status);
    }
    // Opens and at once closes a context, so only the status remains; each call counts as one
    // login attempt.
    unsigned loginStatus(const std::string& user, const std::string& password, const char* domain = nullptr) {
        unsigned status = 0;
        closeContext(openContext(rvConf_, user, password, domain, status));
        return status;
    }

    // The status and first message of a call; the response is released.
    static std::pair<unsigned, std::string> outcome(oxadmin_boolean ok, oxadmin_response& rsp) {
        char* text = oxadmin_response_getmessage(rsp, 0);
        // A null message becomes an empty string; the text is freed with oxadmin_free.
        std::string message = text ? text : "";
        oxadmin_free(text);
        return {codeOf(ok, rsp), message};
    }

    // A task of the answering server: its plug-in status (0: ok), result lines and numbers.
    TaskResult task(const std::string& text) {
        // Names the numeric fields to parse from the task's result.
        return serverTask(admin_, text, {"locked", "lockeduntil", "failedlogins"});
    }

    unsigned setMaxFailures(const char* user, unsigned count) {
        oxadmin_response rsp = nullptr;
        // Sets the user's failed-login limit through the admin context and returns the call's
        // status.
        return codeOf(oxadmin_user_setmaxlgnfails(admin_, user, count, 0, &rsp), rsp);
    }

    LiveServer server_;
    std::string rvConf_;
    oxadmin_context admin_ = nullptr;
};

TEST_F(SafetyRails, TheLastAdministratorCannotBeDeletedDisabledOrRemoved) {
    // At the start sec_master is the domain's only administrator.
    const char* self = "sec_master";
    const char* both[] = {"sec_master", "ann"};
    struct Case {
        const char* what;
        std::function<oxadmin_boolean(oxadmin_response*)> call;
        unsigned status;
    };
    // The second group case uses capitals, so the group name is matched ignoring case.
    const std::vector<Case> refused = {
        {"delete the group", [&](auto r) { return oxadmin_group_delete2(admin_, "administrators", 0, r); }, kGroupFixed},
        {"delete the group and its entry",
         [&](auto r) { return oxadmin_group_delete2(admin_, "ADMINISTRATORS", 1, r); }, kGroupFixed},
        {"delete", [&](auto r) { return oxadmin_user_delete2(admin_, self, 0, r); }, kLastAdministrator},
        {"delete with the entry", [&](auto r) { return oxadmin_user_delete2(admin_, self, 1, r); }, kLastAdministrator},
        {"disable", [&](auto r) { return oxadmin_user_setaccountvalid(admin_, self, 0, r); }, kLastAdministrator},
        {"expire the password",
         [&](auto r) { return oxadmin_user_setpasswordvalid(admin_, self, 0, r); }, kLastAdministrator},
        {"remove from the group",
         [&](auto r) { return oxadmin_group_removemember(admin_, "administrators", self, r); }, kLastAdministrator},
    };
    for (const Case& c : refused) {
        oxadmin_response rsp = nullptr;
        auto [status, message] = outcome(c.call(&rsp), rsp);
        EXPECT_EQ(status, c.status) << c.what;
        // Each kind of refusal has its own message: the last-administrator text or "cannot be
        // deleted".
        if (c.status == kLastAdministrator)
            EXPECT_NE(message.find("sec_master is the last administrator who can log in"), std::string::npos)
                << c.what << ": " << message;
        else
            EXPECT_NE(message.find("cannot be deleted"), std::string::npos) << c.what << ": " << message;
    }
    // None of the refused calls may have touched the administrator's own login.
    EXPECT_EQ(loginStatus(server_.adminUser(), server_.adminPassword()), 0u);

    // With a second administrator, either may go, but not both, and not the one left.
    ASSERT_EQ(server_.addUser("ann", kPassword, {"--admin"}), 0);
    oxadmin_response rsp = nullptr;
    // Removing both administrators in one call is refused even though either one alone would be
    // allowed, and the message names ann.
    auto [status, message] = outcome(oxadmin_group_removemembers(admin_, "administrators", 2, both, &rsp), rsp);
    EXPECT_EQ(status, kLastAdministrator);
    EXPECT_NE(message.find("are the last administrators who can log in"), std::string::npos) << message;
    EXPECT_NE(message.find("ann"), std::string::npos) << message;
    // With ann present, sec_master may be disabled. That leaves ann as the last usable
    // administrator, so deleting ann is refused until sec_master is enabled again.
    EXPECT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, self, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_delete2(admin_, "ann", 0, &rsp), rsp), kLastAdministrator);
    EXPECT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, self, 1, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_group_removemember(admin_, "administrators", "ann", &rsp), rsp), 0u);
    // Ordinary users are not held back.
    EXPECT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, "ann", 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_delete2(admin_, "ann", 1, &rsp), rsp), 0u);
}

TEST_F(SafetyRails, FailedLoginsNeverLockOutTheLastAdministrator) {
    ASSERT_EQ(server_.addUser("ann", kPassword, {"--admin"}), 0);
    // A limit of 2 for both administrators.
    ASSERT_EQ(setMaxFailures("ann", 2), 0u);
    ASSERT_EQ(setMaxFailures("sec_master", 2), 0u);

    // ann locks as usual while sec_master can still log in.
    EXPECT_EQ(loginStatus("ann", "wrong-1"), kLoginFailed);
    EXPECT_EQ(loginStatus("ann", "wrong-2"), kLoginFailed);
    // After two failures even the right password gets kAccountLocked.
    EXPECT_EQ(loginStatus("ann", kPassword), kAccountLocked);
    TaskResult ann = task("user lockout ann");
    EXPECT_EQ(ann.status, 0u);
    EXPECT_EQ(ann.number("locked"), 1u);
    EXPECT_EQ(ann.number("lockeduntil"), 0u);  // until someone lifts it
    EXPECT_EQ(ann.number("failedlogins"), 2u);

    // sec_master is now the last: every failure counts, none locks.
    for (const char* wrong : {"wrong-3", "wrong-4", "wrong-5"})
        EXPECT_EQ(loginStatus("sec_master", wrong), kLoginFailed) << wrong;
    TaskResult self = task("user lockout sec_master");
    EXPECT_EQ(self.number("locked"), 0u);
    EXPECT_EQ(self.number("failedlogins"), 3u);
    EXPECT_EQ(self.number("lockeduntil"), ~0ul) << "no end when not locked";
    EXPECT_EQ(loginStatus(server_.adminUser(), server_.adminPassword()), 0u);
    // The log gives the reason a failure did not lock the account.
    EXPECT_NE(server_.logWith("reason=wrong-password not-locked=last-administrator")
                  .find("reason=wrong-password not-locked=last-administrator"),
              std::string::npos);

    // One task unlocks ann; an unknown user is the task's refusal.
    TaskResult unlocked = task("user unlock ann");
    EXPECT_EQ(unlocked.status, 0u);
    ASSERT_EQ(unlocked.lines.size(), 1u);
    // The message counts the failures that were cleared, here ann's 2.
    EXPECT_EQ(unlocked.lines[0], "user ann unlocked; 2 failed logins cleared");
    EXPECT_EQ(loginStatus("ann", kPassword), 0u);
    // An unknown user makes the task itself fail with its own status.
    EXPECT_EQ(task("user unlock nobody").status, 0x14C012F7u);
}

TEST_F(SafetyRails, TheToolShowsAndLiftsALockout) {
    ASSERT_EQ(server_.addUser("bob", kPassword), 0);
    // A limit of 1: one wrong password locks bob.
    ASSERT_EQ(setMaxFailures("bob", 1), 0u);
    EXPECT_EQ(loginStatus("bob", "wrong-1"), kLoginFailed);
    // The admin password is written to a file beside the data directory for the tool's
    // --password-file.
    const std::string pwFile = server_.dataDir() + "/../tool.pw";
    std::ofstream(pwFile) << server_.adminPassword() << "\n";
    auto tool = [&](std::vector<std::string> command) {
        // Every run names the configuration, the administrator and the password file, then appends
        // the command.
        std::vector<std::string> args{"-c", rvConf_, "-a", server_.adminUser(), "--password-file", pwFile};
        args.insert(args.end(), command.begin(), command.end());
        return runProgram(OXADMIN_CLI_BINARY, args);
    };
    ToolRun shown = tool({"--json", "user", "show", "bob"});
    EXPECT_EQ(shown.exitStatus, 0) << shown.output;
    // A lock with no end shows as locked_until null in JSON and as "until unlocked" in text.
    for (const char* field : {"\"locked\":true", "\"locked_until\":null", "\"failed_logins\":1"})
        EXPECT_NE(shown.output.find(field), std::string::npos) << field << "\n" << shown.output;
    shown = tool({"user", "show", "bob"});
    EXPECT_NE(shown.output.find("until unlocked"), std::string::npos) << shown.output;

    ToolRun unlocked = tool({"user", "unlock", "bob"});
    EXPECT_EQ(unlocked.exitStatus, 0) << unlocked.output;
    EXPECT_NE(unlocked.output.find("user bob unlocked; 1 failed logins cleared"), std::string::npos)
        << unlocked.output;
    shown = tool({"--json", "user", "show", "bob"});
    // After the unlock, both the lock and the failure count are reset.
    for (const char* field : {"\"locked\":false", "\"failed_logins\":0"})
        EXPECT_NE(shown.output.find(field), std::string::npos) << field << "\n" << shown.output;
    EXPECT_EQ(loginStatus("bob", kPassword), 0u);
}

// The operator's way back in works on any store: one from before the group could not be deleted,
// and a secure domain's.
TEST_F(SafetyRails, TheOperatorRecoversOffline) {
    // A locked user, unlocked while the server runs.
    ASSERT_EQ(server_.addUser("carl", kPassword), 0);
    ASSERT_EQ(setMaxFailures("carl", 1), 0u);
    EXPECT_EQ(loginStatus("carl", "wrong-1"), kLoginFailed);
    // The offline tool is run against the data directory while the server is still running, and
    // the unlock takes effect for the next login.
    ToolRun r = runOxmgrd({"unlock", "--data", server_.dataDir(), "--user", "carl"});
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("user \"carl\" unlocked; 1 failed logins cleared"), std::string::npos) << r.output;
    EXPECT_EQ(loginStatus("carl", kPassword), 0u);
    // An unknown user makes the offline unlock exit with 1.
    EXPECT_EQ(runOxmgrd({"unlock", "--data", server_.dataDir(), "--user", "nobody"}).exitStatus, 1);

    // A secure domain's store, named by --domain (ignoring case).
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_domain_create(admin_, "Sales", "sally", kPassword, nullptr, &rsp), rsp), 0u);
    // The domain is named in lower case here but logged into as "Sales", so it is matched ignoring
    // case.
    r = runOxmgrd({"adduser", "--data", server_.dataDir(), "--domain", "sales", "--user", "rescue", "--password",
                   kPassword, "--admin"});
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    oxadmin_context sales = login("rescue", kPassword, "Sales");
    ASSERT_NE(sales, nullptr);
    // Disabling sally from the rescue context shows that rescue administers Sales.
    EXPECT_EQ(codeOf(oxadmin_user_setaccountvalid(sales, "sally", 0, &rsp), rsp), 0u) << "rescue administers Sales";
    closeContext(sales);
    // An unknown domain exits with 1 and the status in its output.
    r = runOxmgrd({"unlock", "--data", server_.dataDir(), "--domain", "Nowhere", "--user", "sally"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find("0x15E40009"), std::string::npos) << r.output;

    // A store whose administrators group is gone: adduser --admin makes it again.
    closeContext(admin_);
    admin_ = nullptr;
    ASSERT_EQ(server_.stop(), 0);
    // The delete is expected to print nothing.
    EXPECT_EQ(server_.storeSql("DELETE FROM groups WHERE group_id = 'administrators'"), "");
    r = runOxmgrd({"adduser", "--data", server_.dataDir(), "--user", "rescuer", "--password", kPassword, "--admin"});
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("made the missing group administrators"), std::string::npos) << r.output;
    // The restarted server may listen elsewhere, so the client configuration is read again before
    // logging in.
    ASSERT_TRUE(server_.restart()) << server_.error();
    rvConf_ = server_.liveClientConf();
    admin_ = login("rescuer", kPassword);
    ASSERT_NE(admin_, nullptr);
    // rescuer can disable carl, which shows the remade group grants administration.
    EXPECT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, "carl", 0, &rsp), rsp), 0u);
}

}  // namespace

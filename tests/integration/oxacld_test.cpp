// Authorization servers with real processes on loopback: oxmgrd, an oxacld and an application
// server configured into the domain with the tool, and decisions asked through the decision API.
// The decisions equal the management server's own for the same principals, an administrator's
// change reaches the application, and the application is never permitted by default: oxmgrd gone,
// oxacld keeps deciding from what it holds; the first replica gone, the next answers; all gone,
// every decision is denied as unavailable; a replica of another domain is refused.
#include "adminapi/frame/context.h"
#include "adminapi/protocol/command_protocol.h"
#include "api_support.h"
#include "live_server.h"
#include "runtime/names/cmd_response.h"
#include "support/file_text.h"

#include <oxadmin/azn.h>
#include <oxadmin/decision.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace oxmgrd_it;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPassword = "Strong-pass-1";
constexpr unsigned kUnavailable = 0x15E400B0u;

// An oxacld configured into a domain, serving on a port of its own.
class Acld {
public:
    Acld(const std::string& dir, const std::string& config) : dir_(dir), config_(config) {}
    bool start() {
        std::optional<std::string> address =
            process_.start(OXACLD_BINARY, {"serve", "--config", config_, "--port", port_ ? std::to_string(port_) : "0"},
                           outFile(), errFile(), "oxacld: listening on ");
        if (!address) return false;
        port_ = static_cast<std::uint16_t>(std::atoi(address->substr(address->rfind(':') + 1).c_str()));
        return port_ != 0;
    }
    const std::string& error() const { return process_.error(); }
    std::string errors() const { return test_support::fileText(errFile()); }
    std::uint16_t port() const { return port_; }
    ServiceProcess& process() { return process_; }

private:
    std::string name() const { return dir_ + "/acld-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)); }
    std::string outFile() const { return name() + ".out"; }
    std::string errFile() const { return name() + ".err"; }

    std::string dir_, config_;
    std::uint16_t port_ = 0;
    ServiceProcess process_;
};

struct Answer {
    unsigned code = 0;           // of the call
    std::string decisions;       // "P"/"D" per object
    std::vector<unsigned> statuses;
    long long generation = 0;
};

class Oxacld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        // Protected values (the servers' passwords) are kept with the installation's key file.
        // The tool's -local changes read the installation's rv.conf.
        if (const char* root = std::getenv("RAVELIN_ROOT")) {
            ::mkdir(root, 0700);
            ::mkdir((std::string(root) + "/etc").c_str(), 0700);
            std::ofstream(std::string(root) + "/etc/rv.conf") << test_support::fileText(server_->liveClientConf());
        }
        dir_ = server_->dataDir() + "/../acld";
        ::mkdir(dir_.c_str(), 0700);
        ::mkdir((dir_ + "/keys").c_str(), 0700);
        pwFile_ = dir_ + "/admin.pw";
        std::ofstream(pwFile_) << server_->adminPassword() << "\n";
        ::chmod(pwFile_.c_str(), 0600);
        ASSERT_EQ(tool({"-f", writeBatch(dir_ + "/setup.txt", kSetup)}).exitStatus, 0) << lastOutput_;
        // The authorization server listens (its certificate names localhost); the application does not.
        ASSERT_EQ(tool({"config", "configure", "-port", "7136", "-description", "authorization", acldConf(),
                        dir_ + "/keys", "oxacld", "localhost"})
                      .exitStatus,
                  0)
            << lastOutput_;
        ASSERT_EQ(tool({"config", "configure", appConf(), dir_ + "/keys", "app", "localhost"}).exitStatus, 0)
            << lastOutput_;
        first_ = new Acld(dir_, acldConf());
        ASSERT_TRUE(first_->start()) << first_->error();
        ASSERT_EQ(tool({"config", "replica", "add", "-local", "-port", std::to_string(first_->port()), "-rank", "1",
                        appConf(), "localhost"})
                      .exitStatus,
                  0)
            << lastOutput_;
        oxadmin_response rsp = nullptr;
        ASSERT_EQ(codeOf(oxadmin_decider_open(appConf().c_str(), 0, &decider_, &rsp), rsp), 0u);
        // Until its first snapshot arrives the server has nothing to decide from.
        ASSERT_TRUE(eventually([] { return ask("alice", {"/App/docs"}, "r").code == 0; }));
    }
    static void TearDownTestSuite() {
        if (decider_) {
            oxadmin_response rsp = nullptr;
            oxadmin_decider_close(decider_, &rsp);
            oxadmin_free(rsp);
            oxadmin_free(decider_);
        }
        delete first_;
        delete server_;
    }

    static std::string acldConf() { return dir_ + "/oxacld.conf"; }
    static std::string appConf() { return dir_ + "/app.conf"; }

    static std::string writeBatch(const std::string& path, const char* text) {
        std::ofstream(path) << text;
        return path;
    }
    static ToolRun tool(std::vector<std::string> command) {
        std::vector<std::string> args{"-c", server_->liveClientConf(), "-a", server_->adminUser(), "--password-file",
                                      pwFile_};
        args.insert(args.end(), command.begin(), command.end());
        ToolRun run = runProgram(OXADMIN_CLI_BINARY, args);
        lastOutput_ = run.output;
        return run;
    }

    // What the decider answers for user (empty: unauthenticated) on objects.
    static Answer ask(const std::string& user, const std::vector<std::string>& objects, const char* permission,
                      oxadmin_decider decider = nullptr) {
        std::vector<const char*> names, permissions;
        for (const std::string& o : objects) {
            names.push_back(o.c_str());
            permissions.push_back(permission);
        }
        oxadmin_decisions out = nullptr;
        oxadmin_response rsp = nullptr;
        Answer a;
        a.code = codeOf(oxadmin_decider_checkmany(decider ? decider : decider_, user.empty() ? nullptr : user.c_str(),
                                                  static_cast<unsigned>(names.size()), names.data(),
                                                  permissions.data(), nullptr, 0, &out, &rsp),
                        rsp);
        for (unsigned i = 0; i < oxadmin_decisions_count(out); ++i) {
            a.decisions += oxadmin_decisions_result(out, i) == OXADMIN_ACCESS_PERMITTED ? "P" : "D";
            a.statuses.push_back(oxadmin_decisions_status(out, i));
        }
        a.generation = oxadmin_decisions_generation(out);
        oxadmin_free(out);
        return a;
    }

    // What oxmgrd decides for ctx's principal on objects: "P"/"D" each.
    static std::string managementDecides(oxadmin_context ctx, const std::vector<std::string>& objects,
                                         const char* permission) {
        std::vector<const char*> names, permissions;
        for (const std::string& o : objects) {
            names.push_back(o.c_str());
            permissions.push_back(permission);
        }
        oxadmin_accessOutdata* out = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(codeOf(oxadmin_protobj_multiaccess(ctx, names.data(), permissions.data(), nullptr, &out,
                                                     static_cast<int>(names.size()), &rsp),
                         rsp),
                  0u);
        std::string decisions;
        for (std::size_t i = 0; out && i < objects.size(); ++i) {
            decisions += oxadmin_accessOutdata_getAccessResult(out[i]) == OXADMIN_ACCESS_PERMITTED ? "P" : "D";
            oxadmin_free(out[i]);
        }
        oxadmin_free(out);
        return decisions;
    }

    // Whether holds() comes true within a bound (a change travels to the replica in moments).
    template <typename F>
    static bool eventually(F holds, std::chrono::seconds bound = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (holds()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return holds();
    }

    // Users and a tree with policy of every kind at several depths.
    static constexpr const char* kSetup = R"(
group create staff cn=staff staff
user create -no-password-policy -group staff alice cn=alice alice Tester Strong-pass-1
user create -no-password-policy bob cn=bob bob Tester Strong-pass-1
objectspace create /App "the application"
object create /App/docs "documents"
object create /App/docs/plans "plans"
object create /App/secret "secret"
object create /App/secret/inner "inside"
object create /App/open "open"
object create /App/gated "gated by a rule"
object create /App/night "closed at night"
object create /App/warned "warning mode"
acl create app-acl
acl modify app-acl set user alice Tr
acl modify app-acl set group staff Tx
acl modify app-acl set any-other T
acl modify app-acl set unauthenticated T
object modify /App set acl app-acl
acl create no-traverse
acl modify no-traverse set any-other r
object modify /App/secret set acl no-traverse
acl create inner-acl
acl modify inner-acl set any-other Tr
object modify /App/secret/inner set acl inner-acl
acl create open-acl
acl modify open-acl set any-other Tr
acl modify open-acl set unauthenticated Tr
object modify /App/open set acl open-acl
object modify /App/gated set acl open-acl
rule create -reason "needs an approver" gate "exists context.approver"
object modify /App/gated set rule gate
object modify /App/night set acl open-acl
pop create never
pop modify never tod-access sun:0000-0001:utc
object modify /App/night set pop never
object modify /App/warned set acl open-acl
pop create warn
pop modify warn tod-access sun:0000-0001:utc
pop modify warn warning yes
object modify /App/warned set pop warn
)";

    static LiveServer* server_;
    static std::string dir_, pwFile_, lastOutput_;
    static Acld* first_;
    static oxadmin_decider decider_;
};

LiveServer* Oxacld::server_ = nullptr;
std::string Oxacld::dir_, Oxacld::pwFile_, Oxacld::lastOutput_;
Acld* Oxacld::first_ = nullptr;
oxadmin_decider Oxacld::decider_ = nullptr;

const std::vector<std::string> kObjects = {"/App",       "/App/docs",         "/App/docs/plans", "/App/secret",
                                           "/App/secret/inner", "/App/open", "/App/gated",      "/App/night",
                                           "/App/warned", "/App/nothing/here", "/Elsewhere"};

// User, group and any-other entries, traverse, a time-of-day POP, warning mode and a rule without
// its context: the same answers from oxacld as from oxmgrd, for each principal and permission.
TEST_F(Oxacld, DecisionsEqualTheManagementServers) {
    for (const char* user : {"alice", "bob"}) {
        unsigned status = 0;
        oxadmin_context ctx = openContext(server_->liveClientConf(), user, kPassword, nullptr, status);
        ASSERT_EQ(status, 0u) << user;
        for (const char* permission : {"T", "r", "x", "rx", "Tr"}) {
            const Answer replica = ask(user, kObjects, permission);
            ASSERT_EQ(replica.code, 0u) << user << " " << permission;
            EXPECT_EQ(replica.decisions, managementDecides(ctx, kObjects, permission)) << user << " " << permission;
        }
        closeContext(ctx);
    }
    // A rule that reads the application's context: the same answer with and without it.
    azn_attrlist_h_t context = AZN_C_INVALID_HANDLE;
    ASSERT_EQ(azn_attrlist_create(&context), AZN_S_COMPLETE);
    azn_attrlist_add_entry(context, "approver", "carol");
    const char* gated[] = {"/App/gated"};
    const char* read[] = {"r"};
    azn_attrlist_h_t* contexts[] = {&context};
    unsigned status = 0;
    oxadmin_context alice = openContext(server_->liveClientConf(), "alice", kPassword, nullptr, status);
    ASSERT_EQ(status, 0u);
    oxadmin_accessOutdata* byManager = nullptr;
    oxadmin_decisions byReplica = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_protobj_multiaccess(alice, gated, read, contexts, &byManager, 1, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_decider_checkmany(decider_, "alice", 1, gated, read, contexts, 0, &byReplica, &rsp), rsp),
              0u);
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(byManager[0]), OXADMIN_ACCESS_PERMITTED);
    EXPECT_EQ(oxadmin_decisions_result(byReplica, 0), OXADMIN_ACCESS_PERMITTED);
    oxadmin_free(byManager[0]);
    oxadmin_free(byManager);
    oxadmin_free(byReplica);
    azn_attrlist_delete(&context);
    closeContext(alice);

    // Spot checks that the table is not trivially equal.
    EXPECT_EQ(ask("alice", {"/App/docs", "/App/secret/inner", "/App/gated", "/App/night", "/App/warned"}, "r")
                  .decisions,
              "PDDDP");
    EXPECT_EQ(ask("", {"/App/open", "/App/docs"}, "r").decisions, "PD");
}

// An administrator's ACL change reaches the application within moments.
TEST_F(Oxacld, AnAclChangeReachesTheApplication) {
    ASSERT_EQ(ask("bob", {"/App/docs"}, "r").decisions, "D");
    ASSERT_EQ(tool({"acl", "modify", "app-acl", "set", "user", "bob", "Tr"}).exitStatus, 0) << lastOutput_;
    EXPECT_TRUE(eventually([] { return ask("bob", {"/App/docs"}, "r").decisions == "P"; }, 5s));
    ASSERT_EQ(tool({"acl", "modify", "app-acl", "remove", "user", "bob"}).exitStatus, 0) << lastOutput_;
    EXPECT_TRUE(eventually([] { return ask("bob", {"/App/docs"}, "r").decisions == "D"; }, 5s));
}

// A batch larger than one part comes from one generation.
TEST_F(Oxacld, ALargeBatchComesFromOneGeneration) {
    std::vector<std::string> objects(30000, "/App/docs/plans");
    objects.back() = "/App/open";
    const Answer a = ask("alice", objects, "r");
    ASSERT_EQ(a.code, 0u);
    ASSERT_EQ(a.decisions.size(), objects.size());
    EXPECT_EQ(a.decisions.find('D'), std::string::npos);
    EXPECT_GT(a.generation, 0);
}

// An administrator reaches oxacld through the management server's task relay: its status with its
// generation, and replicate. Only administrators: the relay checks the right before it relays.
TEST_F(Oxacld, TheManagementServerRelaysTasksToIt) {
    unsigned status = 0;
    oxadmin_context admin =
        openContext(server_->liveClientConf(), server_->adminUser(), server_->adminPassword(), nullptr, status);
    ASSERT_EQ(status, 0u);
    // Registered at the port configuration gave; this one listens where the test let it.
    OXCmdResponse restored;
    admin->protocol->serverRestore("oxacld-localhost", "authorization", "oxacld-localhost", "localhost",
                                   first_->port(), 2, 0, 1, restored);
    ASSERT_TRUE(restored.isOk());
    closeContext(admin);

    const ToolRun status1 = tool({"server", "task", "oxacld-localhost", "status"});
    ASSERT_EQ(status1.exitStatus, 0) << status1.output;
    EXPECT_NE(status1.output.find("generation "), std::string::npos) << status1.output;
    EXPECT_NE(status1.output.find("heard from the management server "), std::string::npos) << status1.output;
    const ToolRun replicate = tool({"server", "replicate", "oxacld-localhost"});
    EXPECT_EQ(replicate.exitStatus, 0) << replicate.output;
    const ToolRun tasks = tool({"server", "list-tasks", "oxacld-localhost"});
    EXPECT_NE(tasks.output.find("replicate: "), std::string::npos) << tasks.output;
    const ToolRun unknown = tool({"server", "task", "oxacld-localhost", "frobnicate"});
    EXPECT_NE(unknown.exitStatus, 0);
    EXPECT_NE(unknown.output.find("0x15E4005C"), std::string::npos) << unknown.output;

    // A user who is no administrator is refused by the management server before anything is relayed.
    const std::string bobPw = dir_ + "/bob.pw";
    std::ofstream(bobPw) << kPassword << "\n";
    ::chmod(bobPw.c_str(), 0600);
    const ToolRun refused = runProgram(OXADMIN_CLI_BINARY, {"-c", server_->liveClientConf(), "-a", "bob",
                                                            "--password-file", bobPw, "server", "task",
                                                            "oxacld-localhost", "status"});
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_NE(refused.output.find("0x15E40002"), std::string::npos) << refused.output;
}

// On PostgreSQL, a change made through another oxmgrd of the domain reaches the replica too: the
// generation lives in the store, not in the server that made the change.
TEST_F(Oxacld, AChangeThroughAnotherManagementServerReachesTheReplica) {
    if (!onPostgres()) GTEST_SKIP() << "two management servers share a store only on PostgreSQL";
    LiveServer sibling(LiveServer::SameStoreAs{*server_});
    ASSERT_TRUE(sibling.ok()) << sibling.error();
    ASSERT_EQ(ask("bob", {"/App/docs"}, "x").decisions, "D");
    auto throughSibling = [&](std::vector<std::string> command) {
        std::vector<std::string> args{"-c", sibling.liveClientConf(), "-a", server_->adminUser(), "--password-file",
                                      pwFile_};
        args.insert(args.end(), command.begin(), command.end());
        return runProgram(OXADMIN_CLI_BINARY, args);
    };
    const ToolRun grant = throughSibling({"acl", "modify", "app-acl", "set", "user", "bob", "Tx"});
    ASSERT_EQ(grant.exitStatus, 0) << grant.output;
    EXPECT_TRUE(eventually([] { return ask("bob", {"/App/docs"}, "x").decisions == "P"; }, 5s));
    const ToolRun revoke = throughSibling({"acl", "modify", "app-acl", "remove", "user", "bob"});
    ASSERT_EQ(revoke.exitStatus, 0) << revoke.output;
    EXPECT_TRUE(eventually([] { return ask("bob", {"/App/docs"}, "x").decisions == "D"; }, 5s));
}

// A replica of another domain (another CA) is refused at the handshake: no decision comes from it.
TEST_F(Oxacld, AnotherDomainsReplicaIsRefused) {
    LiveServer other;
    ASSERT_TRUE(other.ok()) << other.error();
    const std::string otherPw = dir_ + "/other.pw";
    std::ofstream(otherPw) << other.adminPassword() << "\n";
    ::chmod(otherPw.c_str(), 0600);
    const std::string conf = dir_ + "/foreign.conf";
    const ToolRun configured = runProgram(OXADMIN_CLI_BINARY, {"-c", other.liveClientConf(), "-a", other.adminUser(),
                                                               "--password-file", otherPw, "config", "configure",
                                                               conf, dir_ + "/keys", "foreign", "localhost"});
    ASSERT_EQ(configured.exitStatus, 0) << configured.output;
    ASSERT_EQ(tool({"config", "replica", "add", "-local", "-port", std::to_string(first_->port()), conf, "localhost"})
                  .exitStatus,
              0)
        << lastOutput_;
    oxadmin_decider foreign = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_decider_open(conf.c_str(), 0, &foreign, &rsp), rsp), 0u);
    const Answer a = ask("alice", {"/App/open"}, "r", foreign);
    EXPECT_EQ(a.code, kUnavailable);
    EXPECT_EQ(a.decisions, "D");
    oxadmin_decider_close(foreign, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(foreign);
}

// The replica list in rank order: the first gone, the next answers; all gone, every decision is
// denied as unavailable; oxmgrd gone, the replicas go on from the generation they hold. It stops
// the suite's servers: it comes last.
TEST_F(Oxacld, DecisionsSurviveWhatCanBeSurvivedAndAreDeniedOtherwise) {
    Acld second(dir_, acldConf());
    ASSERT_TRUE(second.start()) << second.error();
    const std::string twoConf = dir_ + "/two.conf";
    {
        std::ofstream(twoConf) << test_support::fileText(appConf());
    }
    ::chmod(twoConf.c_str(), 0600);
    ASSERT_EQ(tool({"config", "replica", "remove", "-local", twoConf, "localhost"}).exitStatus, 0) << lastOutput_;
    // The second ranks first here: once it answers, both hold the policy.
    ASSERT_EQ(tool({"config", "value", "set", "-local", twoConf, "manager", "replica",
                    "(", "localhost:" + std::to_string(second.port()) + ":1:",
                    "localhost:" + std::to_string(first_->port()) + ":2:", ")"})
                  .exitStatus,
              0)
        << lastOutput_;
    ASSERT_EQ(tool({"config", "value", "set", "-local", twoConf, "decision", "deadline-seconds", "(", "1", ")"})
                  .exitStatus,
              0)
        << lastOutput_;
    oxadmin_decider two = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_decider_open(twoConf.c_str(), 0, &two, &rsp), rsp), 0u);
    ASSERT_TRUE(eventually([&] { return ask("alice", {"/App/docs"}, "r", two).decisions == "P"; }));

    // The management server gone: the replicas go on from the generation they hold.
    const auto stopping = std::chrono::steady_clock::now();
    server_->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);  // its replicas' waits end with it
    EXPECT_EQ(ask("alice", {"/App/docs", "/App/secret/inner"}, "r", two).decisions, "PD");
    second.process().crash();
    const Answer next = ask("alice", {"/App/docs", "/App/secret/inner"}, "r", two);
    EXPECT_EQ(next.decisions, "PD") << next.code;  // the next in rank answers
    first_->process().crash();
    const Answer none = ask("alice", {"/App/docs", "/App/open"}, "r", two);
    EXPECT_EQ(none.code, kUnavailable);
    EXPECT_EQ(none.decisions, "DD");
    EXPECT_EQ(none.statuses, (std::vector<unsigned>{kUnavailable, kUnavailable}));

    oxadmin_decider_close(two, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(two);
}

}  // namespace

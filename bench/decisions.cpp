// Decisions through the authorization server, beside the management server's access command of
// the same run, on support/policy_tree.h's tree of 100,010 protected objects (and 10,000 more
// users) and its requests:
//   BM_OxacldMemory       oxacld's resident size and peak once its replica holds that policy
//                         (the first benchmark: what the policy costs, before any application
//                         asked), with the size of the snapshot it was sent
//   BM_OxacldChecks/N     oxadmin_decider_checkmany for the administrator, N requests a call, no
//                         explanations: the decision API, TLS, oxacld's session and its engine
//   BM_OxmgrdChecks/N     the same requests through oxadmin_protobj_multiaccess, logged in as that
//                         administrator (oxmgrd's command explains every decision: that is its
//                         reply)
//   BM_Propagation        1,000 ACL changes through oxmgrd, each flipping one user's decision on
//                         a file: the time from the change call's return until the application's
//                         decider answers the new way (p50, p99, max)
// Checks report checks/s and the share permitted; both also report how many of the 10,000
// answers oxacld and oxmgrd gave differently (they decide with the same engine). Compare
// BM_OxacldChecks/10000 with BM_OxmgrdChecks/10000 of the same run, plainly and under
// `taskset -c 0` (the servers are children of this program and share its placement).
//
// The setup is the oxacld integration test's: the domain's oxadmin tool configures an
// authorization server and an application server, oxacld serves on a free port, the
// application's configuration names it as its replica, and the decider is opened from that file.
#include "api_support.h"
#include "live_server.h"
#include "support/file_text.h"
#include "support/policy_tree.h"
#include "support/process_stats.h"

#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/store/store.h"
#include "policy/policy_rows.h"
#include "policy/policy_rows_codec.h"

#include <oxadmin/decision.h>
#include <oxadmin/oxadmin.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using oxbench::kBatch;

constexpr unsigned kUsers = 10000;

// The propagation's change: a user entry granting x on a directory ACL (bench-dir-1 is attached
// to every space's dir10), and the decision it flips. Space 5 has a POP but no rule.
constexpr const char* kPropagationAcl = "bench-dir-1";
constexpr const char* kPropagationUser = "benchuser1";
constexpr const char* kPropagationObject = "/space5/dir10/file7";
constexpr int kChanges = 1000;

struct Fixture {
    oxmgrd_it::LiveServer server;
    std::unique_ptr<oxmgrd::Store> store;
    oxbench::Requests requests = oxbench::makeRequests();
    std::string clientConf, dir, pwFile, acldConf, appConf;
    oxmgrd_it::ServiceProcess acld;
    oxadmin_decider decider = nullptr;
    oxadmin_context admin = nullptr;
    long long loadedGeneration = 0;
    long rssAtLoad = -1, hwmAtLoad = -1;         // oxacld's, in KiB, once it held the policy
    std::vector<bool> acldAnswers, mgrdAnswers;  // the 10,000 requests once each
    std::string error;

    Fixture() {
        if (!server.ok()) {
            error = server.error();
            return;
        }
        try {
            store = oxmgrd::Store::open(oxmgrd::DataDir(server.dataDir()).store(), oxmgrd::Store::Mode::Existing);
            error = oxbench::buildPolicy(*store);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Before oxacld starts: its first snapshot holds the whole policy.
        if (error.empty() && server.addUsersWithoutPasswords("benchuser", kUsers) != 0)
            error = "adduser --count failed";
        if (error.empty()) error = startAuthorizationServer();
        if (error.empty()) error = openDecider();
        if (error.empty()) error = awaitPolicy();
        if (error.empty()) error = login();
        if (error.empty()) error = compareAnswers();
    }
    ~Fixture() {
        oxadmin_response rsp = nullptr;
        if (decider) {
            oxadmin_decider_close(decider, &rsp);
            oxadmin_free(rsp);
            oxadmin_free(decider);
        }
        if (admin) oxmgrd_it::closeContext(admin);
    }

    oxmgrd_it::ToolRun tool(std::vector<std::string> command) const {
        std::vector<std::string> args{"-c", clientConf, "-a", server.adminUser(), "--password-file", pwFile};
        args.insert(args.end(), command.begin(), command.end());
        return oxmgrd_it::runProgram(OXADMIN_CLI_BINARY, args);
    }

    std::string startAuthorizationServer() {
        clientConf = server.liveClientConf();
        // The tool's -local changes and protected values (oxacld's password in its file) use the
        // installation's directory: a private one under the run's directory, never the system's.
        const std::string base = server.dataDir() + "/..";
        const std::string root = base + "/root";
        ::mkdir(root.c_str(), 0700);
        ::mkdir((root + "/etc").c_str(), 0700);
        std::ofstream(root + "/etc/rv.conf") << test_support::fileText(clientConf);
        ::setenv("RAVELIN_ROOT", root.c_str(), 1);
        dir = base + "/acld";
        ::mkdir(dir.c_str(), 0700);
        ::mkdir((dir + "/keys").c_str(), 0700);
        pwFile = dir + "/admin.pw";
        std::ofstream(pwFile) << server.adminPassword() << "\n";
        ::chmod(pwFile.c_str(), 0600);
        acldConf = dir + "/oxacld.conf";
        appConf = dir + "/app.conf";
        oxmgrd_it::ToolRun run = tool({"config", "configure", "-port", "7136", "-description", "authorization",
                                       acldConf, dir + "/keys", "oxacld", "localhost"});
        if (run.exitStatus != 0) return "config configure oxacld: " + run.output;
        run = tool({"config", "configure", appConf, dir + "/keys", "app", "localhost"});
        if (run.exitStatus != 0) return "config configure app: " + run.output;
        const std::optional<std::string> address =
            acld.start(OXACLD_BINARY, {"serve", "--config", acldConf, "--port", "0"}, dir + "/oxacld.out",
                       dir + "/oxacld.err", "oxacld: listening on ");
        if (!address) return acld.error();
        const std::string port = address->substr(address->rfind(':') + 1);
        run = tool({"config", "replica", "add", "-local", "-port", port, "-rank", "1", appConf, "localhost"});
        if (run.exitStatus != 0) return "config replica add: " + run.output;
        return "";
    }

    std::string openDecider() {
        oxadmin_response rsp = nullptr;
        if (oxmgrd_it::codeOf(oxadmin_decider_open(appConf.c_str(), 0, &decider, &rsp), rsp) != 0)
            return "oxadmin_decider_open failed";
        return "";
    }

    std::string login() {
        unsigned status = 0;
        admin = oxmgrd_it::openContext(clientConf, server.adminUser(), server.adminPassword(), nullptr, status);
        return admin ? "" : "login failed";
    }

    // The policy generation of the store, and the one oxacld answers from once it holds it; 0 when
    // oxacld did not answer within the bound.
    long long replicaGeneration(std::chrono::seconds bound, long long& current) {
        {
            oxmgrd::Transaction tx(*store, false);
            current = store->policyGeneration();
        }
        const auto deadline = Clock::now() + bound;
        long long held = 0;
        do {
            oxadmin_decisions out = nullptr;
            oxadmin_response rsp = nullptr;
            if (oxmgrd_it::codeOf(oxadmin_decider_check(decider, server.adminUser().c_str(), "/space0/dir0/file0",
                                                        "r", nullptr, 0, &out, &rsp),
                                  rsp) == 0)
                held = oxadmin_decisions_generation(out);
            oxadmin_free(out);
            if (held >= current) return held;
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < deadline);
        return 0;
    }

    // Whether a batch of n from request first through oxacld succeeded; its answers appended.
    bool acldBatch(int first, int n, std::vector<bool>* answers, unsigned& permitted) {
        oxadmin_decisions out = nullptr;
        oxadmin_response rsp = nullptr;
        const unsigned code = oxmgrd_it::codeOf(
            oxadmin_decider_checkmany(decider, server.adminUser().c_str(), static_cast<unsigned>(n),
                                      requests.nameArgs.data() + first, requests.permissionArgs.data() + first,
                                      nullptr, 0, &out, &rsp),
            rsp);
        const bool ok = code == 0 && oxadmin_decisions_count(out) == static_cast<unsigned>(n);
        for (unsigned i = 0; ok && i < static_cast<unsigned>(n); ++i) {
            const bool p = oxadmin_decisions_result(out, i) == OXADMIN_ACCESS_PERMITTED;
            permitted += p;
            if (answers) answers->push_back(p);
        }
        oxadmin_free(out);
        return ok;
    }

    bool mgrdBatch(int first, int n, std::vector<bool>* answers, unsigned& permitted) {
        oxadmin_accessOutdata* out = nullptr;
        oxadmin_response rsp = nullptr;
        const unsigned code = oxmgrd_it::codeOf(
            oxadmin_protobj_multiaccess(admin, requests.nameArgs.data() + first, requests.permissionArgs.data() + first,
                                        nullptr, &out, n, &rsp),
            rsp);
        if (code != 0 || !out) return false;
        for (int i = 0; i < n; ++i) {
            const bool p = oxadmin_accessOutdata_getAccessResult(out[i]) == OXADMIN_ACCESS_PERMITTED;
            permitted += p;
            if (answers) answers->push_back(p);
            oxadmin_free(out[i]);
        }
        oxadmin_free(out);
        return true;
    }

    // oxacld's memory is read as soon as it answers from the store's generation: before any
    // application's batch has passed through it.
    std::string awaitPolicy() {
        long long current = 0;
        // The first snapshot of 100,010 objects takes oxmgrd and oxacld a few seconds to build.
        loadedGeneration = replicaGeneration(120s, current);
        if (loadedGeneration == 0) return "oxacld did not reach generation " + std::to_string(current);
        rssAtLoad = oxbench::statusKiB(acld.pid(), "VmRSS");
        hwmAtLoad = oxbench::statusKiB(acld.pid(), "VmHWM");
        if (rssAtLoad < 0 || hwmAtLoad < 0) return "no /proc status for oxacld";
        return "";
    }

    std::string compareAnswers() {
        unsigned permitted = 0;
        if (!acldBatch(0, kBatch, &acldAnswers, permitted)) return "checkmany failed";
        if (!mgrdBatch(0, kBatch, &mgrdAnswers, permitted)) return "multiaccess failed";
        return "";
    }

    int differences() const {
        int n = 0;
        for (std::size_t i = 0; i < acldAnswers.size(); ++i) n += acldAnswers[i] != mgrdAnswers[i];
        return n;
    }
};

Fixture& fixture() {
    static Fixture f;  // the servers are stopped, and their directory removed, at exit
    return f;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

// Read once, when the fixture saw oxacld answer from the policy's generation; repetitions report
// that reading again. The time is the store's load of the rows whose encoding is reported.
void BM_OxacldMemory(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    // What policySnapshot sends as its policy_data: the encoded rows of the generation.
    oxpolicy::PolicyRows rows;
    for (auto _ : state) {
        oxmgrd::Transaction tx(*f.store, false);
        rows = f.store->loadPolicy();
    }
    if (rows.generation != f.loadedGeneration) return state.SkipWithError("the policy changed after oxacld took it");
    state.counters["oxacld_rss_MiB"] = mib(f.rssAtLoad);
    state.counters["oxacld_hwm_MiB"] = mib(f.hwmAtLoad);
    state.counters["generation"] = static_cast<double>(rows.generation);
    state.counters["objects"] = static_cast<double>(rows.objects.size());
    state.counters["users"] = static_cast<double>(rows.users.size());
    state.counters["snapshot_MiB"] = static_cast<double>(oxpolicy::encodeRows(rows).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OxacldMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

template <bool ThroughOxacld>
void checks(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    const int n = static_cast<int>(state.range(0));
    unsigned permitted = 0;
    int first = 0;
    const pid_t server = ThroughOxacld ? f.acld.pid() : f.server.pid();
    const double serverBefore = oxbench::cpuMilliseconds(server);
    for (auto _ : state) {
        const bool ok = ThroughOxacld ? f.acldBatch(first, n, nullptr, permitted)
                                      : f.mgrdBatch(first, n, nullptr, permitted);
        if (!ok) {
            state.SkipWithError("a batch failed");
            break;
        }
        first = (first + n) % kBatch;  // batches of 1 walk through the requests
    }
    const double calls = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["checks/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate);
    state.counters["permitted_share"] = permitted / (calls * n);
    state.counters["server_cpu_ms"] = (oxbench::cpuMilliseconds(server) - serverBefore) / calls;
    state.counters["differ_of_10000"] = f.differences();
    if (ThroughOxacld) state.counters["oxacld_rss_MiB"] = mib(oxbench::statusKiB(server, "VmRSS"));
}

void BM_OxacldChecks(benchmark::State& state) { checks<true>(state); }
BENCHMARK(BM_OxacldChecks)->Arg(1)->Arg(kBatch)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_OxmgrdChecks(benchmark::State& state) { checks<false>(state); }
BENCHMARK(BM_OxmgrdChecks)->Arg(1)->Arg(kBatch)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The decider's single answer for the propagation's user, and the generation it came from; false
// when the check failed.
bool propagationAnswer(Fixture& f, bool& permitted, long long& generation) {
    oxadmin_decisions out = nullptr;
    oxadmin_response rsp = nullptr;
    const bool ok = oxmgrd_it::codeOf(oxadmin_decider_check(f.decider, kPropagationUser, kPropagationObject, "x",
                                                            nullptr, 0, &out, &rsp),
                                      rsp) == 0;
    permitted = oxadmin_decisions_result(out, 0) == OXADMIN_ACCESS_PERMITTED;
    generation = oxadmin_decisions_generation(out);
    oxadmin_free(out);
    return ok;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

void BM_Propagation(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    bool permitted = false;
    long long generation = 0;
    if (!propagationAnswer(f, permitted, generation)) return state.SkipWithError("the first check failed");
    std::vector<double> latencies, changeMs;
    for (auto _ : state) {
        // Grant when the user is denied, take the entry away when permitted: each change flips it.
        const bool wanted = !permitted;
        oxadmin_response rsp = nullptr;
        const auto asked = Clock::now();
        const oxadmin_boolean ok =
            wanted ? oxadmin_acl_setuser(f.admin, kPropagationAcl, kPropagationUser, "Tx", &rsp)
                   : oxadmin_acl_removeuser(f.admin, kPropagationAcl, kPropagationUser, &rsp);
        const auto changed = Clock::now();
        if (oxmgrd_it::codeOf(ok, rsp) != 0) {
            state.SkipWithError("the ACL change failed");
            break;
        }
        // Poll as an application would that wants the new answer at once; the short pause leaves
        // a single vCPU (taskset) to the servers between checks.
        const long long before = generation;
        bool answered = false;
        while (Clock::now() - changed < 10s) {
            answered = propagationAnswer(f, permitted, generation) && permitted == wanted;
            if (answered) break;
            std::this_thread::sleep_for(200us);
        }
        const auto flipped = Clock::now();
        if (!answered || generation <= before) {
            state.SkipWithError("the decision did not flip within 10 s, or not with a newer generation");
            break;
        }
        const std::chrono::duration<double> took = flipped - changed;
        state.SetIterationTime(took.count());
        latencies.push_back(took.count() * 1e3);
        changeMs.push_back(std::chrono::duration<double, std::milli>(changed - asked).count());
    }
    if (latencies.empty()) return;
    state.counters["p50_ms"] = percentile(latencies, 0.50);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
    // The change call's own time is not the propagation's, but it is shown: an administrator
    // waits for it.
    state.counters["change_p50_ms"] = percentile(changeMs, 0.50);
    state.counters["change_p99_ms"] = percentile(changeMs, 0.99);
    state.counters["change_max_ms"] = *std::max_element(changeMs.begin(), changeMs.end());
    state.counters["changes"] = static_cast<double>(latencies.size());
    state.counters["last_generation"] = static_cast<double>(generation);
}
BENCHMARK(BM_Propagation)->Iterations(kChanges)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// oxmgrd holding many connections, against a live server, beside the bare TLS reference:
//   BM_IdleConnections/N/T N connections held open without a login, T=1 after their TLS
//                          handshake, T=0 as bare TCP connections that never start one: the
//                          server's resident memory per connection (server_kib_per_conn), and an
//                          administrator's login while they are held (login_ms) beside the same
//                          login on the idle server measured first (idle_login_ms); medians of 5
//   BM_UserGetContexts/N   N contexts, a thread each, issuing oxadmin_user_get for 5 seconds:
//                          aggregate rate (gets/s) and the 99th percentile latency (p99_ms)
// The server's deadlines for handshakes and binds are set long, so that the idle connections are
// held for the measurement. Run under `taskset -c 0` and without it to see both placements.
#include "api_support.h"
#include "live_server.h"
#include "support/bare_tls.h"

#include "runtime/mts/environment.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/tls_channel.h"
#include "runtime/mts/tls_context.h"

#include <oxadmin/oxadmin.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Domain {
    oxmgrd_it::LiveServer server;
    bool ready = false;
    Domain() {
        // Every connection is a descriptor, here and in the server.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        if (!server.ok() || server.addUsersWithoutPasswords("bench", 1000) != 0 || server.stop() != 0) return;
        std::ofstream(server.dataDir() + "/oxmgrd.conf", std::ios::app)
            << "handshake-timeout = 300\nbind-timeout = 3600\nmax-connections = 100000\n"
               "max-connections-per-address = 100000\n";
        ready = server.restart();
        if (ready) conf = server.liveClientConf();
    }
    std::string conf;  // the client's rv.conf naming the live server's port
};

Domain& domain() {
    static Domain d;  // stopped, and its directory removed, at exit
    return d;
}

oxadmin_context login() {
    unsigned status = 0;
    return oxmgrd_it::openContext(domain().conf, domain().server.adminUser(),
                                  domain().server.adminPassword(), nullptr, status);
}

void logout(oxadmin_context ctx) { oxmgrd_it::closeContext(ctx); }

// The server's resident memory, in KiB.
double serverResidentKiB() {
    std::ifstream status("/proc/" + std::to_string(domain().server.pid()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// Median milliseconds of five logins (each followed by its logout, not timed).
double loginMilliseconds() {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        oxadmin_context ctx = login();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (ctx) logout(ctx);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_BareTls13PingPongTwoProcesses(benchmark::State& state) { oxbench::BareTls13PingPong(state, true); }
BENCHMARK(BM_BareTls13PingPongTwoProcesses)->Args({200, 300})->UseRealTime();

void BM_IdleConnections(benchmark::State& state) {
    if (!domain().ready) return state.SkipWithError("server not ready");
    MTSEnvironment env;
    oxmts::SslCtxPtr ctx;
    if (env.load(domain().server.clientRvConf().c_str()) != 0 ||
        oxmts::loadTlsContext(env.getKeyringFile(), env.getKeyringStashFile(), oxmts::TlsRole::Client, ctx) != 0)
        return state.SkipWithError("no client key database");
    const auto count = static_cast<std::size_t>(state.range(0));
    const bool tls = state.range(1) != 0;
    for (auto _ : state) {
        const double idleLogin = loginMilliseconds();
        const double before = serverResidentKiB();
        std::vector<std::unique_ptr<oxmts::TlsChannel>> held;
        held.reserve(count);
        const auto start = Clock::now();
        while (held.size() < count) {
            int fd = -1;
            if (oxmts::connectTcp("localhost", domain().server.port(), 5000, fd) != 0) break;
            auto channel = std::make_unique<oxmts::TlsChannel>(fd, ctx.get(), 5000);
            if (tls && channel->connect("localhost") != 0) break;
            held.push_back(std::move(channel));
        }
        const double connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server has settled
        const double after = serverResidentKiB();
        const double heldLogin = loginMilliseconds();
        state.counters["held"] = static_cast<double>(held.size());
        state.counters["server_kib_idle"] = before;
        state.counters["server_kib_held"] = after;
        state.counters["server_kib_per_conn"] = held.empty() ? 0 : (after - before) / static_cast<double>(held.size());
        state.counters["idle_login_ms"] = idleLogin;
        state.counters["login_ms"] = heldLogin;
        state.counters["login_ratio"] = heldLogin / idleLogin;
        state.counters["connects/s"] = static_cast<double>(held.size()) / connectSeconds;
        if (held.size() < count) state.SkipWithError("could not open every connection");
    }
}
BENCHMARK(BM_IdleConnections)->Args({10000, 0})->Args({10000, 1})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_UserGetContexts(benchmark::State& state) {
    if (!domain().ready) return state.SkipWithError("server not ready");
    const auto count = static_cast<std::size_t>(state.range(0));
    constexpr auto kRun = std::chrono::seconds(5);
    for (auto _ : state) {
        std::vector<oxadmin_context> contexts;
        for (std::size_t i = 0; i < count; ++i)
            if (oxadmin_context ctx = login()) contexts.push_back(ctx);
        if (contexts.size() < count) {
            for (oxadmin_context ctx : contexts) logout(ctx);
            return state.SkipWithError("a login failed");
        }
        std::atomic<bool> go{false}, failed{false};
        std::vector<std::vector<double>> latencies(count);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                const auto end = Clock::now() + kRun;
                const std::string user = "bench" + std::to_string(1 + i % 1000);
                while (Clock::now() < end) {
                    const auto start = Clock::now();
                    oxadmin_user u = nullptr;
                    oxadmin_response rsp = nullptr;
                    const oxadmin_boolean ok = oxadmin_user_get(contexts[i], user.c_str(), &u, &rsp);
                    latencies[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    oxadmin_free(u);
                    oxadmin_free(rsp);
                    if (!ok) failed = true;
                }
            });
        go.store(true, std::memory_order_release);
        for (std::thread& t : threads) t.join();
        for (oxadmin_context ctx : contexts) logout(ctx);
        std::vector<double> all;
        for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        state.counters["gets/s"] = static_cast<double>(all.size()) / std::chrono::duration<double>(kRun).count();
        state.counters["p99_ms"] = all.empty() ? 0 : all[all.size() * 99 / 100];
        state.counters["median_ms"] = all.empty() ? 0 : all[all.size() / 2];
        if (failed) state.SkipWithError("a get failed");
    }
}
BENCHMARK(BM_UserGetContexts)->Arg(2)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

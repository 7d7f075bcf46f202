// Directory operations against a live oxmgrd, beside the bare TLS reference of the same run:
//   BM_UserGet          oxadmin_user_get of one user (a read), 1 and 2 contexts in 2 threads
//   BM_UserSetDesc      oxadmin_user_setdescription of a new value each time (a durable write),
//                       the last value read back; with 1, 2 and 8 writing contexts
//   BM_GroupAddRemove   oxadmin_group_addmembers + removemembers (two durable writes)
//   BM_UserCreate       oxadmin_user_create2 (includes the server's slow password hash)
//   BM_Login            an administrator's login and logout (TLS handshake, bind, password hash)
//   BM_UserList10000    oxadmin_user_list of 10,000 users; reports the names' size, the reply's
//                       size and the client's peak growth during the call: resident (VmHWM,
//                       reset before it) and heap (the bytes malloc handed out, net of those freed)
//   BM_UserList100000   the same for 100,000 users (added when it first runs)
// Run under `taskset -c 0` and without it to see both placements; with OXADMIN_TEST_STORE=postgresql
// the server's store is a database of a private PostgreSQL cluster (as in the integration suite).
#include "api_support.h"
#include "live_server.h"
#include "support/bare_tls.h"
#include "support/heap_peak.h"

#include "runtime/names/names_response.h"
#include "wire/catalog_names.h"

#include <oxadmin/oxadmin.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <sys/resource.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Domain {
    oxmgrd_it::LiveServer server;
    bool ready = false;
    Domain() {
        if (!server.ok()) return;
        ready = server.addUsersWithoutPasswords("bench", 10000) == 0;
        conf = server.liveClientConf();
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

// The syncs that made the writes durable, and the writes the server acknowledged and the commits
// it made (its "stats" task). On SQLite oxmgrd counts its store's syncs itself; on PostgreSQL the
// database does them, and its WAL statistics (pg_stat_wal.wal_sync) count them.
struct StoreCounts {
    unsigned long syncs = 0;
    unsigned long writes = 0;
    unsigned long commits = 0;
};

// A PostgreSQL server process reports its statistics when idle, up to 10 s late: the count is
// read once every process has reported.
unsigned long databaseSyncs() {
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const long long n = domain().server.storeNumber("SELECT wal_sync FROM pg_stat_wal");
    return n < 0 ? 0 : static_cast<unsigned long>(n);
}

// A PostgreSQL cluster made for this run syncs its WAL, as a production one does.
[[maybe_unused]] const bool durableCluster = ::setenv("OXADMIN_TEST_PG_FSYNC", "on", 0) == 0;

// On PostgreSQL a write benchmark runs once at a fixed length instead of after trial runs: each
// run waits for the sync count twice.
void fixedOnPostgres(benchmark::internal::Benchmark* b) {
    if (oxmgrd_it::onPostgres()) b->Iterations(2000);
}

StoreCounts storeCounts(oxadmin_context ctx) {
    const oxmgrd_it::TaskResult t = oxmgrd_it::serverTask(ctx, "stats", {"store-syncs", "store-writes", "store-commits"});
    const unsigned long syncs = oxmgrd_it::onPostgres() ? databaseSyncs() : t.number("store-syncs");
    return {syncs, t.number("store-writes"), t.number("store-commits")};
}

// Runs op once per iteration on a context of this thread's own; op returns the call's result.
// For writes, the server's syncs per acknowledged write over the run show that each was durable
// (about 1 with one writer; below 1 when concurrent writers share a commit).
template <class Op>
void loop(benchmark::State& state, Op op, bool writes = false) {
    if (!domain().ready) {
        state.SkipWithError("server not ready");
        return;
    }
    oxadmin_context ctx = login();
    if (!ctx) {
        state.SkipWithError("login failed");
        return;
    }
    // The start and the end of the timed loop wait for every thread: thread 0 sees them all.
    const bool counting = writes && state.thread_index() == 0;
    const StoreCounts before = counting ? storeCounts(ctx) : StoreCounts{};
    for (auto _ : state) {
        oxadmin_response rsp = nullptr;
        oxadmin_boolean ok = op(ctx, &rsp, state);
        oxadmin_free(rsp);
        if (!ok) {
            state.SkipWithError("operation failed");
            break;
        }
    }
    state.counters["ops/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (counting) {
        const StoreCounts after = storeCounts(ctx);
        const double acknowledged = static_cast<double>(after.writes - before.writes);
        if (acknowledged > 0) {
            state.counters["syncs/write"] = static_cast<double>(after.syncs - before.syncs) / acknowledged;
            state.counters["writes/commit"] = acknowledged / static_cast<double>(after.commits - before.commits);
        }
    }
    logout(ctx);
}

void BM_BareTls13PingPongTwoProcesses(benchmark::State& state) { oxbench::BareTls13PingPong(state, true); }
BENCHMARK(BM_BareTls13PingPongTwoProcesses)->Args({200, 300})->UseRealTime();

void BM_UserGet(benchmark::State& state) {
    loop(state, [](oxadmin_context ctx, oxadmin_response* rsp, benchmark::State&) {
        oxadmin_user user = nullptr;
        oxadmin_boolean ok = oxadmin_user_get(ctx, "bench42", &user, rsp);
        oxadmin_free(user);
        return ok;
    });
}
BENCHMARK(BM_UserGet)->UseRealTime()->Threads(1)->Threads(2);

// Each write stores a value the row does not hold yet (an unchanged row would write no page and
// sync nothing), and the last one is read back.
void BM_UserSetDesc(benchmark::State& state) {
    std::uint64_t written = 0;
    const std::string user = "bench" + std::to_string(1 + state.thread_index() * 100);
    std::string last;
    loop(state, [&](oxadmin_context ctx, oxadmin_response* rsp, benchmark::State& st) {
        last = "benchmark " + std::to_string(st.thread_index()) + "-" + std::to_string(++written);
        return oxadmin_user_setdescription(ctx, user.c_str(), last.c_str(), rsp);
    }, true);
    oxadmin_context ctx = domain().ready ? login() : nullptr;
    if (!ctx) return;
    oxadmin_user read = nullptr;
    oxadmin_response rsp = nullptr;
    const bool same = oxadmin_user_get(ctx, user.c_str(), &read, &rsp) && read &&
                      last == (oxadmin_user_getdescription(read) ? oxadmin_user_getdescription(read) : "");
    oxadmin_free(read);
    oxadmin_free(rsp);
    logout(ctx);
    if (!same && written > 0) state.SkipWithError("the last description written did not read back");
}
BENCHMARK(BM_UserSetDesc)->UseRealTime()->Threads(1)->Threads(2)->Threads(8)->Apply(fixedOnPostgres);

void BM_GroupAddRemove(benchmark::State& state) {
    static std::atomic<bool> made{false};
    if (!made.exchange(true) && domain().ready) {
        oxadmin_context ctx = login();
        oxadmin_response rsp = nullptr;
        oxadmin_group_create2(ctx, "benchgroup", "cn=benchgroup,o=Default", "benchgroup", nullptr, &rsp);
        oxadmin_free(rsp);
        logout(ctx);
    }
    loop(state, [](oxadmin_context ctx, oxadmin_response* rsp, benchmark::State& st) {
        std::string user = "bench" + std::to_string(7 + st.thread_index() * 100);
        const char* users[] = {user.c_str()};
        if (!oxadmin_group_addmembers(ctx, "benchgroup", 1, users, rsp)) return OXADMIN_FALSE;
        oxadmin_free(*rsp);
        *rsp = nullptr;
        return oxadmin_group_removemembers(ctx, "benchgroup", 1, users, rsp);
    }, true);
}
BENCHMARK(BM_GroupAddRemove)->UseRealTime()->Threads(1)->Threads(8)->Apply(fixedOnPostgres);

void BM_UserCreate(benchmark::State& state) {
    static std::atomic<unsigned> next{0};
    loop(state, [](oxadmin_context ctx, oxadmin_response* rsp, benchmark::State&) {
        std::string id = "created" + std::to_string(next++);
        std::string dn = "cn=" + id + ",o=Default";
        return oxadmin_user_create2(ctx, id.c_str(), dn.c_str(), id.c_str(), id.c_str(), "Bench-pass-1234", nullptr,
                                    OXADMIN_FALSE, OXADMIN_TRUE, rsp);
    });
}
BENCHMARK(BM_UserCreate)->UseRealTime()->Iterations(20);

// One administrator login and logout per iteration: a TLS handshake and a bind, whose password
// derivation dominates. Under `taskset -c 0`, logins per second per vCPU.
void BM_Login(benchmark::State& state) {
    if (!domain().ready) return state.SkipWithError("server not ready");
    for (auto _ : state) {
        oxadmin_context ctx = login();
        if (!ctx) return state.SkipWithError("login failed");
        logout(ctx);
    }
    state.counters["logins/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Login)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::size_t n = std::strlen(field);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n));
    return 0;
}

// Gives the heap's free memory back to the system, then resets the kernel's record of the
// process's peak resident size, so that VmHWM read after a call is the peak during it: without
// the trim, a call served from memory an earlier one freed would seem to cost nothing.
void resetPeakResident() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The size of the reply that carried the names (the encoded form the server sends).
std::size_t replyBytes(char** names, unsigned count) {
    NamesResponse reply;
    for (unsigned i = 0; i < count; ++i) reply.payload().addStringValue(oxattr::kLoginId, names[i]);
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
    return reply.encode(bytes, status) ? bytes.size() : 0;
}

// oxadmin_user_list of all count users named prefix1..prefixN.
void listUsers(benchmark::State& state, const char* prefix, unsigned users) {
    std::size_t namesBytes = 0, reply = 0;
    long peakGrowth = 0;
    std::size_t heapGrowth = 0;
    const std::string pattern = std::string(prefix) + "*";
    loop(state, [&](oxadmin_context ctx, oxadmin_response* rsp, benchmark::State& st) {
        unsigned int count = 0;
        char** ids = nullptr;
        st.PauseTiming();  // the trim is the measurement's, not the call's
        resetPeakResident();
        st.ResumeTiming();
        const long before = statusKiB("VmRSS:");
        oxadmin_boolean ok = OXADMIN_FALSE;
        {
            heap_peak::Window heap;
            ok = oxadmin_user_list(ctx, pattern.c_str(), users, &count, &ids, rsp);
            heapGrowth = std::max(heapGrowth, heap.peakGrowth());
        }
        peakGrowth = std::max(peakGrowth, statusKiB("VmHWM:") - before);
        if (reply == 0 && ok) {
            st.PauseTiming();
            reply = replyBytes(ids, count);
            st.ResumeTiming();
        }
        namesBytes = 0;
        for (unsigned i = 0; i < count; ++i) {
            namesBytes += std::strlen(ids[i]);
            oxadmin_free(ids[i]);
        }
        oxadmin_free(ids);
        return ok && count == users ? OXADMIN_TRUE : OXADMIN_FALSE;
    });
    state.counters["names_bytes"] = static_cast<double>(namesBytes);
    state.counters["reply_bytes"] = static_cast<double>(reply);
    state.counters["peak_growth_KiB"] = static_cast<double>(peakGrowth);
    state.counters["heap_growth_KiB"] = static_cast<double>(heapGrowth) / 1024.0;
}

void BM_UserList10000(benchmark::State& state) { listUsers(state, "bench", 10000); }
BENCHMARK(BM_UserList10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The server's list-limit raised to n: the server stopped, its configuration edited, started again
// (on a new port, which the client's configuration is told).
bool raiseListLimit(oxmgrd_it::LiveServer& server, unsigned n) {
    if (server.stop() != 0) return false;
    const std::string path = server.dataDir() + "/oxmgrd.conf";
    std::istringstream in(server.readFile(path));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("list-limit", 0) == 0) continue;
        out += line + "\n";
        if (line == "[oxmgrd]") out += "list-limit = " + std::to_string(n) + "\n";
    }
    std::ofstream(path, std::ios::trunc) << out;
    if (!server.restart()) return false;
    server.liveClientConf();
    return true;
}

// The same for 100,000 users, added (in one transaction) the first time it runs, with the server's
// list-limit raised to let them come in one reply.
void BM_UserList100000(benchmark::State& state) {
    static const bool added = domain().ready && domain().server.addUsersWithoutPasswords("many", 100000) == 0 &&
                              raiseListLimit(domain().server, 100000);
    if (!added) return state.SkipWithError("could not add the users");
    listUsers(state, "many", 100000);
}
BENCHMARK(BM_UserList100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

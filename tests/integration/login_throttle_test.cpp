// Failed binds are throttled per client address and per account before any password is derived:
// a flood of bad binds against one account is refused unheard while an administrator logs in, and
// an address over its limit is refused whatever it sends.
#include "api_support.h"
#include "live_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr unsigned kLoginFailed = 0x1354A426u;
constexpr unsigned kThrottled = 0x15E40065u;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A server whose oxmgrd.conf has the extra lines given.
bool configure(LiveServer& server, const std::string& lines) {
    if (!server.ok() || server.stop() != 0) return false;
    std::ofstream(server.dataDir() + "/oxmgrd.conf", std::ios::app) << lines;
    return server.restart();
}

unsigned loginStatus(const std::string& rvConf, const std::string& user, const std::string& password) {
    unsigned status = 0;
    closeContext(openContext(rvConf, user, password, nullptr, status));
    return status;
}

TEST(LoginThrottle, AFloodAgainstOneAccountIsRefusedUnheardWhileTheAdministratorLogsIn) {
    LiveServer server;
    ASSERT_TRUE(configure(server,
                          "bind-failures-per-account = 5\nbind-failures-per-address = 100000\n"
                          "bind-throttle-window = 3600\n"))
        << server.error();
    ASSERT_EQ(server.addUser("victim", "Victim-pass-1"), 0);
    const std::string conf = server.liveClientConf();

    constexpr int kThreads = 4, kEach = 15;
    std::atomic<int> throttled{0}, started{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < kThreads; ++t)
        flood.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ++started;
                if (loginStatus(conf, "victim", "guess-" + std::to_string(t) + "-" + std::to_string(i)) == kThrottled)
                    ++throttled;
            }
        });
    while (started < kThreads * 2) std::this_thread::yield();
    // In the middle of the flood, from the same address: another account is not held back.
    EXPECT_EQ(loginStatus(conf, server.adminUser(), server.adminPassword()), 0u);
    for (std::thread& t : flood) t.join();

    // Every bind past the limit (and the binds already admitted when it was reached) was refused
    // before its password was derived.
    EXPECT_GE(throttled.load(), kThreads * kEach - 5 - kThreads);
    const std::string log = server.logOnce([](const std::string& text) {
        return occurrences(text, "bind user=victim peer=127.0.0.1") >= static_cast<std::size_t>(kThreads * kEach);
    });
    EXPECT_EQ(occurrences(log, "bind user=victim peer=127.0.0.1"), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_LE(occurrences(log, "user=victim peer=127.0.0.1:") - occurrences(log, "reason=throttled"),
              static_cast<std::size_t>(5 + kThreads));
    // Even the right password is not tried now, from this address.
    EXPECT_EQ(loginStatus(conf, "victim", "Victim-pass-1"), kThrottled);
    EXPECT_EQ(loginStatus(conf, server.adminUser(), server.adminPassword()), 0u);
}

// (The window's end is shown by the unit tests, with a clock of their own.)
TEST(LoginThrottle, AnAddressOverItsLimitIsRefusedEvenTheRightPassword) {
    LiveServer server;
    ASSERT_TRUE(configure(server, "bind-failures-per-address = 4\nbind-throttle-window = 3600\n")) << server.error();
    const std::string conf = server.liveClientConf();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loginStatus(conf, "nobody" + std::to_string(i), "guess"), kLoginFailed) << i;
    EXPECT_EQ(loginStatus(conf, server.adminUser(), server.adminPassword()), kThrottled);
    EXPECT_NE(server.logWith("bind user=sec_master peer=127.0.0.1:").find("bind user=sec_master peer=127.0.0.1:"),
              std::string::npos);
    EXPECT_NE(server.logWith("refused status=0x15E40065 reason=throttled").find("refused status=0x15E40065 reason=throttled"),
              std::string::npos);
}

}  // namespace

#include "oxmgrd/server_log.h"

#include "unit/ikm/test_pki.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using oxmgrd::ServerLog;

std::size_t lineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Lines from several threads reach the file whole, each thread's in its order, soon after they
// were written and without close().
TEST(ServerLog, LinesFromManyThreadsArriveWholeAndInOrder) {
    testpki::TempDir dir;
    const std::string path = dir.file("oxmgrd.log");
    ServerLog log;
    ASSERT_TRUE(log.open(path));
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i) log.write("command thread=%d n=%04d", t, i);
        });
    for (std::thread& w : writers) w.join();

    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lineCount(text = test_support::fileText(path)) < kThreads * kEach && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(lineCount(text), static_cast<std::size_t>(kThreads * kEach)) << "lines stayed in memory";

    int next[kThreads] = {};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int t = -1, n = -1;
        const std::size_t at = line.find(" command ");
        ASSERT_EQ(at, 24u) << line;  // the time stamp, then the line as written
        ASSERT_EQ(std::sscanf(line.c_str() + at, " command thread=%d n=%d", &t, &n), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(n, next[t]++) << line;
    }
    EXPECT_EQ(log.recent(ServerLog::kRecentLines).size(), ServerLog::kRecentLines);
}

// Lines that wait when the file is moved away for rotation belong to the old file; close()
// writes what waits.
TEST(ServerLog, ReopenAndCloseWriteWhatWaitsToTheFileItWasFor) {
    testpki::TempDir dir;
    const std::string path = dir.file("oxmgrd.log"), rotated = path + ".1";
    ServerLog log;
    ASSERT_TRUE(log.open(path));
    log.write("before rotation");
    ASSERT_EQ(std::rename(path.c_str(), rotated.c_str()), 0);
    ASSERT_TRUE(log.reopen());
    log.write("after rotation");
    log.close();
    log.write("after close");  // kept for the audit task only

    const std::string old = test_support::fileText(rotated), now = test_support::fileText(path);
    EXPECT_NE(old.find("before rotation\n"), std::string::npos) << old;
    EXPECT_EQ(old.find("after rotation"), std::string::npos) << old;
    EXPECT_NE(now.find("after rotation\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("before rotation"), std::string::npos) << now;
    EXPECT_EQ(now.find("after close"), std::string::npos) << now;
    EXPECT_EQ(log.recent(1).at(0).substr(24), " after close");
}

}  // namespace

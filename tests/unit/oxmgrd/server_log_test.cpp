#include "oxmgrd/domain/server_log.h"

#include "support/file_text.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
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

// A command's line is formatted later, by the log, yet reads as if written at once and keeps its
// place among the lines written around it.
TEST(ServerLog, CommandLinesAreFormattedInTheirPlace) {
    testpki::TempDir dir;
    const std::string path = dir.file("oxmgrd.log");
    ServerLog log;
    ASSERT_TRUE(log.open(path));
    const auto name = [](const char* text) { return std::make_shared<const std::string>(text); };
    log.write("bind user=alice ok");
    log.command({name("alice"), nullptr, 13400, 0, 0, 1.25});
    log.command({name("bob"), name("alice"), 7001, 0, 0x1005B3A1, 0.5});
    log.command({name("alice"), nullptr, 7002, 0x1005B38A, 0, 12.0});
    log.write("unbind user=alice");
    log.flush();

    const std::vector<std::string> expected = {
        "bind user=alice ok",
        "command principal=alice code=13400 status=0x00000000 duration=1.250ms",
        "command principal=bob sender=alice code=7001 status=0x00000000 warning=0x1005B3A1 duration=0.500ms",
        "command principal=alice code=7002 status=0x1005B38A duration=12.000ms",
        "unbind user=alice",
    };
    std::istringstream lines(test_support::fileText(path));
    std::vector<std::string> written;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GT(line.size(), 25u) << line;
        EXPECT_EQ(line[23], 'Z') << line;
        written.push_back(line.substr(25));
    }
    EXPECT_EQ(written, expected);
    std::vector<std::string> recent = log.recent(expected.size());
    for (std::string& line : recent) line.erase(0, 25);
    EXPECT_EQ(recent, expected);
}

}  // namespace

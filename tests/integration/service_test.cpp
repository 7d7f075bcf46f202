// oxmgrd as a service: SIGHUP reopens the log for log rotation, one server per data directory,
// a port file left by a crash is replaced, and the operator's `status` and `check`.
#include "live_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace oxmgrd_it;
using namespace std::chrono_literals;

namespace {

// Waits until path holds text (the server writes its log lines asynchronously to the signal).
bool waitForText(const LiveServer& server, const std::string& path, const std::string& text) {
    // Polls up to 500 times, 20 ms apart, so it gives up after about 10 seconds; each poll rereads
    // the whole file from the start.
    for (int i = 0; i < 500; ++i) {
        if (server.readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Renames the live log aside as a rotating tool would, then signals the server, which must create
// a fresh file under the old name and keep serving.
TEST(OxmgrdService, SighupReopensTheLogAfterRotation) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The rotated copy keeps the name of the log plus ".1", and the test never writes to it again.
    const std::string log = server.logFile(), rotated = log + ".1";
    std::filesystem::rename(log, rotated);
    for (int round = 0; round < 2; ++round) {
        // In round 1 the line from round 0 is already in the new file, so its wait returns at
        // once; that round only shows that a second signal is accepted.
        ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
        ASSERT_TRUE(waitForText(server, log, "log reopened")) << "round " << round;
    }
    // Still serving after the signals, writing to the new file only.
    ASSERT_EQ(server.addUser("dave", "dave-Pass-123"), 0);
    // `status` exits 0 only while the server runs, so this shows the server lived through both
    // signals.
    EXPECT_EQ(runOxmgrd({"status", "--data", server.dataDir()}).exitStatus, 0);
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The reopened log must be readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(server.stop(), 0);
    // The stop line lands only in the new file and the start line stays in the rotated one, which
    // shows the server writes to the reopened file and no longer to the renamed one.
    EXPECT_NE(server.readFile(log).find(" stop\n"), std::string::npos);
    EXPECT_EQ(server.readFile(rotated).find(" stop\n"), std::string::npos);
    EXPECT_NE(server.readFile(rotated).find(" start version="), std::string::npos);
}

TEST(OxmgrdService, OneServerPerDataDirectoryAndStatusTellsWhichRuns) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The status text must name the pid and port of this very server, in the form "running, pid N,
    // port P".
    ToolRun status = runOxmgrd({"status", "--data", server.dataDir()});
    EXPECT_EQ(status.exitStatus, 0) << status.output;
    EXPECT_NE(status.output.find("running, pid " + std::to_string(server.pid()) + ", port " +
                                 std::to_string(server.port())),
              std::string::npos)
        << status.output;

    // A second `serve` on the same data directory, with a 30-second limit, must fail with exit 1
    // and name the pid that holds the directory.
    ToolRun second = runOxmgrd({"serve", "--data", server.dataDir(), "--port", "0"}, 30s);
    EXPECT_EQ(second.exitStatus, 1) << second.output;
    EXPECT_NE(second.output.find("(0x15E40060): pid " + std::to_string(server.pid())), std::string::npos)
        << second.output;

    EXPECT_EQ(server.stop(), 0);
    status = runOxmgrd({"status", "--data", server.dataDir()});
    // Once stopped, `status` exits 3 and the pid file is gone, so a clean stop leaves nothing
    // behind.
    EXPECT_EQ(status.exitStatus, 3) << status.output;
    EXPECT_NE(status.output.find("not running"), std::string::npos) << status.output;
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() + "/oxmgrd.pid"));
}

TEST(OxmgrdService, ACrashedServersFilesAreReplacedAtTheNextStart) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The crash leaves the port file in place, unlike a clean stop; `status` then still exits 3
    // but reports the leftover file.
    server.crash();
    ASSERT_TRUE(std::filesystem::exists(server.dataDir() + "/oxmgrd.port"));
    ToolRun status = runOxmgrd({"status", "--data", server.dataDir()});
    EXPECT_EQ(status.exitStatus, 3) << status.output;
    EXPECT_NE(status.output.find("a port file was left behind"), std::string::npos) << status.output;

    ASSERT_TRUE(server.restart()) << server.error();
    // The port file is replaced, not appended to: it holds the new port in decimal and a single
    // newline.
    EXPECT_EQ(server.readFile(server.dataDir() + "/oxmgrd.port"), std::to_string(server.port()) + "\n");
    // The result of logWith is searched for the full message about removing the leftover port
    // file.
    EXPECT_NE(server.logWith("removed the port file").find("removed the port file of a server that did not stop cleanly"),
              std::string::npos);
    EXPECT_EQ(runOxmgrd({"status", "--data", server.dataDir()}).exitStatus, 0);
}

TEST(OxmgrdService, CheckFindsWhatWouldKeepTheServerFromStarting) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string dir = server.dataDir();
    // On a healthy store `check` exits 0 and names the store it looked at: the PostgreSQL schema
    // or the store.db file.
    ToolRun check = runOxmgrd({"check", "--data", dir});
    EXPECT_EQ(check.exitStatus, 0) << check.output;
    EXPECT_NE(check.output.find(onPostgres() ? "schema management of PostgreSQL database " : "store.db"),
              std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find(": integrity ok, schema "), std::string::npos) << check.output;
    // With --quiet a fully healthy check prints nothing at all.
    EXPECT_EQ(runOxmgrd({"check", "--data", dir, "--quiet"}).output, "");
    EXPECT_EQ(server.stop(), 0);

    // A key file opened to the group, and a store whose pages were overwritten (the database
    // guards its own pages: on PostgreSQL the key file alone).
    ASSERT_EQ(::chmod((dir + "/server.sth").c_str(), 0640), 0);
    if (!onPostgres()) {
        std::FILE* store = std::fopen((dir + "/store.db").c_str(), "r+b");
        ASSERT_NE(store, nullptr);
        // Writes 8192 'x' bytes from offset 4096, that is bytes 4096 to 12287, leaving the first
        // 4096 bytes of the file intact.
        std::fseek(store, 4096, SEEK_SET);
        const std::string junk(8192, 'x');
        std::fwrite(junk.data(), 1, junk.size(), store);
        std::fclose(store);
    }
    // With --quiet only the problems are printed, and exit 1 reports that at least one was found.
    check = runOxmgrd({"check", "--data", dir, "--quiet"});
    EXPECT_EQ(check.exitStatus, 1) << check.output;
    EXPECT_NE(check.output.find("problem: " + dir + "/server.sth has mode 0640, give it 0600"), std::string::npos)
        << check.output;
    if (!onPostgres()) {
        EXPECT_NE(check.output.find("problem: " + dir + "/store.db"), std::string::npos) << check.output;
        // The store problem must carry this status code in its text.
        EXPECT_NE(check.output.find("(0x15E40061)"), std::string::npos) << check.output;
    }
    // Quiet mode must not print "ok: " lines even for the checks that passed.
    EXPECT_EQ(check.output.find("ok: "), std::string::npos) << check.output;
}

}  // namespace

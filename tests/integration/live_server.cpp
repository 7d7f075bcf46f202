/*
 * Starts and controls oxmgrd and other programs as child processes for integration tests.
 * runProgram spawns a short-lived tool with both output streams on one pipe and collects that pipe
 * until it closes or the deadline passes. ServiceProcess forks a long-running server, sends its
 * output to files and polls the output file for a marker line. LiveServer builds on both:
 * makeTempDir and init (oxmgrd init, with the PostgreSQL hooks when chosen) come before start,
 * which takes the port from the marker line. stop, crash and restart all act on the one
 * ServiceProcess, and the destructor stops it before removing the temporary directory and any
 * database it made.
 */
#include "live_server.h"

#include "support/file_text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn, so each tool inherits the test's environment, OXADMIN_TEST_STORE
// included.
extern char** environ;

namespace oxmgrd_it {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits for pid to exit until deadline; its exit status, or -1 when it is still running.
int waitUntil(pid_t pid, Clock::time_point deadline, bool& exited) {
    exited = false;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exited = true;
            // A signal death maps to 128 plus the signal number, as a shell reports it: SIGTERM
            // (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0) {
            // exited is set here so callers do not go on to send SIGKILL to a pid that may no
            // longer be theirs.
            exited = true;  // not our child any more
            return -1;
        }
        // A deadline already passed returns after one check without sleeping;
        // ServiceProcess::start polls this way with Clock::now().
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(10ms);
    }
}

// The blocking waitpid after SIGKILL reaps the child, so no zombie is left.
void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// argv for exec, pointing into args.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers point into the strings' buffers: args must outlive argv and stay unchanged
    // until the exec.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

ToolRun runOxmgrd(const std::vector<std::string>& args, std::chrono::seconds limit) {
    return runProgram(OXMGRD_BINARY, args, limit);
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& args, std::chrono::seconds limit) {
    ToolRun run;
    int out[2];
    // On a failed pipe the run comes back with exitStatus -1 and no output; the dup2 copies in the
    // child do not carry the close-on-exec flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(all);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // stdin is /dev/null, so a tool that asks for input reads end of file instead of waiting.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        run.output = "cannot start " + program;
        return run;
    }
    const auto deadline = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        // A poll timeout or interruption loops back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        ssize_t n = ::read(out[0], buf, sizeof buf);
        // 0 means every copy of the write end is closed, usually because the program exited.
        if (n <= 0) break;
        run.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    bool exited = false;
    // One second beyond the read deadline lets a program that closed its output finish exiting;
    // one still running is killed and reported as -1.
    run.exitStatus = waitUntil(pid, deadline + 1s, exited);
    if (!exited) {
        killAndReap(pid);
        run.exitStatus = -1;
    }
    return run;
}

// A function-local static: one pointer shared by all callers, returned by reference so a
// registering file can assign it; while null, a PostgreSQL run fails in init.
const StoreHooks*& storeHooks() {
    static const StoreHooks* hooks = nullptr;
    return hooks;
}

// Only the exact value "postgresql" chooses PostgreSQL; unset or any other value means store.db.
bool onPostgres() {
    const char* store = std::getenv("OXADMIN_TEST_STORE");
    return store && std::string_view(store) == "postgresql";
}

bool LiveServer::makeTempDir() {
    // mkdtemp fills in the six X's in place and creates a directory of that unique name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "oxmgrd-it.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        error_ = "no temporary directory";
        return false;
    }
    tempDir_ = tmpl;
    // The data directory is not created here; the copying constructor makes it, and the other
    // passes it to oxmgrd init.
    dataDir_ = tempDir_ + "/data";
    return true;
}

LiveServer::LiveServer() {
    // Each step runs only after the one before succeeded; a failing step leaves error_ set, which
    // ok() reports.
    if (makeTempDir() && init()) start();
}

// database_ stays empty in this constructor, so destroying the copy never drops the store it
// shares with its sibling.
LiveServer::LiveServer(SameStoreAs sibling) {
    if (!makeTempDir()) return;
    std::error_code ec;
    std::filesystem::copy(sibling.other.dataDir(), dataDir_, std::filesystem::copy_options::recursive, ec);
    // What belongs to the running instance stays with it.
    for (const char* own : {"oxmgrd.pid", "oxmgrd.port", "oxmgrd.log"})
        std::filesystem::remove(dataDir_ + "/" + own, ec);
    if (ec) {
        error_ = "cannot copy " + sibling.other.dataDir() + ": " + ec.message();
        return;
    }
    // No init: the copied directory already holds an initialised domain.
    start();
}

LiveServer::~LiveServer() {
    // Stopped first, so no server process still writes into the directory being removed.
    stop();
    std::error_code ec;
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ec);
    if (!database_.empty() && storeHooks()) storeHooks()->dropDatabase(database_);
}

// Mode 0600 keeps the file readable by its owner only; a failed open or short write gives an empty
// path.
std::string LiveServer::writeSecret(const std::string& name, const std::string& text) {
    const std::string path = tempDir_ + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (ok) return path;
    }
    return {};
}

bool LiveServer::init() {
    const std::string pwFile = writeSecret("admin.pw", adminPassword_ + "\n");
    std::vector<std::string> args{"init", "--data", dataDir_, "--admin", admin_, "--password-file", pwFile};
    if (onPostgres()) {
        if (!storeHooks()) {
            error_ = "this program serves from store.db only";
            return false;
        }
        std::string error;
        // makeDatabase fills database_ and appends init's arguments for it, so it must run before
        // runOxmgrd uses args.
        if (!storeHooks()->makeDatabase(database_, args, error)) {
            error_ = error;
            return false;
        }
    }
    ToolRun r = runOxmgrd(args);
    if (r.exitStatus != 0) error_ = "oxmgrd init failed (" + std::to_string(r.exitStatus) + "): " + r.output;
    return r.exitStatus == 0;
}

std::optional<std::string> ServiceProcess::start(const std::string& program, const std::vector<std::string>& args,
                                                 const std::string& outFile, const std::string& errFile,
                                                 const std::string& marker) {
    error_.clear();
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(all);
    // A restart must not read the previous run's line.
    ::unlink(outFile.c_str());
    // Taken before the fork, so the child can tell that its parent died before prctl took effect.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec. The server goes with the test program, even
        // when that one crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent already gone would never send the death signal; the child exits with 126
        // instead of serving as an orphan.
        if (::getppid() != parent) ::_exit(126);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Every descriptor opened here is close-on-exec, and the dup2 copies on 0, 1 and 2 are
        // not, so only those reach the exec; setup failure exits with 126, a failed exec with 127.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // pid_ goes back to -1 so running() stays false after a failed fork.
    if (pid_ < 0) {
        pid_ = -1;
        error_ = "cannot start " + program;
        return std::nullopt;
    }
    // Sanitizer builds start slowly: the bound is generous, but it is a bound.
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        std::string out = test_support::fileText(outFile);
        std::size_t at = out.find(marker);
        std::size_t eol = at == std::string::npos ? at : out.find('\n', at);
        if (eol != std::string::npos) return out.substr(at + marker.size(), eol - at - marker.size());
        bool exited = false;
        // A deadline of now makes this one non-blocking check; a server that died before printing
        // is reaped and reported with its standard error.
        int status = waitUntil(pid_, Clock::now(), exited);
        if (exited) {
            pid_ = -1;
            error_ = program + " exited (" + std::to_string(status) + "): " + test_support::fileText(errFile);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    error_ = program + " did not say \"" + marker + "\": " + test_support::fileText(errFile);
    stop();
    return std::nullopt;
}

int ServiceProcess::stop(std::chrono::seconds limit) {
    // Never started, already stopped or crashed: -1 without any signal.
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    bool exited = false;
    int status = waitUntil(pid_, Clock::now() + limit, exited);
    if (!exited) {
        killAndReap(pid_);
        status = -1;
    }
    // Reset after a clean or a forced end alike, so a second stop returns -1.
    pid_ = -1;
    return status;
}

// No SIGTERM first, so the server gets no chance to clean up its files.
void ServiceProcess::crash() {
    if (pid_ <= 0) return;
    killAndReap(pid_);
    pid_ = -1;
}

bool LiveServer::start() {
    std::optional<std::string> address =
        process_.start(OXMGRD_BINARY, {"serve", "--data", dataDir_, "--port", "0"}, tempDir_ + "/serve.out",
                       tempDir_ + "/serve.err", "oxmgrd: listening on ");
    if (!address) {
        error_ = process_.error();
        return false;
    }
    port_ = static_cast<std::uint16_t>(std::atoi(address->substr(address->rfind(':') + 1).c_str()));
    if (port_ != 0) return true;
    error_ = "oxmgrd serve did not report its port";
    stop();
    return false;
}

int LiveServer::stop(std::chrono::seconds limit) { return process_.stop(limit); }

void LiveServer::crash() { process_.crash(); }

bool LiveServer::restart() {
    // While the process runs, this returns false and error_ keeps its old text.
    if (process_.running()) return false;
    error_.clear();
    return start();
}

int LiveServer::addUser(const std::string& user, const std::string& password, const std::vector<std::string>& flags) {
    // files_ makes each password file name unique: user-1.pw, user-2.pw and so on.
    const std::string pwFile = writeSecret("user-" + std::to_string(++files_) + ".pw", password + "\n");
    std::vector<std::string> args{"adduser", "--data", dataDir_, "--user", user, "--password-file", pwFile};
    args.insert(args.end(), flags.begin(), flags.end());
    return runOxmgrd(args).exitStatus;
}

int LiveServer::addUsersWithoutPasswords(const std::string& prefix, unsigned count) {
    return runOxmgrd({"adduser", "--data", dataDir_, "--user", prefix, "--count", std::to_string(count)}).exitStatus;
}

std::string LiveServer::liveClientConf() const {
    std::istringstream in(readFile(clientRvConf()));
    std::string out;
    for (std::string line; std::getline(in, line);)
        out += (line.rfind("master-port", 0) == 0 ? "master-port = " + std::to_string(port_) : line) + "\n";
    const std::string path = dataDir_ + "/client/rv-live.conf";
    std::ofstream(path) << out;
    return path;
}

std::vector<std::uint8_t> LiveServer::credential(const std::string& user, unsigned lifetimeSeconds) {
    // Shares the files_ counter with addUser, so credential files never collide with password
    // files.
    const std::string out = tempDir_ + "/cred-" + std::to_string(++files_);
    ToolRun r = runOxmgrd(
        {"credential", "--data", dataDir_, "--user", user, "--lifetime", std::to_string(lifetimeSeconds), "--out", out});
    if (r.exitStatus != 0) return {};
    std::string bytes = readFile(out);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string LiveServer::readFile(const std::string& path) const { return test_support::fileText(path); }

std::string LiveServer::logOnce(const std::function<bool(const std::string&)>& ready) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string log = readFile(logFile());
    // Polls every 10 ms for up to 10 s; the last log read comes back even when ready never held,
    // so callers still check it.
    while (!ready(log) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = readFile(logFile());
    }
    return log;
}

std::string LiveServer::logWith(const std::string& text) const {
    return logOnce([&](const std::string& log) { return log.find(text) != std::string::npos; });
}

}  // namespace oxmgrd_it

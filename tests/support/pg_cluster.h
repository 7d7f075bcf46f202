// A private PostgreSQL cluster for tests: initdb into a fresh temporary directory, a server that
// listens only on a Unix socket in that directory, password (SCRAM) authentication with a random
// password kept in a 0600 file, and a stop by the server's pid. initdb and postgres refuse to run
// as root: under root (as in CI) both run as the unprivileged account `nobody`, and the directory
// is given to it.
//
// The binaries are found in $OXADMIN_PG_BIN, else under /usr/lib/postgresql/<version>/bin (the
// newest), else on PATH. available() says whether there are any, for a test to skip without.
#pragma once

#include "support/file_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace oxtest {

class PgCluster {
public:
    static constexpr const char* kUser = "oxtest";
    static constexpr int kPort = 5432;  // names the socket file; nothing listens on TCP

    // The directory of initdb and postgres; empty when there is none.
    static std::string binDir() {
        if (const char* env = std::getenv("OXADMIN_PG_BIN"); env && *env) return env;
        std::string best;
        int bestVersion = 0;
        if (DIR* d = ::opendir("/usr/lib/postgresql")) {
            while (dirent* e = ::readdir(d)) {
                const int v = std::atoi(e->d_name);
                const std::string bin = std::string("/usr/lib/postgresql/") + e->d_name + "/bin";
                if (v > bestVersion && ::access((bin + "/initdb").c_str(), X_OK) == 0) {
                    bestVersion = v;
                    best = bin;
                }
            }
            ::closedir(d);
        }
        if (!best.empty()) return best;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "";
        for (std::size_t start = 0; start <= dirs.size();) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            const std::string dir = dirs.substr(start, end - start);
            if (!dir.empty() && ::access((dir + "/initdb").c_str(), X_OK) == 0) return dir;
            start = end + 1;
        }
        return "";
    }
    static bool available() { return !binDir().empty(); }

    // Makes and starts the cluster; throws std::runtime_error.
    PgCluster() : bin_(binDir()) {
        if (bin_.empty()) throw std::runtime_error("no PostgreSQL server binaries (scripts/bootstrap installs them)");
        char tmpl[] = "/tmp/oxadmin-pg-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        passwordFile_ = dir_ + "/password";
        writePrivate(passwordFile_, randomPassword());
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody) throw std::runtime_error("no account `nobody` to run PostgreSQL as");
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            // The server's account reads the password file during initdb only; the copy it reads
            // is its own.
            const std::string initPassword = dir_ + "/initdb-password";
            writePrivate(initPassword, test_support::fileText(passwordFile_));
            chown(dir_);
            chown(initPassword);
        }
        run({bin_ + "/initdb", "-D", data(), "-U", kUser, "--auth-local=scram-sha-256", "--auth-host=reject",
             "--pwfile=" + (uid_ ? dir_ + "/initdb-password" : passwordFile_), "-E", "UTF8", "--locale=C", "-N"});
        if (uid_) std::filesystem::remove(dir_ + "/initdb-password");
        start();
    }

    ~PgCluster() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A connection string for the database `postgres` (or dbname), without the password.
    std::string conninfo(const std::string& dbname = "postgres") const {
        return "postgresql://" + std::string(kUser) + "@/" + dbname + "?host=" + dir_ + "&port=" +
               std::to_string(kPort);
    }
    // The file holding the password, mode 0600, owned by the test's user.
    const std::string& passwordFile() const { return passwordFile_; }
    const std::string& directory() const { return dir_; }

    // Tests run without syncs; a benchmark that shows durable writes asks for them with
    // OXADMIN_TEST_PG_FSYNC=on.
    static const char* fsyncSetting() {
        const char* asked = std::getenv("OXADMIN_TEST_PG_FSYNC");
        return asked && std::string(asked) == "on" ? "fsync=on" : "fsync=off";
    }

    // Starts the server and waits until it accepts connections.
    void start() {
        if (pid_ > 0) return;
        std::vector<std::string> args = {bin_ + "/postgres",     "-D", data(), "-k", dir_, "-p", std::to_string(kPort),
                                         "-c", "listen_addresses=", "-c", fsyncSetting(), "-c",
                                         "max_connections=60"};
        pid_ = spawn(args, dir_ + "/server.log");
        const std::string socket = dir_ + "/.s.PGSQL." + std::to_string(kPort);
        for (int i = 0; i < 600; ++i) {
            if (::access((socket + ".lock").c_str(), F_OK) == 0 && ready()) return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("postgres exited at start: " + test_support::fileText(dir_ + "/server.log"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("postgres did not start in time");
    }

    // Stops the server (fast shutdown: sessions are ended) and waits for it, 60 seconds at most
    // before an immediate shutdown. start() runs it again on the same data and socket.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGINT);
        int status = 0;
        for (int i = 0; i < 1200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGQUIT);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    std::string data() const { return dir_ + "/data"; }

    static std::string randomPassword() {
        unsigned char bytes[18];
        if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
        static const char kHex[] = "0123456789abcdef";
        std::string out;
        for (unsigned char b : bytes) {
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        return out;
    }

    static void writePrivate(const std::string& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write " + path);
        ::close(fd);
    }

    void chown(const std::string& path) const {
        if (::chown(path.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot give " + path + " to nobody");
    }

    // Whether the server answers on its socket (pg_isready, as the server's user).
    bool ready() const {
        const std::string isready = bin_ + "/pg_isready";
        if (::access(isready.c_str(), X_OK) != 0) return true;
        const pid_t pid = spawn({isready, "-q", "-h", dir_, "-p", std::to_string(kPort), "-U", kUser}, "/dev/null");
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Runs args to its end; throws unless it succeeds.
    void run(const std::vector<std::string>& args) const {
        const std::string log = dir_ + "/setup.log";
        const pid_t pid = spawn(args, log);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(args[0] + " failed: " + test_support::fileText(log));
    }

    // Starts args with output to log, as the server's account when running as root.
    pid_t spawn(const std::vector<std::string>& args, const std::string& log) const {
        // Everything the child needs is made before fork: it only calls what is safe there.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            if (uid_ && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) ::_exit(126);
            // A test process that dies without stopping its cluster takes the server with it (set
            // after the change of user, which clears it).
            ::prctl(PR_SET_PDEATHSIG, SIGINT);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (fd >= 0) ::close(fd);
        return pid;
    }

    std::string bin_;
    std::string dir_;
    std::string passwordFile_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t pid_ = -1;
};

}  // namespace oxtest

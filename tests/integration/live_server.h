// A live oxmgrd for integration tests: `oxmgrd init` into a fresh temporary directory with a known
// administrator password, then `oxmgrd serve --port 0` as a child process, found by the
// "listening" line it prints. The destructor stops the server with SIGTERM (SIGKILL after a
// bounded wait) and removes the directory: no process or file is left behind.
//
// With OXADMIN_TEST_STORE=postgresql in the environment the domain's store is a fresh database
// of a private PostgreSQL cluster (support/pg_cluster.h), one for the whole test program;
// otherwise it is store.db in the data directory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd_it {

// What a run of the oxmgrd tool gave.
struct ToolRun {
    int exitStatus = -1;  // -1: it did not exit by itself within the limit (it was killed)
    std::string output;   // standard output and standard error together
};

// Runs the oxmgrd binary with args (no shell), stdin from /dev/null.
ToolRun runOxmgrd(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60));
// The same for any program.
ToolRun runProgram(const std::string& program, const std::vector<std::string>& args,
                   std::chrono::seconds limit = std::chrono::seconds(60));

// A server program started for a test as a child process, its standard output and error in
// files. It goes with the test program even when that one crashes.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess() { stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts program with args and waits until its standard output has a line beginning with
    // marker: the rest of that line, or nullopt with error() (the process is then stopped).
    std::optional<std::string> start(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& outFile, const std::string& errFile,
                                     const std::string& marker);
    // Sends SIGTERM and waits up to limit; the exit status, or -1 when it had to be killed.
    int stop(std::chrono::seconds limit = std::chrono::seconds(15));
    // Ends it with SIGKILL, as a crash would.
    void crash();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string error_;
};

// Whether the servers of this run keep their store in PostgreSQL (OXADMIN_TEST_STORE).
bool onPostgres();

// The PostgreSQL side of LiveServer, which live_store.cpp registers: only the integration suite
// links it (and libpq); other programs using LiveServer serve from store.db.
struct StoreHooks {
    // A fresh database for one server: its name, and init's arguments that choose it; false
    // with error.
    bool (*makeDatabase)(std::string& name, std::vector<std::string>& initArgs, std::string& error);
    void (*dropDatabase)(const std::string& name);
    // Stops the cluster (by its server's pid, sessions ended) and starts it again on the same data
    // directory and socket; false with error.
    bool (*stopDatabaseServer)(std::string& error);
    bool (*startDatabaseServer)(std::string& error);
};
const StoreHooks*& storeHooks();

class LiveServer {
public:
    // Makes the domain and starts the server; check ok() (and error()) before use.
    LiveServer();
    // A second server of other's domain: a copy of its data directory (keys, configuration),
    // serving the same PostgreSQL store from a port of its own.
    struct SameStoreAs {
        const LiveServer& other;
    };
    explicit LiveServer(SameStoreAs sibling);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    std::uint16_t port() const { return port_; }
    const std::string& dataDir() const { return dataDir_; }
    std::string clientRvConf() const { return dataDir_ + "/client/rv.conf"; }
    std::string logFile() const { return dataDir_ + "/oxmgrd.log"; }
    const std::string& adminUser() const { return admin_; }
    const std::string& adminPassword() const { return adminPassword_; }

    // oxmgrd adduser with a password and extra flags ("--admin", "--delegator"); the exit status.
    int addUser(const std::string& user, const std::string& password, const std::vector<std::string>& flags = {});
    // oxmgrd adduser --count: PREFIX1..PREFIXcount without passwords, in one transaction.
    int addUsersWithoutPasswords(const std::string& prefix, unsigned count);
    // A copy of the client's rv.conf naming the running server's (ephemeral) port; its path.
    std::string liveClientConf() const;
    // oxmgrd credential for user; empty when the tool failed.
    std::vector<std::uint8_t> credential(const std::string& user, unsigned lifetimeSeconds = 3600);

    // Sends SIGTERM and waits up to limit; the exit status, or -1 when it had to be killed.
    int stop(std::chrono::seconds limit = std::chrono::seconds(15));
    bool running() const { return process_.running(); }
    pid_t pid() const { return process_.pid(); }
    // Ends the server with SIGKILL, as a crash would (no clean-up of its files).
    void crash();
    // Starts the stopped (or crashed) server again on the same data directory; false with error().
    bool restart();

    std::string readFile(const std::string& path) const;
    // The server's log once ready(log) holds, or as it stands after 10 s: the server appends its
    // lines within moments of their events, not at once.
    std::string logOnce(const std::function<bool(const std::string&)>& ready) const;
    // The log once it has text.
    std::string logWith(const std::string& text) const;
    // The store calls below are defined by live_store.cpp.
    // Runs sql on the management store, as another process would (the server running or not):
    // store.db, or the domain's PostgreSQL database. Empty, or the error.
    std::string storeSql(const std::string& sql) const;
    // The files the store's data reaches disk in: store.db and its write-ahead log, or every file
    // of the PostgreSQL cluster's data directory (its tables and WAL).
    std::vector<std::string> storeFiles() const;
    // What query (one row, one integer column) gives on the management store; -1 on an error.
    long long storeNumber(const std::string& query) const;

private:
    bool init();
    bool start();
    std::string writeSecret(const std::string& name, const std::string& text);

    bool makeTempDir();

    std::string tempDir_;
    std::string dataDir_;
    std::string database_;  // on PostgreSQL: the database this server's domain made
    std::string admin_ = "sec_master";
    std::string adminPassword_ = "Adm1n-pass-phrase";
    std::uint16_t port_ = 0;
    ServiceProcess process_;
    int files_ = 0;
    std::string error_;
};

}  // namespace oxmgrd_it

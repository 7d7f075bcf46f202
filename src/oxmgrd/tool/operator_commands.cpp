// The operator's tools for a data directory: `oxmgrd status` (is a server running on it),
// `oxmgrd check` (can a server start from it: configuration, files and their modes, keys, store
// integrity), which only read (but for settling a key database's interrupted replacement, as any
// load of it does), and `oxmgrd unlock` (ends a user's lockout). None needs the server stopped.
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/domain_files.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/domain/server_config.h"
#include "oxmgrd/serve/service.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_location.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/ikm/keydb.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace oxmgrd {

namespace {

// LSB init-script convention, which service managers and scripts expect of "status".
constexpr int kStatusNotRunning = 3;

// A missing or unreadable file leaves the stream failed, so the result is an empty string.
// runStatus takes that as no port.
std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Collects the results of `check`. Lines from ok are hidden by quiet, but problems are always
// printed and counted. runCheck's exit status depends only on that count.
class Findings {
public:
    explicit Findings(bool quiet) : quiet_(quiet) {}
    void ok(const std::string& what) {
        if (!quiet_) std::printf("ok: %s\n", what.c_str());
    }
    void problem(const std::string& what) {
        ++problems_;
        std::printf("problem: %s\n", what.c_str());
    }
    int problems() const { return problems_; }

private:
    bool quiet_;
    int problems_ = 0;
};

// Keeps the permission bits, including setuid, setgid and sticky, as four octal digits. For
// example, st_mode 0100640 gives "0640".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A file (or directory) that must exist, belong to this user and be closed to group and others.
bool checkPrivate(Findings& f, const std::string& path, bool directory, bool required = true) {
    struct stat st {};
    // lstat does not follow a symlink, so a link in place of the file fails the type test below.
    // When required is false, a missing path returns false without a problem.
    if (::lstat(path.c_str(), &st) != 0) {
        if (required) f.problem(path + " is missing");
        return false;
    }
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        f.problem(path + (directory ? " is not a directory" : " is not a regular file"));
        return false;
    }
    // Wrong ownership is reported but does not make the result false. Only the type and mode
    // checks do.
    if (st.st_uid != ::geteuid()) f.problem(path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    // Any group or other bit fails. For example, 0640 has 040 set and is reported with the advice
    // to use 0600.
    if (st.st_mode & 077) {
        f.problem(path + " has mode " + octal(st.st_mode) + ", give it " + (directory ? "0700" : "0600"));
        return false;
    }
    return true;
}

// A PostgreSQL location has no file whose mode can be checked. A SQLite file that is missing or
// open to others is not inspected at all.
void checkStore(Findings& f, const std::string& location) {
    const std::string path = describeStore(location);
    if (!isPostgresStore(location) && !checkPrivate(f, path, false)) return;
    try {
        const StoreHealth health = inspectStore(location);
        const std::vector<std::string>& faults = health.faults;
        for (const std::string& fault : faults) f.problem(path + ": " + fault);
        const int version = health.version;
        const int latest = health.latest;
        // A schema newer than this server is a problem even when there are no faults. An older
        // schema is reported as ok with the version it will be brought to. When there are faults,
        // no ok line is printed.
        if (version > latest)
            f.problem(path + ": schema " + std::to_string(version) + " is newer than this server knows (" +
                      std::to_string(latest) + ")");
        else if (faults.empty())
            f.ok(path + ": integrity ok, schema " + std::to_string(version) +
                 (version < latest ? " (brought to " + std::to_string(latest) + " at the next start)" : ""));
    } catch (const StoreError& e) {
        f.problem(path + ": " + e.what());
    }
}

// Both the key database and its stash must pass the file checks before a load is tried. A failed
// load prints its status as eight hex digits, for example 0x0000002A.
void checkKeyDatabase(Findings& f, const std::string& kdb) {
    const std::string stash = oxikm::stashFileFor(kdb);
    if (!checkPrivate(f, kdb, false) || !checkPrivate(f, stash, false)) return;
    oxikm::KeyDatabase keys;
    if (std::uint32_t status = keys.load(kdb, stash)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", status);
        f.problem(kdb + " does not open with its stash: " + ox_i18n_msg(status) + " (" + code + ")");
        return;
    }
    f.ok(kdb + " opens with its stash");
}

}  // namespace

// Resolves --domain to a store. An empty name, or the configured domain in any letter case, gives
// the management store. Any other name is looked up in the management store. Returns 0 or a
// status, with detail filled in on failure.
std::uint32_t DomainFiles::findStore(const std::string& domain, std::string& path, std::string& name,
                                     std::string& detail) {
    if (domain.empty() || ::strcasecmp(domain.c_str(), config.domain.c_str()) == 0) {
        path = dir.store();
        name = config.domain;
        return 0;
    }
    // Rejects a malformed name before any store is opened.
    if (!isValidDomainName(domain)) {
        detail = "--domain: not a domain name";
        return oxstatus::kDomainUnknown;
    }
    try {
        std::unique_ptr<Store> management = Store::open(dir.store(), Store::Mode::Existing);
        std::optional<SecureDomain> row = management->findDomain(domain);
        // The store file name is validated before a path is built from it. A path that secureStore
        // leaves empty is treated as an unknown domain.
        if (!row || !isStoreFileName(row->storeFile)) {
            detail = domain;
            return oxstatus::kDomainUnknown;
        }
        path = dir.secureStore(row->storeFile);
        if (path.empty()) {
            detail = domain;
            return oxstatus::kDomainUnknown;
        }
        name = row->name;
        return 0;
    } catch (const StoreError& e) {
        detail = e.what();
        return e.status();
    }
}

// Ends a lockout after failed logins and clears the count; the account's other state (enabled,
// password) is left as it is. The way back in when every administrator is locked out.
int runUnlock(const Options& o) {
    const std::string user = o.get("user");
    if (user.empty()) return reportUsage("--user NAME is required");
    DomainFiles domain(o.get("data"));
    std::string detail, path, name;
    // The configuration must be loaded first, because findStore compares against config.domain and
    // opens dir.store().
    if (std::uint32_t status = domain.load(detail)) return reportFailure(status, detail);
    if (std::uint32_t status = domain.findStore(o.get("domain"), path, name, detail))
        return reportFailure(status, detail);
    std::int64_t failures = 0;
    bool locked = false;
    try {
        std::unique_ptr<Store> store = Store::open(path, Store::Mode::Existing);
        // The lookup and the clearing happen in one transaction. For an unknown user the function
        // returns before commit.
        Transaction tx(*store, true);
        std::optional<Principal> p = store->findPrincipal(user);
        if (!p) return reportFailure(oxstatus::kUserUnknown, user);
        // These are read before clearLoginFailures, so the log and the message report the state as
        // it was before the unlock.
        failures = p->failedLogins;
        locked = p->lockedAt.has_value();
        store->clearLoginFailures(p->id);
        tx.commit();
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    // Written only after the commit has succeeded. The log gets printable(user), while stdout gets
    // the name as given.
    domain.log.write("unlock user=%s domain=%s was-locked=%s failed-logins=%lld", printable(user).c_str(),
                     name.c_str(), locked ? "yes" : "no", static_cast<long long>(failures));
    std::printf("oxmgrd: user \"%s\" %s; %lld failed logins cleared\n", user.c_str(),
                locked ? "unlocked" : "was not locked", static_cast<long long>(failures));
    return 0;
}

// Exits with 0 when some process holds the pid file's lock, and 3 otherwise. A port file found
// with no holder is reported as left behind.
int runStatus(const Options& o) {
    const DataDir dir(o.get("data"));
    const std::optional<pid_t> pid = InstanceLock::holder(dir.pidFile());
    const std::string port = readFirstLine(dir.portFile());
    // A running holder with an empty or missing port file has not yet written its port.
    if (pid) {
        std::printf("oxmgrd: running, pid %ld, port %s, data %s\n", static_cast<long>(*pid),
                    port.empty() ? "(not listening yet)" : port.c_str(), dir.root().c_str());
        return 0;
    }
    std::printf("oxmgrd: not running, data %s%s\n", dir.root().c_str(),
                port.empty() ? "" : " (a port file was left behind; the next start replaces it)");
    return kStatusNotRunning;
}

int runCheck(const Options& o) {
    DataDir dir(o.get("data"));
    Findings f(o.flag("quiet"));
    // Everything else lies under the root, so a root that fails these checks ends the run at once.
    if (!checkPrivate(f, dir.root(), true)) return reportFailure(oxstatus::kCheckFailed, dir.root());

    ServerConfig config;
    std::string error;
    if (checkPrivate(f, dir.config(), false)) {
        if (std::uint32_t status = loadServerConfig(dir.config(), config, error))
            f.problem(dir.config() + ": " + ox_i18n_msg(status) + (error.empty() ? "" : ": " + error));
        else
            f.ok(dir.config() + ": domain " + config.domain + ", listens on " + config.listenAddress + ":" +
                 std::to_string(config.port));
        // This runs whenever the configuration file passes the file checks, even if it failed to
        // load. The store checks below then use whatever config holds.
        dir.useStore(managementStore(dir, config));
    }
    MasterKey key;
    if (checkPrivate(f, dir.masterKey(), false)) {
        if (key.load(dir.masterKey()) != 0)
            f.problem(dir.masterKey() + " is not a usable master key");
        else
            f.ok(dir.masterKey() + " loads");
    }
    checkKeyDatabase(f, dir.serverKdb());
    checkKeyDatabase(f, dir.caKdb());
    checkStore(f, dir.store());

    // Secure domains: on SQLite every store file there is (a domain's, or one left behind); on
    // PostgreSQL the schemas the management store lists.
    std::error_code ec;
    const std::filesystem::path domains = dir.file("domains");
    // On PostgreSQL the management store lists the domain stores. On SQLite the domains directory
    // is scanned instead.
    if (isPostgresStore(dir.store())) {
        try {
            for (const std::string& file : listedDomainStores(dir.store())) {
                const std::string location = dir.secureStore(file);
                // An empty location means secureStore refused the listed file name.
                if (location.empty())
                    f.problem("domain store " + file + " has a name this server does not make");
                else
                    checkStore(f, location);
            }
        } catch (const StoreError& e) {
            f.problem(describeStore(dir.store()) + ": the secure domains cannot be listed: " + e.what());
        }
    } else if (std::filesystem::is_directory(domains, ec) && checkPrivate(f, domains.string(), true)) {
        // Only files ending in .db are checked. If the iterator fails it sets ec, and the loop
        // simply ends.
        for (const auto& entry : std::filesystem::directory_iterator(domains, ec))
            if (entry.path().extension() == ".db") checkStore(f, entry.path().string());
    }
    // The log is made at start when missing; when present the server must be able to append.
    const std::string log = dir.resolve(config.logFile);
    // required is false, so a missing log file is no problem. Only a present one must pass the
    // mode checks and be writable.
    if (checkPrivate(f, log, false, false) && ::access(log.c_str(), W_OK) != 0) f.problem(log + " is not writable");

    // The count goes into the failure detail. For example, 2 gives "2 problems" and 1 gives "1
    // problem".
    if (f.problems() != 0)
        return reportFailure(oxstatus::kCheckFailed, std::to_string(f.problems()) + (f.problems() == 1 ? " problem" : " problems"));
    // quiet also hides this closing line, so a clean quiet run prints nothing.
    if (!o.flag("quiet")) std::printf("oxmgrd: %s is fit to serve\n", dir.root().c_str());
    return 0;
}

}  // namespace oxmgrd

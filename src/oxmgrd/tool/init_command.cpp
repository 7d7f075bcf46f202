// oxmgrd init: makes a new domain in a new (or empty) data directory. On any failure what was
// made is removed again, so a domain is either complete or absent.
#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/domain_pki.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/domain/server_config.h"
#include "oxmgrd/domain/version.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_location.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace oxmgrd {

namespace {

namespace fs = std::filesystem;

// The buffer is sized for an IPv6 address, which is large enough for either family.
bool isIpAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

bool isHostName(const std::string& host) {
    // Accepts up to 253 letters, digits, dots and hyphens whose first character is neither '.' nor
    // '-'. For example, "db-1.example" passes and "-db" fails.
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// Keeps first-seen order and drops duplicates, so "--host localhost" is listed once.
void addOnce(std::vector<std::string>& list, const std::string& value) {
    for (const std::string& v : list)
        if (v == value) return;
    list.push_back(value);
}

// The data directory, made (0700) or found empty; kDomainExists for anything else.
std::uint32_t prepareDirectory(const std::string& root, bool& created, std::string& detail) {
    created = false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at root is not a directory here and is
    // refused.
    if (::lstat(root.c_str(), &st) == 0) {
        std::error_code ec;
        // An error while reading the directory counts as "not empty", so only a directory known to
        // be empty is used.
        if (!S_ISDIR(st.st_mode) || !fs::is_empty(root, ec) || ec) {
            detail = root + " exists and is not an empty directory";
            return oxstatus::kDomainExists;
        }
        // An existing empty directory is set to 0700, as a new one is.
        if (::chmod(root.c_str(), 0700) != 0) {
            detail = root;
            return oxstatus::kFileNotWritten;
        }
        return 0;
    }
    if (::mkdir(root.c_str(), 0700) != 0) {
        detail = root + " (errno " + std::to_string(errno) + ")";
        return oxstatus::kFileNotWritten;
    }
    // created tells Undo whether to remove the directory itself or only what was put in it.
    created = true;
    return 0;
}

// Removes what a failed init made.
class Undo {
public:
    Undo(std::string root, bool created) : root_(std::move(root)), created_(created) {}
    // Unless keep() was called, this removes what init made. A directory init created is removed
    // whole; a directory that was found empty keeps itself and loses only its entries. Removal
    // errors go to ec and are ignored.
    ~Undo() {
        if (done_) return;
        std::error_code ec;
        if (created_) {
            fs::remove_all(root_, ec);
        } else {
            for (const auto& entry : fs::directory_iterator(root_, ec)) fs::remove_all(entry.path(), ec);
        }
    }
    void keep() { done_ = true; }

private:
    std::string root_;
    bool created_;
    bool done_ = false;
};

// All rows go in one transaction: the settings, the administrator, both groups, and the
// administrator's membership in the administrators group. The delegators group is made with no
// members.
std::uint32_t createStore(const DataDir& dir, const std::string& domain, const std::string& admin,
                          const std::string& passwordHash) {
    try {
        std::unique_ptr<Store> store = Store::open(dir.store(), Store::Mode::Create);
        Transaction tx(*store, true);
        store->setSetting("domain", domain);
        store->setSetting("created-at", std::to_string(std::time(nullptr)));
        store->setSetting("created-by-version", kServerVersion);
        NewPrincipal p;
        p.loginId = admin;
        p.dn = "cn=" + admin + ",o=" + domain;
        p.cn = admin;
        p.sn = admin;
        p.description = "Domain administrator";
        p.passwordHash = passwordHash;
        std::optional<std::int64_t> adminId = store->addPrincipal(p);
        std::optional<std::int64_t> admins = store->addGroup(
            {kAdministratorsGroup, std::string("cn=") + kAdministratorsGroup + ",o=" + domain, kAdministratorsGroup,
             "Administrators of the domain", ""});
        std::optional<std::int64_t> delegators = store->addGroup(
            {kDelegatorsGroup, std::string("cn=") + kDelegatorsGroup + ",o=" + domain, kDelegatorsGroup,
             "Principals that may act for others with a delegated credential", ""});
        // If any add returns nullopt, this returns kStoreFailure before commit is reached.
        if (!adminId || !admins || !delegators) return oxstatus::kStoreFailure;
        store->addMember(*admins, *adminId);
        tx.commit();
        return 0;
    } catch (const StoreError& e) {
        return e.status();
    }
}

// --user-config: a copy of the client rv.conf where the oxadmin tool of the user running init finds
// it without -c ($XDG_CONFIG_HOME/oxadmin/rv.conf, else ~/.config/oxadmin/rv.conf). An existing
// file is kept. The line to print about it.
std::string installUserConfig(const std::string& clientRvConf) {
    std::string target;
    // XDG_CONFIG_HOME is used before HOME, and a variable set to the empty string counts as unset.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) target = std::string(x) + "/oxadmin/rv.conf";
    else if (const char* h = std::getenv("HOME"); h && *h) target = std::string(h) + "/.config/oxadmin/rv.conf";
    if (target.empty()) return "oxadmin configuration not written: neither XDG_CONFIG_HOME nor HOME is set\n";
    std::error_code ec;
    if (fs::exists(target, ec)) return "oxadmin configuration kept: " + target + " exists (remove it to replace it)\n";
    // A failure to create the directories sets ec, so the copy is skipped and the returned line
    // carries the error.
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (!ec) fs::copy_file(clientRvConf, target, ec);
    if (ec) return "oxadmin configuration not written: " + target + ": " + ec.message() + "\n";
    ::chmod(target.c_str(), 0600);
    return "oxadmin configuration: " + target + " (the oxadmin tool reads it without -c)\n";
}

}  // namespace

int runInit(const Options& o) {
    const std::string domain = o.get("domain", "Default");
    const std::string admin = o.get("admin", "sec_master");
    const std::string host = o.get("host", "localhost");
    if (!isValidName(domain)) return reportUsage("--domain: 1 to 64 of A-Z a-z 0-9 . _ - @");
    if (!isValidName(admin)) return reportUsage("--admin: 1 to 64 of A-Z a-z 0-9 . _ - @");
    if (!isIpAddress(host) && !isHostName(host)) return reportUsage("--host: a host name or an IP address");
    // The port defaults to 7135 and must lie in 1 to 65535.
    std::optional<std::uint64_t> port = parseNumber(o.get("port", "7135"), 1, 65535);
    if (!port) return reportUsage("--port: 1 to 65535");
    // Checked before anything is made: a connection string never carries the password.
    if (o.has("store") && !isUsableStoreSetting(o.get("store")))
        return reportUsage("--store: a postgresql:// URI or libpq keyword string without a password "
                           "(give it with --store-password-file or in ~/.pgpass)");
    // A store password file is refused without --store, because the SQLite file store has no
    // password.
    if (o.has("store-password-file") && !o.has("store")) return reportUsage("--store-password-file: only with --store");

    std::string password, detail;
    if (std::uint32_t status = readPassword(o, password, detail)) return reportFailure(status, detail);
    // The password is read and hashed before the directory is touched, so a bad password leaves
    // nothing to undo.
    const std::string hash = hashPassword(password);
    oxrt::wipe(password);
    if (hash.empty()) return reportFailure(oxstatus::kKeyOperationFailed, "the password could not be hashed");

    bool created = false;
    const std::string given = o.get("data");
    if (std::uint32_t status = prepareDirectory(given, created, detail)) return reportFailure(status, detail);
    // Undo is made only after prepareDirectory succeeds, so a directory refused as not empty is
    // never cleared.
    Undo undo(given, created);
    std::error_code ec;
    // DataDir gets the canonical absolute path, and every file path init writes is derived from
    // it.
    DataDir dir(fs::canonical(given, ec).string());
    if (ec) return reportFailure(oxstatus::kFileNotWritten, given);

    std::vector<std::string> dnsNames, ips;
    if (isIpAddress(host)) addOnce(ips, host); else addOnce(dnsNames, host);
    addOnce(dnsNames, "localhost");
    addOnce(ips, "127.0.0.1");
    addOnce(ips, "::1");

    DomainCa ca;
    MasterKey masterKey;
    ServerConfig config;
    config.domain = domain;
    config.port = static_cast<std::uint16_t>(*port);
    config.store = o.get("store");
    config.storePasswordFile = o.get("store-password-file");
    // dir.store() then names the chosen location, file or PostgreSQL schema, for both createStore
    // and the drop after a failure.
    dir.useStore(managementStore(dir, config));
    bool storeMade = false;
    const std::string clientKdb = dir.clientKdb(admin);
    struct Step {
        const char* what;
        std::uint32_t status;
    };
    // The steps run in order and stop at the first non-zero status, which is returned with the
    // step's name. The CA comes first because the server and client key steps use it.
    auto run = [&]() -> Step {
        if (auto s = ca.create(dir, domain)) return {"domain CA", s};
        if (auto s = ca.writeServerKeys(dir, dnsNames, ips)) return {"server key database", s};
        if (auto s = masterKey.create(dir.masterKey())) return {"master key", s};
        if (auto s = createStore(dir, domain, admin, hash)) return {"store", s};
        // Set only after createStore succeeds, so the drop below never touches a schema that init
        // did not make.
        storeMade = true;
        if (auto s = writeServerConfig(dir.config(), config)) return {"oxmgrd.conf", s};
        // The client directory must exist before the client key database and rv.conf are written
        // into it.
        if (::mkdir(dir.clientDir().c_str(), 0700) != 0) return {"client directory", oxstatus::kFileNotWritten};
        if (auto s = ca.writeClientKeys(dir, admin)) return {"client key database", s};
        if (auto s = writeClientConf(dir.clientRvConf(), {host, config.port, domain, clientKdb,
                                                          oxikm::stashFileFor(clientKdb)}))
            return {"client rv.conf", s};
        return {nullptr, 0};
    };
    Step failed = run();
    if (failed.status) {
        // Undo removes only files under the data directory, and a PostgreSQL store lives in a
        // database schema outside it, so that schema is dropped here.
        if (storeMade && isPostgresStore(dir.store())) {
            try {
                dropPostgresStore(dir.store());
            } catch (const StoreError&) {
                // Reported below with the step that failed; the schema is left for the operator.
            }
        }
        return reportFailure(failed.status, std::string("creating the ") + failed.what);
    }
    // Everything after keep() runs with the domain kept. installUserConfig only returns a line to
    // print, so a failure there does not remove the domain.
    undo.keep();
    const std::string userConfig = o.has("user-config") ? installUserConfig(dir.clientRvConf()) : std::string();

    std::string names;
    for (const auto& n : dnsNames) names += (names.empty() ? "" : ", ") + n;
    // Every IP is prefixed with ", " because dnsNames always holds "localhost", so names is never
    // empty at this point.
    for (const auto& n : ips) names += ", " + n;
    // %-23s pads the store name to the width of the other file names so the descriptions line up.
    std::printf(
        "oxmgrd: domain \"%s\" created in %s\n"
        "  ca.kdb, ca.sth          the domain's certificate authority (its private key: keep it safe)\n"
        "  server.kdb, server.sth  \"%s\" certificate for %s, trusting \"%s\"\n"
        "  master.key              the key that signs delegated credentials\n"
        "  %-23s the policy store: administrator \"%s\" in group \"%s\"; group \"%s\"\n"
        "  oxmgrd.conf             listens on %s:%u, logs to %s\n"
        "  client/%s.kdb, .sth, client/rv.conf  the client kit of \"%s\"\n"
        "Start the server with: oxmgrd serve --data %s\n%s",
        domain.c_str(), dir.root().c_str(), kServerLabel, names.c_str(), kCaLabel,
        config.store.empty() ? "store.db" : "PostgreSQL", admin.c_str(),
        kAdministratorsGroup, kDelegatorsGroup, config.listenAddress.c_str(), static_cast<unsigned>(config.port),
        config.logFile.c_str(), admin.c_str(), admin.c_str(), dir.root().c_str(), userConfig.c_str());
    return 0;
}

}  // namespace oxmgrd

// oxmgrd serve: runs the domain of a data directory until SIGTERM or SIGINT.
#include "oxmgrd/commands/audit_trail.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/domain_pki.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/server_config.h"
#include "oxmgrd/domain/server_registry.h"
#include "oxmgrd/domain/version.h"
#include "oxmgrd/serve/service.h"
#include "oxmgrd/serve/session.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/ikm/keydb.h"
#include "runtime/mts/server.h"
#include "runtime/mts/stop_on_signal.h"
#include "runtime/svc/statuses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

namespace oxmgrd {

namespace {

// Replaces path with text through a temporary file, so that a reader never sees half of it.
bool writeSmallFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Registers this server in the domain's store under its host's name, with the address it
// listens on; throws StoreError.
void registerThisServer(const std::string& storePath, const ServerRecord& record) {
    std::unique_ptr<Store> store = Store::open(storePath, Store::Mode::Existing);
    Transaction tx(*store, true);
    registerSelf(*store, record, static_cast<std::int64_t>(std::time(nullptr)));
    tx.commit();
}

// A hash of a random password, for unknown users to be checked against: of the cost new
// passwords get, so that an unknown user takes as long as a known one.
std::string makeDecoyHash(const PasswordHashParams& params) {
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) return {};
    return hashPassword(std::string_view(reinterpret_cast<const char*>(random), sizeof random), params);
}

}  // namespace

int runServe(const Options& o) {
    DataDir dir(o.get("data"));
    ServerConfig config;
    std::string detail;
    if (std::uint32_t status = loadServerConfig(dir.config(), config, detail)) return reportFailure(status, detail);
    dir.useStore(managementStore(dir, config));
    if (o.has("port")) {
        std::optional<std::uint64_t> port = parseNumber(o.get("port"), 0, 65535);
        if (!port) return reportUsage("--port: 0 (any free port) to 65535");
        config.port = static_cast<std::uint16_t>(*port);
    }
    if (o.has("listen")) config.listenAddress = o.get("listen");
    if (config.listenAddress.empty()) return reportUsage("--listen: an address");
    // The server holds passwords (binds, new users) and the domain's keys in memory: a core dump
    // would write them to disk, so there is none unless the configuration asks for one.
    if (!config.allowCoreDumps) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }

    // One server per data directory; a port file a dead server left is replaced below.
    InstanceLock instance;
    if (std::uint32_t status = instance.acquire(dir.pidFile(), detail)) return reportFailure(status, detail);
    const bool stalePortFile = ::access(dir.portFile().c_str(), F_OK) == 0;
    if (stalePortFile) ::unlink(dir.portFile().c_str());

    ServerLog log;
    const std::string logFile = dir.resolve(config.logFile);
    if (!log.open(logFile)) return reportFailure(oxstatus::kFileNotWritten, logFile);
    if (stalePortFile) log.write("removed the port file of a server that did not stop cleanly");
    // Before the server makes its threads, so that they all leave SIGHUP to this one.
    HangupReopensLog reopenOnHangup(log);

    MasterKey masterKey;
    if (std::uint32_t status = masterKey.load(dir.masterKey())) return reportFailure(status, dir.masterKey());
    // The CA signs the certificates of servers configured into the domain. A site may keep its
    // CA key elsewhere: then only those commands are refused.
    DomainCa ca;
    const bool haveCa = ca.load(dir) == 0;
    if (!haveCa) log.write("no usable CA key database at %s: servers cannot be configured", dir.caKdb().c_str());
    int schema = 0;
    try {
        // Brings the schema up to date once, before any session opens its own connection.
        schema = Store::open(dir.store(), Store::Mode::Existing)->schemaVersion();
    } catch (const StoreError& e) {
        log.write("start failed: %s", e.what());
        return reportFailure(e.status(), e.what());
    }

    ServerContext context;
    context.storePath = dir.store();
    PolicyCache policy;
    context.identity = {config.domain, kServerVersion, &log, &policy};
    context.identity.configFile = dir.config();
    context.identity.listLimit = config.listLimit;
    context.identity.auditRetentionDays = config.auditRetentionDays;
    context.identity.passwordHash.iterations = config.passwordHashIterations;
    context.dispatcher = &Dispatcher::standard();
    context.masterKey = &masterKey;
    context.log = &log;
    ServerRuntime runtime;
    runtime.startedAt = static_cast<std::int64_t>(std::time(nullptr));
    runtime.keyFile = dir.serverKdb();
    runtime.stashFile = oxikm::stashFileFor(dir.serverKdb());
    context.identity.masterKey = &masterKey;
    context.identity.ca = haveCa ? &ca : nullptr;
    context.identity.runtime = &runtime;
    LoginThrottle throttle(
        {config.bindFailuresPerAddress, config.bindFailuresPerAccount, config.bindThrottleWindowSec});
    context.throttle = &throttle;
    context.decoyHash = makeDecoyHash(context.identity.passwordHash);
    if (context.decoyHash.empty()) return reportFailure(oxstatus::kKeyOperationFailed, "no random bytes");
    // Made from the finished identity, which every domain copies.
    std::unique_ptr<DomainRegistry> domains;
    try {
        domains = std::make_unique<DomainRegistry>(
            dir, context.identity, context.identity.passwordHash,
            StorePoolLimits{config.storeConnections, std::chrono::seconds(config.storeConnectionWaitSec)});
    } catch (const StoreError& e) {
        log.write("start failed: %s", e.what());
        return reportFailure(e.status(), e.what());
    }
    context.domains = domains.get();
    try {
        if (const std::size_t pruned = pruneAuditTrails(*domains, config.auditRetentionDays))
            log.write("audit trail: %zu records older than %u days removed", pruned, config.auditRetentionDays);
    } catch (const StoreError& e) {
        log.write("audit trail not pruned: %s", e.what());
    }

    MTSServerConfig listen;
    listen.bindAddress = config.listenAddress;
    listen.port = config.port;
    listen.keyringFile = dir.serverKdb();
    listen.keyringStashFile = oxikm::stashFileFor(dir.serverKdb());
    listen.readTimeoutSec = config.readTimeoutSec;
    listen.workerThreads = config.workerThreads;
    listen.handshakeTimeoutSec = config.handshakeTimeoutSec;
    listen.bindTimeoutSec = config.bindTimeoutSec;
    listen.frameTimeoutSec = config.frameTimeoutSec;
    listen.maxConnections = config.maxConnections;
    listen.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    MTSServer server(listen, [&context](const MTSPeerInfo& peer) {
        return std::make_unique<Session>(context, peer);
    });
    if (std::uint32_t status = server.start()) {
        log.write("start failed: status=0x%08X listen=%s:%u", status, config.listenAddress.c_str(),
                  static_cast<unsigned>(config.port));
        return reportFailure(status, config.listenAddress + ":" + std::to_string(config.port));
    }
    ::signal(SIGPIPE, SIG_IGN);
    StopOnSignal stopper(server);

    const unsigned port = server.port();
    // Sessions are served only from run() on, so they see the record whole.
    runtime.self = {ownServerName(hostName()), "the management server of domain " + config.domain, "", hostName(),
                    port, 0, versionNumber(kServerVersion), true};
    try {
        registerThisServer(dir.store(), runtime.self);
    } catch (const StoreError& e) {
        log.write("start failed: registering as %s: %s", runtime.self.name.c_str(), e.what());
        return reportFailure(e.status(), e.what());
    }
    if (!writeSmallFile(dir.portFile(), std::to_string(port) + "\n"))
        log.write("the port file %s could not be written", dir.portFile().c_str());
    log.write("start version=%s domain=%s server=%s schema=%d listen=%s:%u workers=%d", kServerVersion,
              config.domain.c_str(), runtime.self.name.c_str(), schema, config.listenAddress.c_str(), port,
              config.workerThreads > 0 ? config.workerThreads : static_cast<int>(std::thread::hardware_concurrency()));
    std::printf("oxmgrd: listening on %s:%u\n", config.listenAddress.c_str(), port);
    std::fflush(stdout);

    server.run();

    ::unlink(dir.portFile().c_str());
    log.write("stop");
    return 0;
}

}  // namespace oxmgrd

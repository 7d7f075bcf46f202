// oxmgrd.conf, the server's stanza file:
//
//   [oxmgrd]
//   domain = Default
//   listen-address = 127.0.0.1
//   port = 7135
//   log-file = oxmgrd.log
//   worker-threads = 0
//   read-timeout = 300
//   credential-lifetime = 3600
//
// log-file: a relative name is taken within the data directory. worker-threads: commands run at
// once (0: one per core); connections are held by one I/O thread whatever their number.
// read-timeout: seconds an idle bound connection is kept. handshake-timeout, bind-timeout and
// frame-timeout (seconds): what a TLS handshake, a connection's first successful bind and one
// frame (counted from its first byte) must finish within. max-connections and
// max-connections-per-address: connections held at once, in all and from one client address.
// allow-core-dumps = yes lets the server dump core (it holds passwords and keys: off by default).
// credential-lifetime: the default lifetime, in seconds, of the credentials `oxmgrd credential`
// mints.
// audit-retention: days the audit trail keeps a record (0: for ever).
// store: where the domain's data is: absent, store.db in the data directory (SQLite); a
// postgresql:// URI or a libpq keyword string, a PostgreSQL database, which holds the management
// store and each secure domain's as schemas. It never holds the password (one that does is
// refused): store-password-file names a file of mode 0600 whose first line is it, else libpq
// finds it in its own password file (~/.pgpass, PGPASSFILE).
// store-connections: the connections to each domain's store kept open at most (a command borrows
// one and gives it back with its reply); store-connection-wait: seconds a command waits for one
// when all are lent before it fails with kStoreBusy.
// Values not in the file keep their defaults; a value out of range refuses the whole file.
#pragma once

#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/password_hash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd {

struct ServerConfig {
    std::string domain = "Default";
    std::string listenAddress = "127.0.0.1";
    std::uint16_t port = 7135;
    std::string logFile = "oxmgrd.log";
    int workerThreads = 0;
    int readTimeoutSec = 300;
    int handshakeTimeoutSec = 5;
    int bindTimeoutSec = 30;
    int frameTimeoutSec = 30;
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 2000;
    bool allowCoreDumps = false;
    std::uint32_t credentialLifetimeSec = 3600;
    std::uint32_t listLimit = 50000;  // the most names one directory listing returns
    // Failed binds allowed per window before binds are refused unheard (login_throttle.h).
    std::uint32_t bindFailuresPerAddress = 20;
    std::uint32_t bindFailuresPerAccount = 10;
    std::uint32_t bindThrottleWindowSec = 60;
    // Days an audit record is kept (audit_trail.h); 0: for ever.
    std::uint32_t auditRetentionDays = 90;
    // The cost of the login passwords hashed from now on (stored hashes keep their own).
    unsigned passwordHashIterations = PasswordHashParams{}.iterations;
    std::string store;              // empty: store.db
    std::string storePasswordFile;  // empty: libpq's password file
    // Each domain's pool of store connections (domain_stores.h): the most open at once, and how
    // long a command waits for one when all are lent.
    unsigned storeConnections = 20;
    unsigned storeConnectionWaitSec = 10;
};

// 0 or kConfigInvalid; error names the file and the key at fault.
std::uint32_t loadServerConfig(const std::string& path, ServerConfig& out, std::string& error);
// The management store's location the configuration names, for DataDir::useStore: empty for the
// data directory's store.db.
std::string managementStore(const DataDir& dir, const ServerConfig& config);

// 0 or kFileNotWritten.
std::uint32_t writeServerConfig(const std::string& path, const ServerConfig& config);

// Points the configuration at another store (store empty: store.db), setting or removing store and
// store-password-file and leaving every other line as it is. 0, kConfigInvalid or kFileNotWritten.
std::uint32_t setServerStore(const std::string& path, const std::string& store, const std::string& passwordFile);

// cfgRemoveValue on the server's own file: removes one key of [oxmgrd] (with values, only when
// they are the key's value), so that the setting returns to its default at the next start.
// "domain" names the server's data and stays. 0, kConfigKeyFixed (no key, another stanza, a key
// without a default), kStanzaEntryMissing (the key or value is not there),
// kConfigInvalid (the file does not read) or kFileNotWritten. Written atomically.
std::uint32_t removeServerConfigValue(const std::string& path, const std::string& stanza, const std::string& key,
                                      const std::vector<std::string>& values);

}  // namespace oxmgrd

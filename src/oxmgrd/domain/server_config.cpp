/*
 * Reads, writes and edits the server's [oxmgrd] stanza file. loadServerConfig fills a fresh
 * ServerConfig through a Reader that range-checks each key present and keeps only the first
 * failure. It then cross-checks domain, store and password file, and copies the result to out only
 * when everything passed. removeServerConfigValue and setServerStore load the existing file,
 * change one or two entries and store it back. writeServerConfig builds a new file from a header
 * text and the main settings.
 */
#include "oxmgrd/domain/server_config.h"

#include "oxmgrd/domain/credentials.h"
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/store_location.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

namespace oxmgrd {

namespace {

// Every key is read from and written to this one stanza.
constexpr const char* kStanza = "oxmgrd";

// Stanza and key names from callers are matched without regard to case.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The settings that fall back to a default when their key goes.
constexpr const char* kRemovable[] = {"listen-address", "port", "log-file", "worker-threads", "read-timeout",
                                      "handshake-timeout", "bind-timeout", "frame-timeout", "max-connections",
                                      "max-connections-per-address", "allow-core-dumps", "credential-lifetime",
                                      "list-limit", "bind-failures-per-address", "bind-failures-per-account",
                                      "bind-throttle-window", "audit-retention", "password-hash-iterations",
                                      "store-connections", "store-connection-wait"};

// Copies typed values from the stanza into caller fields; a key absent from the file leaves its
// field at the default. Once a call fails, every later call does nothing.
class Reader {
public:
    Reader(const ZStanzaFileProperties_6_0& file, std::string& error) : file_(file), error_(error) {}
    bool ok() const { return ok_; }

    // A value that is present but empty is an error; it does not reset the setting to its default.
    void text(const char* key, std::string& out) {
        if (!ok_ || !file_.exists(kStanza, key)) return;
        std::string value = file_.getValue(kStanza, key).str();
        if (value.empty()) return fail(key);
        out = std::move(value);
    }

    // from_chars rejects signs, spaces and values beyond 64 bits, and the end test rejects
    // trailing text. For example, port "70000" exceeds 65535 and fails, while "80" sets 80. The
    // range is checked before narrowing to T.
    template <typename T>
    void number(const char* key, std::uint64_t min, std::uint64_t max, T& out) {
        if (!ok_ || !file_.exists(kStanza, key)) return;
        std::string value = file_.getValue(kStanza, key).str();
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < min || n > max)
            return fail(key);
        out = static_cast<T>(n);
    }

    // Only these exact lowercase words are accepted, so "Yes" or "1" fails.
    void flag(const char* key, bool& out) {
        if (!ok_ || !file_.exists(kStanza, key)) return;
        const std::string value = file_.getValue(kStanza, key).str();
        if (value == "yes" || value == "true")
            out = true;
        else if (value == "no" || value == "false")
            out = false;
        else
            fail(key);
    }

    // Only the first failing key's message is kept, so the reported error names that key.
    void fail(const char* key) {
        if (ok_) error_ = std::string("[") + kStanza + "] " + key + " is missing a valid value";
        ok_ = false;
    }

private:
    const ZStanzaFileProperties_6_0& file_;
    std::string& error_;
    bool ok_ = true;
};

}  // namespace

std::uint32_t loadServerConfig(const std::string& path, ServerConfig& out, std::string& error) {
    ZStanzaFileProperties_6_0 file;
    try {
        file.load(path.c_str());
    } catch (const ZException_6_0& e) {
        // A load failure returns the library's message without the path prefix that key failures
        // get below.
        error = e.what();
        return oxstatus::kConfigInvalid;
    }
    // Values are read into a fresh copy, so out is untouched on any failure.
    ServerConfig next;
    Reader r(file, error);
    r.text("domain", next.domain);
    r.text("listen-address", next.listenAddress);
    r.number("port", 0, 65535, next.port);
    r.text("log-file", next.logFile);
    r.number("worker-threads", 0, 256, next.workerThreads);
    r.number("read-timeout", 1, 86400, next.readTimeoutSec);
    r.number("handshake-timeout", 1, 300, next.handshakeTimeoutSec);
    r.number("bind-timeout", 1, 3600, next.bindTimeoutSec);
    r.number("frame-timeout", 1, 3600, next.frameTimeoutSec);
    r.number("max-connections", 1, 1000000, next.maxConnections);
    r.number("max-connections-per-address", 1, 1000000, next.maxConnectionsPerAddress);
    r.flag("allow-core-dumps", next.allowCoreDumps);
    r.number("credential-lifetime", 1, kMaxCredentialLifetime, next.credentialLifetimeSec);
    r.number("list-limit", 1, 1000000, next.listLimit);
    r.number("bind-failures-per-address", 0, 1000000, next.bindFailuresPerAddress);
    r.number("bind-failures-per-account", 0, 1000000, next.bindFailuresPerAccount);
    r.number("bind-throttle-window", 1, 86400, next.bindThrottleWindowSec);
    r.number("audit-retention", 0, 36500, next.auditRetentionDays);
    r.number("password-hash-iterations", kMinIterations, kMaxIterations, next.passwordHashIterations);
    r.text("store", next.store);
    r.text("store-password-file", next.storePasswordFile);
    r.number("store-connections", 1, 10000, next.storeConnections);
    r.number("store-connection-wait", 1, 3600, next.storeConnectionWaitSec);
    // The domain passes isValidName even when absent from the file, so the default is checked too.
    if (r.ok() && !isValidName(next.domain)) r.fail("domain");
    if (r.ok() && !next.store.empty()) {
        // Checked now so that a password in the string is refused before anything uses it.
        try {
            // Fails the key either when the store does not name PostgreSQL or when
            // checkConnectionString throws StoreError.
            if (!namesPostgres(next.store)) r.fail("store");
            else postgresql::checkConnectionString(next.store);
        } catch (const StoreError&) {
            r.fail("store");
        }
    }
    // A password file is refused when no store string is set.
    if (r.ok() && next.store.empty() && !next.storePasswordFile.empty()) r.fail("store-password-file");
    if (!r.ok()) {
        // The path is prepended to the Reader's message.
        error = path + ": " + error;
        return oxstatus::kConfigInvalid;
    }
    out = std::move(next);
    return 0;
}

std::uint32_t removeServerConfigValue(const std::string& path, const std::string& stanza, const std::string& key,
                                      const std::vector<std::string>& values) {
    // With an empty path there is no server file to edit.
    if (path.empty()) return oxstatus::kInvalidArgument;
    if (key.empty() || !equalsIgnoringCase(stanza, kStanza)) return oxstatus::kConfigKeyFixed;
    const auto removable = [&](const char* k) { return equalsIgnoringCase(key, k); };
    // Only keys in kRemovable may go; domain, store and store-password-file are not listed and so
    // stay.
    if (std::none_of(std::begin(kRemovable), std::end(kRemovable), removable)) return oxstatus::kConfigKeyFixed;
    ZStanzaFileProperties_6_0 file;
    try {
        file.load(path.c_str());
    } catch (const ZException_6_0&) {
        return oxstatus::kConfigInvalid;
    }
    if (!file.exists(kStanza, key.c_str())) return oxstatus::kStanzaEntryMissing;
    const std::string current = file.getValue(kStanza, key.c_str()).str();
    // Each given value must equal the current one; with no values the key goes whatever it holds.
    for (const std::string& v : values)
        if (v != current) return oxstatus::kStanzaEntryMissing;
    try {
        // Nothing is written unless the key and values matched. A failure in either the delete or
        // the store reports kFileNotWritten.
        file.deleteEntry(kStanza, key.c_str());
        file.store();
    } catch (const ZException_6_0&) {
        return oxstatus::kFileNotWritten;
    }
    return 0;
}

// An empty store removes store-password-file too, whatever passwordFile holds, so this function
// leaves no password file without a store.
std::uint32_t setServerStore(const std::string& path, const std::string& store, const std::string& passwordFile) {
    ZStanzaFileProperties_6_0 file;
    try {
        file.load(path.c_str());
    } catch (const ZException_6_0&) {
        return oxstatus::kConfigInvalid;
    }
    try {
        // put sets a non-empty value, or removes the key for an empty one, skipping keys that are
        // not there.
        const auto put = [&](const char* key, const std::string& value) {
            if (!value.empty())
                file.setValue(kStanza, key, value.c_str());
            else if (file.exists(kStanza, key))
                file.deleteEntry(kStanza, key);
        };
        put("store", store);
        put("store-password-file", store.empty() ? std::string() : passwordFile);
        file.store();
    } catch (const ZException_6_0&) {
        return oxstatus::kFileNotWritten;
    }
    return 0;
}

std::string managementStore(const DataDir& dir, const ServerConfig& config) {
    if (config.store.empty()) return {};
    const std::string passwordFile =
        config.storePasswordFile.empty() ? std::string() : dir.resolve(config.storePasswordFile);
    return postgresStore(config.store, passwordFile, "management");
}

// Writes only domain, listen address, port, log file, worker threads, read timeout and credential
// lifetime, plus the store keys when set. Every other setting takes its default at the next load.
std::uint32_t writeServerConfig(const std::string& path, const ServerConfig& c) {
    try {
        ZStanzaFileProperties_6_0 file;
        file.loadFromString(
            "# oxmgrd configuration (docs/oxmgrd.md). Relative file names are taken within the data directory.\n"
            "[oxmgrd]\n");
        file.setValue(kStanza, "domain", c.domain.c_str());
        file.setValue(kStanza, "listen-address", c.listenAddress.c_str());
        file.setValue(kStanza, "port", std::to_string(c.port).c_str());
        file.setValue(kStanza, "log-file", c.logFile.c_str());
        file.setValue(kStanza, "worker-threads", std::to_string(c.workerThreads).c_str());
        file.setValue(kStanza, "read-timeout", std::to_string(c.readTimeoutSec).c_str());
        file.setValue(kStanza, "credential-lifetime", std::to_string(c.credentialLifetimeSec).c_str());
        if (!c.store.empty()) file.setValue(kStanza, "store", c.store.c_str());
        if (!c.storePasswordFile.empty()) file.setValue(kStanza, "store-password-file", c.storePasswordFile.c_str());
        file.store(path.c_str());
    } catch (const ZException_6_0&) {
        return oxstatus::kFileNotWritten;
    }
    return 0;
}

}  // namespace oxmgrd

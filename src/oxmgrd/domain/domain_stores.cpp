/*
 * Serves the stores of the management domain and of secure domains. DomainRegistry maps
 * ASCII-lowercased domain names to shared Domain objects; it builds each one lazily from the
 * management store's row, keeps the management domain apart, makes new secure stores and retires
 * deleted ones. Each Domain is a bounded connection pool. borrow hands out a DomainStore whose
 * closer gives the connection back through giveBack, which either keeps it idle or closes it and
 * calls closed; every count is kept under mu_. Retiring marks the domain and drops its idle
 * connections, and the data is removed or moved aside only once the last borrowed connection has
 * closed.
 */
#include "oxmgrd/domain/domain_stores.h"

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/domain/trace.h"
#include "oxmgrd/domain/version.h"
#include "oxmgrd/store/store_location.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "wire/bind_names.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace oxmgrd {

namespace {

// Only A–Z are folded, so any other byte, including UTF-8, must match exactly.
bool equalsIgnoreAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Moves the store to target, its companions first: a crash in between must not part a kept store
// from its WAL. A store that is not there (a repeated delete) is nothing to keep.
bool moveFiles(const std::string& path, const std::string& target) {
    // The companion files are moved first; a missing one (ENOENT) is not an error.
    for (const char* suffix : kSqliteCompanions)
        if (::rename((path + suffix).c_str(), (target + suffix).c_str()) != 0 && errno != ENOENT) return false;
    // The main file moves last, so the kept name never holds a store without its companions.
    return ::rename(path.c_str(), target.c_str()) == 0 || errno == ENOENT;
}

// Makes a private directory, or finds it (a directory, not a link to one).
bool ensureDirectory(const std::string& path) {
    // Created with mode 0700. On EEXIST, lstat rejects a symbolic link even when it points to a
    // directory.
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path without '/' makes rfind return npos, and the whole path comes back.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The contents of a new domain's store, in one transaction.
std::uint32_t seed(Store& store, const std::string& name, const std::string& admin, std::string_view password,
                   const PasswordHashParams& params) {
    // A write transaction; every early return below happens before commit.
    Transaction tx(store, true);
    store.setSetting("domain", name);
    store.setSetting("created-at", std::to_string(std::time(nullptr)));
    store.setSetting("created-by-version", kServerVersion);
    // The password is checked against the new store's own rules, inside the same transaction,
    // after the settings are written.
    if (std::uint32_t refused = checkPassword(password, passwordRules(store, 0))) return refused;
    NewPrincipal p;
    p.loginId = admin;
    // For admin "root" in domain "sales" the DN is "cn=root,o=sales".
    p.dn = "cn=" + admin + ",o=" + name;
    p.cn = p.sn = admin;
    p.description = "Domain administrator";
    p.passwordHash = hashPassword(password, params);
    if (p.passwordHash.empty()) return oxstatus::kKeyOperationFailed;
    const std::optional<std::int64_t> adminId = store.addPrincipal(p);
    const std::optional<std::int64_t> admins = store.addGroup(
        {kAdministratorsGroup, std::string("cn=") + kAdministratorsGroup + ",o=" + name, kAdministratorsGroup,
         "Administrators of the domain", ""});
    const std::optional<std::int64_t> delegators = store.addGroup(
        {kDelegatorsGroup, std::string("cn=") + kDelegatorsGroup + ",o=" + name, kDelegatorsGroup,
         "Principals that may act for others with a delegated credential", ""});
    // Only the administrator is added to a group: the delegators group starts empty.
    if (!adminId || !admins || !delegators) return oxstatus::kStoreFailure;
    store.addMember(*admins, *adminId);
    tx.commit();
    return 0;
}

}  // namespace

bool isValidDomainName(const std::string& name) { return isValidName(name); }

bool isOwnDomain(const std::string& requested, const std::string& own) {
    // An empty name, kNoDomain, or the own name in any ASCII case all mean the own domain.
    return requested.empty() || requested == oxwire::kNoDomain || equalsIgnoreAsciiCase(requested, own);
}


bool isStoreFileName(const std::string& file) {
    // Between 1 and 128 characters with no '/' and no leading dot, so the name stays a single
    // directory entry.
    return !file.empty() && file.size() <= 128 && file[0] != '.' && file.find('/') == std::string::npos;
}

void DomainStoreCloser::operator()(Store* store) const {
    std::unique_ptr<Store> owned(store);
    // A DomainStore handed out by a retired domain has no domain, so its store is simply deleted.
    if (!domain) return;
    // The connection counts as healthy only if no StoreError was raised on this thread since it
    // was borrowed and no transaction is left open. A throw from inTransaction counts as
    // unhealthy.
    bool healthy = StoreError::raisedOnThisThread() == failuresAtBorrow;
    // A transaction still open here is one that could not be ended: the connection is not reused.
    try {
        healthy = healthy && !owned->inTransaction();
    } catch (...) {
        healthy = false;
    }
    domain->giveBack(std::move(owned), healthy);
}

Domain::Domain(std::string storePath, std::string keptPath, ServerIdentity identity, bool ownPolicyCache,
               StorePoolLimits limits)
    : storePath_(std::move(storePath)),
      keptPath_(std::move(keptPath)),
      identity_(std::move(identity)),
      limits_{std::max(limits.connections, 1u), limits.wait} {
    // The identity points at this domain's own commits_ and, when requested, its own policy cache,
    // so both live exactly as long as the Domain.
    identity_.commits = &commits_;
    if (ownPolicyCache) {
        policy_ = std::make_unique<PolicyCache>();
        identity_.policy = policy_.get();
    }
}

Domain::~Domain() = default;

DomainStore Domain::borrow(const std::shared_ptr<Domain>& domain) {
    Domain& d = *domain;
    // This failure count is snapshotted before any waiting or opening, for comparison when the
    // connection comes back.
    const std::uint64_t failures = StoreError::raisedOnThisThread();
    {
        std::unique_lock<std::mutex> lock(d.mu_);
        const auto deadline = std::chrono::steady_clock::now() + d.limits_.wait;
        // The loop first returns an empty DomainStore for a retired domain, then reuses the most
        // recently returned idle connection, then opens a new one if the count is below the limit,
        // and otherwise waits.
        for (;;) {
            if (d.retired_) return DomainStore(nullptr, DomainStoreCloser{});
            if (!d.idle_.empty()) {
                std::unique_ptr<Store> store = std::move(d.idle_.back());
                d.idle_.pop_back();
                return DomainStore(store.release(), DomainStoreCloser{domain, failures});
            }
            if (d.connections_ < d.limits_.connections) break;
            // The wait can wake early or be notified, so kStoreBusy is thrown only when the
            // deadline passed and there is still neither an idle connection nor a free slot.
            if (d.available_.wait_until(lock, deadline) == std::cv_status::timeout && d.idle_.empty() &&
                d.connections_ >= d.limits_.connections && !d.retired_) {
                RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "no connection to %s came free within %lld ms",
                         describeStore(d.storePath_).c_str(), static_cast<long long>(d.limits_.wait.count()));
                throw StoreError(oxstatus::kStoreBusy, "every connection to the store stayed in use");
            }
        }
        // The slot is counted before opening, outside the lock, so other borrowers see it as
        // taken; if opening throws, closed() gives the slot back.
        ++d.connections_;
    }
    std::unique_ptr<Store> store;
    try {
        store = Store::open(d.storePath_, Store::Mode::Existing);
    } catch (...) {
        d.closed();
        throw;
    }
    // What opening raised (a reconnect, a migration that was retried) is not the command's.
    return DomainStore(store.release(), DomainStoreCloser{domain, StoreError::raisedOnThisThread()});
}

void Domain::giveBack(std::unique_ptr<Store> store, bool healthy) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Only a healthy connection to a live domain goes back to the idle list; anything else is
        // closed and uncounted.
        if (healthy && !retired_) {
            idle_.push_back(std::move(store));
            available_.notify_one();
            return;
        }
    }
    // Closed before it is uncounted: the domain's files must not go while it is open.
    store.reset();
    closed();
}

bool Domain::deleted() const {
    std::lock_guard<std::mutex> lock(mu_);
    return retired_;
}

unsigned Domain::openConnections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

unsigned Domain::idleConnections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<unsigned>(idle_.size());
}

std::uint32_t Domain::retire(bool removeData) {
    std::lock_guard<std::mutex> lock(mu_);
    retired_ = true;
    removeData_ = removeData;
    // Borrowers waiting for a connection learn that the domain is gone.
    available_.notify_all();
    // Idle connections close here. Borrowed ones stay counted until they come back through
    // giveBack.
    connections_ -= static_cast<unsigned>(idle_.size());
    idle_.clear();
    // While connections are borrowed, disposal is left to the closed() call that returns the last
    // one.
    if (connections_ > 0) return 0;
    const std::uint32_t status = dispose();
    // If disposal fails the domain becomes usable again, and the caller gets the status.
    if (status) retired_ = false;
    return status;
}

void Domain::closed() {
    std::lock_guard<std::mutex> lock(mu_);
    --connections_;
    // A borrower waiting at the limit may open one now.
    available_.notify_one();
    // Disposal runs at most once, when a retired domain's last connection has closed.
    if (!retired_ || connections_ > 0 || disposed_) return;
    if (dispose() == 0) return;
    // errno is captured right after dispose, before the logging calls below can change it.
    const int error = errno;
    // No command is waiting for this: the operator learns it from the log.
    if (identity_.log)
        identity_.log->write("domain %s: its store %s could not be %s", printable(name()).c_str(),
                             describeStore(storePath_).c_str(),
                             removeData_ ? "removed" : "moved aside");
    RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "disposing of %s failed (errno %d)", describeStore(storePath_).c_str(),
             error);
}

std::uint32_t Domain::dispose() {
    // A PostgreSQL store is dropped or moved as a whole, and a StoreError becomes the returned
    // status.
    if (isPostgresStore(storePath_)) {
        try {
            if (removeData_)
                dropPostgresStore(storePath_);
            else
                movePostgresStore(storePath_, keptPath_);
        } catch (const StoreError& e) {
            RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "disposing of %s: %s", describeStore(storePath_).c_str(),
                     e.what());
            return e.status();
        }
        disposed_ = true;
        return 0;
    }
    // A file store is removed, or moved under keptPath once its parent directory exists as a real
    // directory.
    const bool ok = removeData_ ? removeStore(storePath_)
                                : ensureDirectory(parentOf(keptPath_)) && moveFiles(storePath_, keptPath_);
    if (!ok) return oxstatus::kFileNotWritten;
    // disposed_ is set only on success, so after a failure a later closed() tries again.
    disposed_ = true;
    return 0;
}

DomainRegistry::DomainRegistry(const DataDir& dir, const ServerIdentity& management, PasswordHashParams hash,
                               StorePoolLimits limits)
    : dir_(dir), base_(management), hash_(hash), limits_(limits) {
    ServerIdentity identity = management;
    identity.managementDomain = true;
    identity.domains = this;
    // The management domain is never deleted: it keeps the server's own policy cache.
    management_ = std::make_shared<Domain>(dir_.store(), std::string(), std::move(identity), false, limits_);
    // lookup_ is a separate connection, used only by resolve under mu_ to read domain rows.
    lookup_ = Store::open(dir_.store(), Store::Mode::Existing);
}

DomainRegistry::~DomainRegistry() = default;

bool DomainRegistry::isManagementName(const std::string& name) const { return isOwnDomain(name, managementName()); }

std::shared_ptr<Domain> DomainRegistry::makeSecure(const SecureDomain& row) {
    ServerIdentity identity = base_;
    identity.domain = row.name;
    identity.managementDomain = false;
    identity.domains = this;
    // A snapshot belongs to one store: a secure domain's decisions must never see another's.
    return std::make_shared<Domain>(storePath(row.storeFile), dir_.keptStore(row.storeFile), std::move(identity),
                                    base_.policy != nullptr, limits_);
}

std::shared_ptr<Domain> DomainRegistry::resolve(const std::string& requested) {
    if (isManagementName(requested)) return management_;
    if (!isValidDomainName(requested)) return nullptr;
    // The cache key is lower case, so "Sales" and "sales" share one Domain.
    const std::string key = asciiLower(requested);
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = byName_.find(key); it != byName_.end()) return it->second;
    std::optional<SecureDomain> row;
    {
        // A read transaction just for the lookup; it ends before the Domain is built.
        Transaction tx(*lookup_, false);
        row = lookup_->findDomain(requested);
    }
    // A row whose store name is not a plain file name, whose store has no path, or that was
    // already retired yields null, so a retired domain is not revived from a row that is still
    // present.
    if (!row || !isStoreFileName(row->storeFile) || storePath(row->storeFile).empty() ||
        retiredFiles_.count(row->storeFile))
        return nullptr;
    std::shared_ptr<Domain> domain = makeSecure(*row);
    byName_.emplace(key, domain);
    return domain;
}

// Eight random bytes become 16 lower-case hex digits, as in "sales.0aff3c….db", the "NAME.HEX.db"
// form the data directory parses; the result is empty if no random bytes could be had.
std::string DomainRegistry::newStoreFile(const std::string& name) {
    unsigned char random[8];
    if (RAND_bytes(random, sizeof random) != 1) return {};
    std::string file = name + ".";
    char hex[3];
    for (unsigned char b : random) {
        // The three-byte buffer holds two hex digits and the terminating NUL.
        std::snprintf(hex, sizeof hex, "%02x", b);
        file += hex;
    }
    return file + ".db";
}

std::uint32_t DomainRegistry::makeStore(const std::string& storeFile, const std::string& name,
                                        const std::string& admin, std::string_view password) {
    if (!isStoreFileName(storeFile)) return oxstatus::kFileNotWritten;
    const std::string path = storePath(storeFile);
    if (path.empty()) return oxstatus::kFileNotWritten;
    const bool postgres = isPostgresStore(path);
    // Never another's store: only what this call made is removed on failure (a PostgreSQL
    // store that is already there refuses Create).
    if (!postgres && (!ensureDirectory(domainsDir()) || ::access(path.c_str(), F_OK) == 0)) return oxstatus::kFileNotWritten;
    bool made = false;
    std::uint32_t status = 0;
    try {
        std::unique_ptr<Store> store = Store::open(path, Store::Mode::Create);
        // made is set only once Create has succeeded, so a PostgreSQL store that already existed
        // is never removed.
        made = true;
        status = seed(*store, name, admin, password, hash_);
    } catch (const StoreError& e) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "making the store of %s: %s", storeFile.c_str(), e.what());
        status = e.status();
    }
    // A failed file store is always removed, because the access check above showed nothing was
    // there before.
    if (status && (made || !postgres)) removeStore(storeFile);
    return status;
}

void DomainRegistry::removeStore(const std::string& storeFile) {
    if (!isStoreFileName(storeFile)) return;
    const std::string path = storePath(storeFile);
    if (path.empty()) return;
    try {
        removeStore(path);
    } catch (const StoreError& e) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "removing the store of %s: %s", storeFile.c_str(), e.what());
    }
}

std::uint32_t DomainRegistry::retire(const SecureDomain& row, bool removeData) {
    if (!isStoreFileName(row.storeFile) || storePath(row.storeFile).empty()) return oxstatus::kStoreFailure;
    const std::string key = asciiLower(row.name);
    std::lock_guard<std::mutex> lock(mu_);
    auto it = byName_.find(key);
    // A cached Domain is used only if it serves this very store; otherwise a fresh Domain is
    // built, which has no connections open.
    const bool served = it != byName_.end() && it->second->storePath() == storePath(row.storeFile);
    // A domain no bind has asked for since the server started has no connection to wait for.
    std::shared_ptr<Domain> domain = served ? it->second : makeSecure(row);
    // On failure, neither byName_ nor retiredFiles_ changes.
    if (std::uint32_t status = domain->retire(removeData)) return status;
    if (served) byName_.erase(it);
    // Recording the store file keeps resolve from building a new Domain for it later.
    retiredFiles_.insert(row.storeFile);
    return 0;
}

}  // namespace oxmgrd

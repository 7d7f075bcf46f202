// The domains one server holds. The data directory's own store is the management domain's; every
// secure domain is a row of the management store's domains table and has a store of its own,
// DIR/domains/<name>.<16 hex digits>.db, made with the same migrations and opened through
// Store::open like any store (docs/oxmgrd.md, "Secure domains").
//
// Sessions share one Domain object per domain, which keeps a pool of connections to the domain's
// store: a session borrows one for a command (or a bind) and gives it back with the reply, so an
// idle session holds none, and a connection given back keeps its prepared statements for the next
// borrower. At most StorePoolLimits::connections are open at once; a borrower that finds them all
// lent waits up to StorePoolLimits::wait, then fails with kStoreBusy. A connection that raised a
// store failure while lent, or comes back with a transaction still open, is closed, never lent
// again: the next borrower gets a fresh one (on PostgreSQL, a new connection to the database).
//
// The Domain counts its open connections (lent and idle): a deleted domain's files are disposed
// of (removed, or moved to DIR/domains/deleted/) only once the last one has closed, because a
// closing SQLite connection removes its WAL file by name and must never find another file there.
// Retiring the domain closes its idle connections at once.
#pragma once

#include "oxmgrd/domain/command_context.h"
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/store/group_commit.h"
#include "oxmgrd/store/store.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace oxmgrd {

class Domain;
class PolicyCache;

// A secure domain's name becomes part of a file name, so it follows the rule of `oxmgrd init
// --domain` (isValidName): 1 to 64 of A-Z a-z 0-9 . _ - @, not starting with '.' or '-'. No path
// separator, no "..", nothing a shell or SQLite would read differently.
bool isValidDomainName(const std::string& name);

// Whether a bind's domain names the management domain own: none given (empty, or the library's
// marker for none), or own's name ignoring ASCII case.
bool isOwnDomain(const std::string& requested, const std::string& own);

// A store file name as this server makes them ("NAME.HEX.db"): one read from a store that is not
// (a path, a hidden name) is never used.
bool isStoreFileName(const std::string& file);

// The bounds of each domain's pool of store connections (oxmgrd.conf store-connections and
// store-connection-wait).
struct StorePoolLimits {
    unsigned connections = 20;
    std::chrono::milliseconds wait{10000};
};

// Gives a lent connection back to its domain's pool, or closes it when it failed. A lent
// connection is given back on the thread that borrowed it.
struct DomainStoreCloser {
    std::shared_ptr<Domain> domain;
    std::uint64_t failuresAtBorrow = 0;  // StoreError::raisedOnThisThread() then
    void operator()(Store* store) const;
};
using DomainStore = std::unique_ptr<Store, DomainStoreCloser>;

class Domain {
public:
    Domain(std::string storePath, std::string keptPath, ServerIdentity identity, bool ownPolicyCache,
           StorePoolLimits limits = {});
    ~Domain();
    Domain(const Domain&) = delete;
    Domain& operator=(const Domain&) = delete;

    // The domain's name, whether it is the management domain and the rest of what handlers know
    // about it (ServerIdentity::managementDomain, ::domains).
    const ServerIdentity& identity() const { return identity_; }
    const std::string& name() const { return identity_.domain; }
    const std::string& storePath() const { return storePath_; }

    // A connection to the domain's store, lent until the DomainStore is dropped: an idle one of
    // the pool, or a new one while fewer than the limit are open; else it waits for one. Empty
    // once the domain is deleted. Throws StoreError: kStoreBusy when none came within the wait,
    // or why a new connection could not be opened (kStoreConnectionLost: the database is away).
    static DomainStore borrow(const std::shared_ptr<Domain>& domain);
    bool deleted() const;

    // Connections open (lent or idle) and idle in the pool.
    unsigned openConnections() const;
    unsigned idleConnections() const;

private:
    friend class DomainRegistry;
    friend struct DomainStoreCloser;

    // No new connections from now on, and the idle ones are closed; the files go when the last
    // lent connection closes (now, when there is none). 0, or the status of disposing of them now
    // (the domain is then not retired).
    std::uint32_t retire(bool removeData);
    // A lent connection comes back: kept idle when healthy and the domain still served, else closed.
    void giveBack(std::unique_ptr<Store> store, bool healthy);
    void closed();
    // Under mu_, once retired and without connections.
    std::uint32_t dispose();

    const std::string storePath_;
    const std::string keptPath_;  // where the store goes when its data is kept
    ServerIdentity identity_;
    std::unique_ptr<PolicyCache> policy_;  // a secure domain's own access-decision snapshot
    GroupCommit commits_;                  // the writes of its sessions (identity_.commits)
    const StorePoolLimits limits_;
    mutable std::mutex mu_;
    std::condition_variable available_;          // a connection came back idle, or one closed
    std::vector<std::unique_ptr<Store>> idle_;   // open and not lent, most recently used last
    unsigned connections_ = 0;                   // open: lent and idle
    bool retired_ = false;
    bool removeData_ = false;
    bool disposed_ = false;
};

class DomainRegistry {
public:
    // dir: the data directory; management: what handlers in the management domain are told (its
    // name, the server's version, log and policy cache): every domain's identity is a copy, so
    // make the registry once the identity is complete. hash: for the first administrators'
    // passwords. limits: of each domain's pool of connections. Opens a connection of its own to
    // the management store; throws StoreError.
    DomainRegistry(const DataDir& dir, const ServerIdentity& management, PasswordHashParams hash = {},
                   StorePoolLimits limits = {});
    ~DomainRegistry();
    DomainRegistry(const DomainRegistry&) = delete;
    DomainRegistry& operator=(const DomainRegistry&) = delete;

    // The domain a bind names: none, the no-domain marker or the management domain's name give
    // the management domain; a secure domain's name (both ignoring ASCII case) gives it; anything
    // else nullptr. Throws StoreError.
    std::shared_ptr<Domain> resolve(const std::string& requested);

    const std::string& managementName() const { return management_->name(); }
    bool isManagementName(const std::string& name) const;

    std::string domainsDir() const { return dir_.file("domains"); }
    std::string storePath(const std::string& storeFile) const { return dir_.secureStore(storeFile); }

    // A fresh store file name for the domain: "<name>.<16 random hex digits>.db", so that a
    // domain made again under an old name never meets the old one's files. Empty when no random
    // bytes could be had.
    static std::string newStoreFile(const std::string& name);

    // Makes a new domain's store: its settings, the groups administrators (holding the first
    // administrator) and delegators, and the administrator with the password, which the new
    // domain's password rules must accept and which is stored hashed. 0, or the status with
    // nothing left behind.
    std::uint32_t makeStore(const std::string& storeFile, const std::string& name, const std::string& admin,
                            std::string_view password);
    // Removes a store file that no domain lists (a create that did not go through).
    void removeStore(const std::string& storeFile);

    // The domain was deleted (its row is going): binds no longer find it, its sessions are
    // refused at their next command, and its store is removed (removeData) or moved aside
    // (DataDir::keptStore) now, or when its last connection closes. 0, or the status of doing it now.
    std::uint32_t retire(const SecureDomain& domain, bool removeData);

private:
    std::shared_ptr<Domain> makeSecure(const SecureDomain& row);

    const DataDir dir_;
    const ServerIdentity base_;
    const PasswordHashParams hash_;
    const StorePoolLimits limits_;
    std::shared_ptr<Domain> management_;
    std::mutex mu_;  // guards everything below
    std::unique_ptr<Store> lookup_;                        // the management store, for binds
    std::map<std::string, std::shared_ptr<Domain>> byName_;  // by ASCII-lower-case name
    std::set<std::string> retiredFiles_;                     // never served again
};

}  // namespace oxmgrd

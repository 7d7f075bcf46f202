// The domains one server holds. The data directory's own store is the management domain's; every
// secure domain is a row of the management store's domains table and has a store of its own,
// DIR/domains/<name>.<16 hex digits>.db, made with the same migrations and opened through
// Store::open like any store (docs/oxmgrd.md, "Secure domains").
//
// Sessions share one Domain object per domain and each holds its own connection to the domain's
// store. The Domain counts those connections: a deleted domain's files are disposed of (removed,
// or moved to DIR/domains/deleted/) only once the last one has closed, because a closing SQLite
// connection removes its WAL file by name and must never find another file there.
#pragma once

#include "oxmgrd/data_dir.h"
#include "oxmgrd/dispatcher.h"
#include "oxmgrd/group_commit.h"
#include "oxmgrd/password_hash.h"
#include "oxmgrd/store/store.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace oxmgrd {

class Domain;
class PolicyCache;

// A secure domain's name becomes part of a file name, so it follows the rule of `oxmgrd init
// --domain` (isValidName): 1 to 64 of A-Z a-z 0-9 . _ - @, not starting with '.' or '-'. No path
// separator, no "..", nothing a shell or SQLite would read differently.
bool isValidDomainName(const std::string& name);

// Closes a counted connection to a domain's store.
struct DomainStoreCloser {
    std::shared_ptr<Domain> domain;
    void operator()(Store* store) const;
};
using DomainStore = std::unique_ptr<Store, DomainStoreCloser>;

class Domain {
public:
    Domain(std::string storePath, std::string keptPath, ServerIdentity identity, bool ownPolicyCache);
    ~Domain();
    Domain(const Domain&) = delete;
    Domain& operator=(const Domain&) = delete;

    // The domain's name, whether it is the management domain and the rest of what handlers know
    // about it (ServerIdentity::managementDomain, ::domains).
    const ServerIdentity& identity() const { return identity_; }
    const std::string& name() const { return identity_.domain; }
    const std::string& storePath() const { return storePath_; }

    // A new connection to the domain's store; empty once the domain is deleted. Throws
    // StoreError when the store cannot be opened.
    static DomainStore open(const std::shared_ptr<Domain>& domain);
    bool deleted() const;

private:
    friend class DomainRegistry;
    friend struct DomainStoreCloser;

    // No new connections from now on; the files go when the last connection closes (now, when
    // there is none). 0, or the status of disposing of them now (the domain is then not retired).
    std::uint32_t retire(bool removeData);
    void closed();
    // Under mu_, once retired and without connections.
    std::uint32_t dispose();

    const std::string storePath_;
    const std::string keptPath_;  // where the store goes when its data is kept
    ServerIdentity identity_;
    std::unique_ptr<PolicyCache> policy_;  // a secure domain's own access-decision snapshot
    GroupCommit commits_;                  // the writes of its sessions (identity_.commits)
    mutable std::mutex mu_;
    unsigned connections_ = 0;
    bool retired_ = false;
    bool removeData_ = false;
    bool disposed_ = false;
};

class DomainRegistry {
public:
    // dir: the data directory; management: what handlers in the management domain are told (its
    // name, the server's version, log and policy cache): every domain's identity is a copy, so
    // make the registry once the identity is complete. hash: for the first administrators'
    // passwords. Opens a connection of its own to the management store; throws StoreError.
    DomainRegistry(const DataDir& dir, const ServerIdentity& management, PasswordHashParams hash = {});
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
    std::shared_ptr<Domain> management_;
    std::mutex mu_;  // guards everything below
    std::unique_ptr<Store> lookup_;                        // the management store, for binds
    std::map<std::string, std::shared_ptr<Domain>> byName_;  // by ASCII-lower-case name
    std::set<std::string> retiredFiles_;                     // never served again
};

}  // namespace oxmgrd

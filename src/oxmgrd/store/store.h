// The policy store: the directory (users, groups, memberships), the domain's settings and its
// authorization policy (ACLs, actions, protected object policies, rules, objects), its audit
// trail, registered servers and single sign-on records. Store is what handlers see; each backend
// (store/sqlite/, store/postgresql/) implements it through SqlStore (sql_store.h) over its SQL
// dialect. One Store is one connection: the server lends them to sessions from a pool per domain
// (domain_stores.h), one for each command, which runs in a transaction on it (Transaction below).
//
// Every operation throws StoreError when the backend fails; the conditions a caller expects (a
// name that is taken, a user that does not exist) are results, not exceptions.
#pragma once

#include "oxmgrd/store/records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oxmgrd {

class SsoStore;
class StoreTables;

class Store {
public:
    enum class Mode { Create, Existing };

    // Opens (or, for Create, makes) the store at location and brings its schema up to date; a
    // store whose schema is newer than this server knows is refused (kStoreTooNew). location is
    // a file path (SQLite) or a PostgreSQL store's (store_location.h). Throws StoreError.
    static std::unique_ptr<Store> open(const std::string& location, Mode mode);

    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    virtual int schemaVersion() = 0;
    // What identifies the data this connection reaches (the file, the database schema), for
    // caches shared between connections.
    virtual std::string source() = 0;

    // Transaction control; Transaction below is the usual way in. A write transaction takes the
    // store's write lock up front. Savepoint names are fixed identifiers ([a-z_]).
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual void savepoint(const char* name) = 0;
    virtual void rollbackTo(const char* name) = 0;
    virtual void release(const char* name) = 0;
    // False once a failure has ended the transaction (the backend rolled it back).
    virtual bool inTransaction() = 0;
    // Rows changed through this connection so far: a difference shows whether a command wrote.
    virtual std::uint64_t changeCount() = 0;

    // Principals. Only users of the domain are found: a registry entry that is not a user (one
    // left by a delete without its registry entry) is seen by the registry calls alone.
    virtual std::optional<Principal> findPrincipal(const std::string& loginId) = 0;
    virtual std::optional<Principal> findPrincipalByDn(const std::string& dn) = 0;
    // The stored password hash; nullopt when the user does not exist or has no password.
    virtual std::optional<std::string> passwordHash(std::int64_t principalId) = 0;
    // The new principal's id; nullopt when the login id or DN is taken.
    virtual std::optional<std::int64_t> addPrincipal(const NewPrincipal& p) = 0;

    // The user registry behind the directory. A registry entry that is not
    // a user keeps its DN, names and password hash; its login id is replaced by a key no user id
    // can take (user ids hold no control characters).
    virtual std::optional<std::int64_t> findUserRegistryEntry(const std::string& dn) = 0;
    // Makes the entry a user again under loginId; false when the login id is taken.
    virtual bool importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) = 0;
    // registry: remove the entry too; else it stays, without memberships, policy or login state.
    virtual void deletePrincipal(std::int64_t id, bool registry) = 0;
    virtual void setDescription(std::int64_t id, const std::string& description) = 0;
    virtual void setPasswordHash(std::int64_t id, const std::string& hash) = 0;
    virtual void setAuthMech(std::int64_t id, const std::string& mech) = 0;
    // Sets or clears one of PrincipalFlags. Enabling the account also ends a lockout.
    virtual void setFlag(std::int64_t id, std::uint32_t flag, bool on) = 0;
    // likePattern is a LIKE pattern with '\' as its escape (directory_names.h); at most limit, in
    // order, starting after the name after (none when empty).
    virtual std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                                    const std::string& after = {}) = 0;

    // Login state (policy_enforcement.h decides; these only record).
    virtual void recordLoginFailure(std::int64_t id, bool lock, std::int64_t now) = 0;
    virtual void clearLoginFailures(std::int64_t id) = 0;

    // Groups and memberships.
    virtual std::optional<std::int64_t> findGroup(const std::string& groupId) = 0;
    virtual std::optional<Group> findGroupRecord(const std::string& groupId) = 0;
    virtual std::optional<Group> findGroupByDn(const std::string& dn) = 0;
    virtual std::optional<std::int64_t> addGroup(const NewGroup& g) = 0;
    virtual std::optional<std::int64_t> findGroupRegistryEntry(const std::string& dn) = 0;
    virtual bool importGroup(std::int64_t id, const std::string& groupId, const std::string& container) = 0;
    virtual void deleteGroup(std::int64_t id, bool registry) = 0;
    virtual void setGroupDescription(std::int64_t id, const std::string& description) = 0;
    virtual std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                                const std::string& after = {}) = 0;
    // False when the principal already was a member.
    virtual bool addMember(std::int64_t groupRef, std::int64_t principalRef) = 0;
    // False when the principal was not a member.
    virtual bool removeMember(std::int64_t groupRef, std::int64_t principalRef) = 0;
    virtual std::vector<std::string> membersOf(std::int64_t groupRef) = 0;
    // True when the principal belongs to at least one of the named groups.
    virtual bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) = 0;
    virtual std::vector<std::string> groupsOf(std::int64_t principalId) = 0;

    // Settings of the domain.
    virtual std::optional<std::string> setting(const std::string& name) = 0;
    virtual void setSetting(const std::string& name, const std::string& value) = 0;
    virtual void removeSetting(const std::string& name) = 0;

    // ACLs. Names compare without regard to ASCII case.
    virtual std::optional<std::int64_t> addAcl(const std::string& name) = 0;  // nullopt when taken
    virtual std::optional<Acl> findAcl(const std::string& name) = 0;          // with its entries
    virtual std::vector<std::string> listAcls() = 0;
    // Replaces description and entries (with their grants) and takes the revision one up.
    virtual void replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) = 0;
    virtual void deleteAcl(std::int64_t id) = 0;

    // Extended attributes of ACLs and POPs: names in order of first addition, values in order
    // of addition. Each returns false when there was nothing to do (a value already there, an
    // attribute or value that is not).
    virtual std::vector<std::string> attributeNames(AttributeOwner owner, std::int64_t ownerRef) = 0;
    virtual std::vector<std::string> attributeValues(AttributeOwner owner, std::int64_t ownerRef,
                                                     const std::string& name) = 0;
    virtual bool addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                   const std::string& value) = 0;
    virtual bool deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) = 0;
    virtual bool deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                      const std::string& value) = 0;

    // Action groups ("primary" always exists) and their actions; letters are case-sensitive.
    virtual std::optional<std::int64_t> findActionGroup(const std::string& name) = 0;
    virtual std::optional<std::int64_t> addActionGroup(const std::string& name) = 0;  // nullopt when taken
    virtual std::vector<std::string> listActionGroups() = 0;                          // in order of creation
    virtual void deleteActionGroup(std::int64_t id) = 0;                              // with its actions
    virtual std::vector<Action> actionsOf(std::int64_t groupRef) = 0;                 // in order of creation
    virtual std::optional<std::int64_t> findAction(std::int64_t groupRef, const std::string& letter) = 0;
    virtual std::optional<std::int64_t> addAction(std::int64_t groupRef,
                                                  const Action& action) = 0;  // nullopt when taken
    virtual void deleteAction(std::int64_t id) = 0;
    // Whether a stored ACL entry grants the action, or an action of the group.
    virtual bool isActionGranted(std::int64_t actionRef) = 0;
    virtual bool isActionGroupGranted(std::int64_t groupRef) = 0;

    // Protected object policies.
    virtual std::optional<std::int64_t> addPop(const std::string& name) = 0;  // with the defaults; nullopt when taken
    virtual std::optional<Pop> findPop(const std::string& name) = 0;
    virtual std::vector<std::string> listPops() = 0;
    // Writes every setting and the IP table of pop (by pop.id) and takes the revision one up.
    virtual void replacePop(const Pop& pop) = 0;
    virtual void deletePop(std::int64_t id) = 0;

    // Authorization rules.
    virtual std::optional<std::int64_t> addRule(const AuthzRule& rule) = 0;  // nullopt when the name is taken
    virtual std::optional<AuthzRule> findRule(const std::string& name) = 0;
    virtual std::vector<std::string> listRules() = 0;
    enum class RuleField { Description, Text, Reason };
    virtual void setRuleField(std::int64_t id, RuleField field, const std::string& value) = 0;
    virtual void deleteRule(std::int64_t id) = 0;

    // Protected objects, by their full name.
    virtual std::optional<std::int64_t> addObject(const NewProtectedObject& object) = 0;  // nullopt when taken
    virtual std::optional<ProtectedObject> findObject(const std::string& name) = 0;
    // Attaches the policy (nullopt: detaches it) of that kind to the object.
    virtual void attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) = 0;
    // The names of the objects the policy is attached to, in name order.
    virtual std::vector<std::string> objectsWith(PolicyKind kind, std::int64_t policyRef) = 0;
    // The stored name of a policy of the kind; empty when there is none with that id.
    virtual std::string policyName(PolicyKind kind, std::int64_t policyRef) = 0;
    // The names of the objects whose parent is objectRef, in name order.
    virtual std::vector<std::string> childObjects(std::int64_t objectRef) = 0;
    virtual bool hasChildObjects(std::int64_t objectRef) = 0;
    virtual std::vector<std::string> listObjectSpaces() = 0;  // in name order
    // Writes description, type and policy-attachable flag of object (by object.id).
    virtual void updateObject(const ProtectedObject& object) = 0;
    // Gives the object newName and newParentRef, and every object below it the name it has
    // under newName. The caller checks that no name of the new subtree is taken.
    virtual void moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                            std::int64_t newParentRef) = 0;
    // Whether an object has name or a name below it (object_names.h).
    virtual bool objectOrBelowExists(const std::string& name) = 0;
    // Deletes the object and every object below it; the number deleted.
    virtual std::size_t deleteObjectTree(const std::string& name) = 0;

    // Raised (by the store itself) by every write that can change an access decision.
    virtual std::int64_t policyGeneration() = 0;
    // The whole policy, read in the caller's transaction (its domain left empty: the store does
    // not know its own name).
    virtual PolicyRows loadPolicy() = 0;

    // A user's own policy values (by policy name, policy_commands.cpp).
    virtual std::optional<std::string> userPolicy(std::int64_t principalId, const std::string& name) = 0;
    virtual void setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) = 0;
    virtual void removeUserPolicy(std::int64_t principalId, const std::string& name) = 0;

    // Secure domains (the management store's table; names compare without regard to ASCII case).
    virtual std::optional<std::int64_t> addDomain(const SecureDomain& domain) = 0;  // nullopt when the name is taken
    virtual std::optional<SecureDomain> findDomain(const std::string& name) = 0;
    virtual std::vector<std::string> listDomains() = 0;  // in name order
    virtual void setDomainDescription(std::int64_t id, const std::string& description) = 0;
    virtual void deleteDomain(std::int64_t id) = 0;

    // The audit trail (audit_trail.h decides what goes in). Within the caller's transaction.
    virtual void addAuditRecord(const AuditRecord& record) = 0;
    // Removes up to limit (0: all) records older than before, the oldest first; the number removed.
    virtual std::size_t pruneAuditRecords(std::int64_t before, std::size_t limit) = 0;
    // The newest filter.count records that match, newest first.
    virtual std::vector<AuditRecord> auditRecords(const AuditFilter& filter) = 0;

    // Registered servers (server_registry.h), by name ignoring ASCII case. keepAdministered: on a
    // name that is taken, keep the description and principal the stored record has.
    virtual void putServer(const ServerRecord& record, std::int64_t registeredAt, bool keepAdministered) = 0;
    virtual std::optional<ServerRecord> findServer(const std::string& name) = 0;
    virtual bool deleteServer(const std::string& name) = 0;  // false when there was none
    // Whether loginId is the account of a server configured into the domain (server_sql.h).
    virtual bool isServerAccount(const std::string& loginId) = 0;
    virtual std::vector<std::string> listServers() = 0;      // in name order

    // The single sign-on records, in this connection's transactions.
    virtual SsoStore& sso() = 0;

    // The whole tables, for copying the store to another backend (store_tables.h).
    virtual StoreTables& tables() = 0;

protected:
    Store() = default;
};

// A transaction on a store: begun by the constructor, rolled back unless committed.
class Transaction {
public:
    Transaction(Store& store, bool write) : store_(store) { store_.begin(write); }
    ~Transaction() {
        if (open_) store_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        store_.commit();
        open_ = false;
    }

private:
    Store& store_;
    bool open_ = true;
};

// What `oxmgrd check` reports of a store, read without changing it (no migration).
struct StoreHealth {
    std::vector<std::string> faults;  // the first few the backend's own check found
    int version = 0;                  // the store's schema version
    int latest = 0;                   // the newest this server knows
};
// Throws StoreError when the store cannot be opened.
StoreHealth inspectStore(const std::string& location);

// The store names of the secure domains a PostgreSQL management store lists, read without changing
// it (a SQLite one's are files in the data directory). Throws StoreError.
std::vector<std::string> listedDomainStores(const std::string& location);

// Syncs the stores asked of the file system since the process started.
std::uint64_t storeSyncs();

}  // namespace oxmgrd

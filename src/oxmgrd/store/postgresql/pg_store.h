// The store on PostgreSQL: one schema of a database per store, reached through libpq
// (pg_connection.h), its schema in pg_schema.cpp. One PgStore is one connection; the statements
// read like the SQLite store's, with names compared through ox_fold where SQLite's columns compare
// without regard to case.
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_tables.h"

#include <memory>
#include <string>

namespace oxmgrd::postgresql {

class PgSsoStore final : public SsoStore {
public:
    explicit PgSsoStore(PgConnection& db) : db_(db) {}

    std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name,
                                            const std::string& description) override;
    std::optional<SsoResource> findResource(SsoKind kind, const std::string& name) override;
    std::vector<std::string> listResources(SsoKind kind) override;
    void deleteResource(std::int64_t id) override;
    bool addMember(std::int64_t groupRef, std::int64_t resourceRef) override;
    bool removeMember(std::int64_t groupRef, std::int64_t resourceRef) override;
    std::vector<std::string> membersOf(std::int64_t groupRef) override;
    bool addCredential(const SsoCredential& credential) override;
    bool replaceCredential(const SsoCredential& credential) override;
    bool deleteCredential(std::int64_t principalRef, std::int64_t resourceRef) override;
    std::optional<SsoCredential> findCredential(std::int64_t principalRef, std::int64_t resourceRef) override;
    std::vector<SsoCredential> credentialsOf(std::int64_t principalRef) override;

private:
    PgConnection& db_;
};

class PgTables final : public StoreTables {
public:
    explicit PgTables(PgConnection& db) : db_(db) {}

    void beginSnapshot() override;
    std::vector<std::string> names() override;
    std::vector<std::string> columns(const std::string& table) override;
    void read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
              const std::function<void(const TableRow&)>& row) override;
    void clear(const std::string& table) override;
    void insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) override;
    void settleIds(const std::string& table) override;

private:
    PgConnection& db_;
};

class PgStore final : public Store {
public:
    // Opens the store that is schema in the database at where (for Create, makes it: it must
    // not exist) and brings its schema up to date. Throws StoreError.
    static std::unique_ptr<PgStore> open(const PgLocation& where, const std::string& schema, Mode mode);

    PgConnection& db() { return db_; }

    int schemaVersion() override { return postgresql::schemaVersion(db_); }
    std::string source() override;
    void begin(bool write) override;
    void commit() override;
    void rollback() noexcept override;
    void savepoint(const char* name) override;
    void rollbackTo(const char* name) override;
    void release(const char* name) override;
    bool inTransaction() override;
    std::uint64_t changeCount() override;

    std::optional<Principal> findPrincipal(const std::string& loginId) override;
    std::optional<Principal> findPrincipalByDn(const std::string& dn) override;
    std::optional<std::string> passwordHash(std::int64_t principalId) override;
    std::optional<std::int64_t> addPrincipal(const NewPrincipal& p) override;
    std::optional<std::int64_t> findUserRegistryEntry(const std::string& dn) override;
    bool importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) override;
    void deletePrincipal(std::int64_t id, bool registry) override;
    void setDescription(std::int64_t id, const std::string& description) override;
    void setPasswordHash(std::int64_t id, const std::string& hash) override;
    void setAuthMech(std::int64_t id, const std::string& mech) override;
    void setFlag(std::int64_t id, std::uint32_t flag, bool on) override;
    std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                            const std::string& after = {}) override;
    void recordLoginFailure(std::int64_t id, bool lock, std::int64_t now) override;
    void clearLoginFailures(std::int64_t id) override;
    std::optional<std::int64_t> findGroup(const std::string& groupId) override;
    std::optional<Group> findGroupRecord(const std::string& groupId) override;
    std::optional<Group> findGroupByDn(const std::string& dn) override;
    std::optional<std::int64_t> addGroup(const NewGroup& g) override;
    std::optional<std::int64_t> findGroupRegistryEntry(const std::string& dn) override;
    bool importGroup(std::int64_t id, const std::string& groupId, const std::string& container) override;
    void deleteGroup(std::int64_t id, bool registry) override;
    void setGroupDescription(std::int64_t id, const std::string& description) override;
    std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                        const std::string& after = {}) override;
    bool addMember(std::int64_t groupRef, std::int64_t principalRef) override;
    bool removeMember(std::int64_t groupRef, std::int64_t principalRef) override;
    std::vector<std::string> membersOf(std::int64_t groupRef) override;
    bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) override;
    std::vector<std::string> groupsOf(std::int64_t principalId) override;
    std::optional<std::string> setting(const std::string& name) override;
    void setSetting(const std::string& name, const std::string& value) override;
    void removeSetting(const std::string& name) override;
    std::optional<std::int64_t> addAcl(const std::string& name) override;
    std::optional<Acl> findAcl(const std::string& name) override;
    std::vector<std::string> listAcls() override;
    void replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) override;
    void deleteAcl(std::int64_t id) override;
    std::vector<std::string> attributeNames(AttributeOwner owner, std::int64_t ownerRef) override;
    std::vector<std::string> attributeValues(AttributeOwner owner, std::int64_t ownerRef,
                                             const std::string& name) override;
    bool addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                           const std::string& value) override;
    bool deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) override;
    bool deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                              const std::string& value) override;
    std::optional<std::int64_t> findActionGroup(const std::string& name) override;
    std::optional<std::int64_t> addActionGroup(const std::string& name) override;
    std::vector<std::string> listActionGroups() override;
    void deleteActionGroup(std::int64_t id) override;
    std::vector<Action> actionsOf(std::int64_t groupRef) override;
    std::optional<std::int64_t> findAction(std::int64_t groupRef, const std::string& letter) override;
    std::optional<std::int64_t> addAction(std::int64_t groupRef, const Action& action) override;
    void deleteAction(std::int64_t id) override;
    bool isActionGranted(std::int64_t actionRef) override;
    bool isActionGroupGranted(std::int64_t groupRef) override;
    std::optional<std::int64_t> addPop(const std::string& name) override;
    std::optional<Pop> findPop(const std::string& name) override;
    std::vector<std::string> listPops() override;
    void replacePop(const Pop& pop) override;
    void deletePop(std::int64_t id) override;
    std::optional<std::int64_t> addRule(const AuthzRule& rule) override;
    std::optional<AuthzRule> findRule(const std::string& name) override;
    std::vector<std::string> listRules() override;
    void setRuleField(std::int64_t id, RuleField field, const std::string& value) override;
    void deleteRule(std::int64_t id) override;
    std::optional<std::int64_t> addObject(const NewProtectedObject& object) override;
    std::optional<ProtectedObject> findObject(const std::string& name) override;
    void attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) override;
    std::vector<std::string> objectsWith(PolicyKind kind, std::int64_t policyRef) override;
    std::string policyName(PolicyKind kind, std::int64_t policyRef) override;
    std::vector<std::string> childObjects(std::int64_t objectRef) override;
    bool hasChildObjects(std::int64_t objectRef) override;
    std::vector<std::string> listObjectSpaces() override;
    void updateObject(const ProtectedObject& object) override;
    void moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                    std::int64_t newParentRef) override;
    bool objectOrBelowExists(const std::string& name) override;
    std::size_t deleteObjectTree(const std::string& name) override;
    std::int64_t policyGeneration() override;
    PolicyRows loadPolicy() override;
    std::optional<std::string> userPolicy(std::int64_t principalId, const std::string& name) override;
    void setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) override;
    void removeUserPolicy(std::int64_t principalId, const std::string& name) override;
    std::optional<std::int64_t> addDomain(const SecureDomain& domain) override;
    std::optional<SecureDomain> findDomain(const std::string& name) override;
    std::vector<std::string> listDomains() override;
    void setDomainDescription(std::int64_t id, const std::string& description) override;
    void deleteDomain(std::int64_t id) override;

    void addAuditRecord(const AuditRecord& record) override;
    std::size_t pruneAuditRecords(std::int64_t before, std::size_t limit) override;
    std::vector<AuditRecord> auditRecords(const AuditFilter& filter) override;

    void putServer(const ServerRecord& record, std::int64_t registeredAt, bool keepAdministered) override;
    std::optional<ServerRecord> findServer(const std::string& name) override;
    bool deleteServer(const std::string& name) override;
    std::vector<std::string> listServers() override;

    SsoStore& sso() override { return sso_; }
    StoreTables& tables() override { return tables_; }

private:
    PgStore(const PgLocation& where, std::string schema) : db_(where), schema_(std::move(schema)), sso_(db_), tables_(db_) {}

    PgConnection db_;
    std::string schema_;
    PgSsoStore sso_;
    PgTables tables_;
};

}  // namespace oxmgrd::postgresql

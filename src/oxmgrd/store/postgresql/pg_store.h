// The store on PostgreSQL: one schema of a database per store, reached through libpq
// (pg_connection.h), its schema in pg_schema.cpp. One PgStore is one connection; the statements
// read like the SQLite store's, with names compared through ox_fold where SQLite's columns compare
// without regard to case.
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "oxmgrd/store/sql_store.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_tables.h"

#include <memory>
#include <string>

namespace oxmgrd {
// Made once, in pg_store.cpp.
extern template class SqlStore<postgresql::PgConnection>;
extern template class SqlSsoStore<postgresql::PgConnection>;
}  // namespace oxmgrd

namespace oxmgrd::postgresql {

class PgSsoStore final : public SqlSsoStore<PgConnection> {
public:
    explicit PgSsoStore(PgConnection& db) : SqlSsoStore(db) {}

    std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name,
                                            const std::string& description) override;
    std::optional<SsoResource> findResource(SsoKind kind, const std::string& name) override;
    std::vector<std::string> listResources(SsoKind kind) override;
    std::vector<std::string> membersOf(std::int64_t groupRef) override;
    std::vector<SsoCredential> credentialsOf(std::int64_t principalRef) override;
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

class PgStore final : public SqlStore<PgConnection> {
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
    std::optional<std::int64_t> addPrincipal(const NewPrincipal& p) override;
    std::optional<std::int64_t> findUserRegistryEntry(const std::string& dn) override;
    std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                            const std::string& after = {}) override;
    std::optional<std::int64_t> findGroup(const std::string& groupId) override;
    std::optional<Group> findGroupRecord(const std::string& groupId) override;
    std::optional<Group> findGroupByDn(const std::string& dn) override;
    std::optional<std::int64_t> addGroup(const NewGroup& g) override;
    std::optional<std::int64_t> findGroupRegistryEntry(const std::string& dn) override;
    std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                        const std::string& after = {}) override;
    std::vector<std::string> membersOf(std::int64_t groupRef) override;
    bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) override;
    std::vector<std::string> groupsOf(std::int64_t principalId) override;
    std::optional<std::int64_t> addAcl(const std::string& name) override;
    std::optional<Acl> findAcl(const std::string& name) override;
    std::vector<std::string> listAcls() override;
    void replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) override;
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
    std::optional<std::int64_t> addAction(std::int64_t groupRef, const Action& action) override;
    std::optional<std::int64_t> addPop(const std::string& name) override;
    std::optional<Pop> findPop(const std::string& name) override;
    std::vector<std::string> listPops() override;
    std::optional<std::int64_t> addRule(const AuthzRule& rule) override;
    std::optional<AuthzRule> findRule(const std::string& name) override;
    std::vector<std::string> listRules() override;
    std::optional<std::int64_t> addObject(const NewProtectedObject& object) override;
    std::optional<std::int64_t> addDomain(const SecureDomain& domain) override;
    std::optional<SecureDomain> findDomain(const std::string& name) override;
    std::vector<std::string> listDomains() override;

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
    PgStore(const PgLocation& where, std::string schema)
        : SqlStore(where), schema_(std::move(schema)), sso_(db_), tables_(db_) {}

    std::string schema_;
    PgSsoStore sso_;
    PgTables tables_;
};

}  // namespace oxmgrd::postgresql

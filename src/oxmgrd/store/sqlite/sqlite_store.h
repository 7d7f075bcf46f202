// The store on SQLite: one file per store (WAL mode, synchronous FULL), its schema in schema.cpp.
// One SqliteStore is one connection.
#pragma once

#include "oxmgrd/store/sqlite/schema.h"
#include "oxmgrd/store/sqlite/sqlite_db.h"
#include "oxmgrd/store/sql_store.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_tables.h"

#include <memory>
#include <span>
#include <string>

namespace oxmgrd {
// Made once, in sqlite_store.cpp.
extern template class SqlStore<sqlite::Database>;
extern template class SqlSsoStore<sqlite::Database>;
}  // namespace oxmgrd

namespace oxmgrd::sqlite {

class SqliteSsoStore final : public SqlSsoStore<Database> {
public:
    explicit SqliteSsoStore(Database& db) : SqlSsoStore(db) {}

    std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name,
                                            const std::string& description) override;
    std::optional<SsoResource> findResource(SsoKind kind, const std::string& name) override;
    std::vector<std::string> listResources(SsoKind kind) override;
    std::vector<std::string> membersOf(std::int64_t groupRef) override;
    std::vector<SsoCredential> credentialsOf(std::int64_t principalRef) override;
};

class SqliteTables final : public StoreTables {
public:
    explicit SqliteTables(Database& db) : db_(db) {}

    void beginSnapshot() override;
    std::vector<std::string> names() override;
    std::vector<std::string> columns(const std::string& table) override;
    void read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
              const std::function<void(const TableRow&)>& row) override;
    void clear(const std::string& table) override;
    void insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) override;
    void settleIds(const std::string& table) override;

private:
    Database& db_;
};

class SqliteStore final : public SqlStore<Database> {
public:
    // Opens (or, for Create, makes: the file must not exist) the store at path and brings its
    // schema up to date with migrations. Throws StoreError.
    static std::unique_ptr<SqliteStore> open(const std::string& path, Mode mode,
                                             std::span<const Migration> migrations = storeMigrations());

    // The connection, for what only SQLite has (tests, checks).
    Database& db() { return db_; }

    int schemaVersion() override { return sqlite::schemaVersion(db_); }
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
    SqliteStore(const std::string& path, bool create) : SqlStore(path, create), sso_(db_), tables_(db_) {}

    SqliteSsoStore sso_;
    SqliteTables tables_;
};

// What inspectStore reports of the SQLite file at path.
StoreHealth inspect(const std::string& path);

}  // namespace oxmgrd::sqlite

// The store's operations, written once for both SQL backends over the backend's dialect D
// (sql_dialect.h): its connection type, and what its SQL spells its own way. The statements are in
// the *_sql.h files. A backend derives from SqlStore and adds only what is its own: opening,
// transactions and savepoints, its tables for a copy (store_tables.h); each instantiates these
// once (extern template in its header).
#pragma once

#include "oxmgrd/store/attribute_sql.h"
#include "oxmgrd/store/audit_sql.h"
#include "oxmgrd/store/authz_sql.h"
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/domain_sql.h"
#include "oxmgrd/store/object_sql.h"
#include "oxmgrd/store/server_sql.h"
#include "oxmgrd/store/sql_dialect.h"
#include "oxmgrd/store/sso_sql.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"

#include <utility>

namespace oxmgrd {

// The single sign-on records, on the store's connection.
template <sql::SqlDialect D>
class SqlSsoStore final : public SsoStore {
public:
    using Db = typename D::Db;

    // Holds only a reference, so the connection must outlive this object. SqlStore keeps both as
    // members and builds db_ first.
    explicit SqlSsoStore(Db& db) : db_(db) {}

    // Every method here forwards unchanged to its sql helper and adds no checks of its own. The
    // ids, nullopt and bool results are exactly what the helper returns.
    std::optional<std::int64_t> addResource(SsoKind kind, const std::string& name,
                                            const std::string& description) override {
        return sql::addSsoResource<D>(db_, kind, name, description);
    }
    std::optional<SsoResource> findResource(SsoKind kind, const std::string& name) override {
        return sql::findSsoResource<D>(db_, kind, name);
    }
    std::vector<std::string> listResources(SsoKind kind) override { return sql::listSsoResources<D>(db_, kind); }
    // This call reports nothing, unlike the member and credential calls, which hand back the
    // helper's bool. A caller cannot tell whether the id matched.
    void deleteResource(std::int64_t id) override { sql::deleteSsoResource(db_, id); }
    bool addMember(std::int64_t groupRef, std::int64_t resourceRef) override {
        return sql::addSsoMember(db_, groupRef, resourceRef);
    }
    bool removeMember(std::int64_t groupRef, std::int64_t resourceRef) override {
        return sql::removeSsoMember(db_, groupRef, resourceRef);
    }
    std::vector<std::string> membersOf(std::int64_t groupRef) override { return sql::ssoMembersOf<D>(db_, groupRef); }
    bool addCredential(const SsoCredential& credential) override { return sql::addCredential(db_, credential); }
    bool replaceCredential(const SsoCredential& credential) override {
        return sql::replaceCredential(db_, credential);
    }
    bool deleteCredential(std::int64_t principalRef, std::int64_t resourceRef) override {
        return sql::deleteCredential(db_, principalRef, resourceRef);
    }
    // A credential is keyed by the pair of principal and resource ids, the same pair that
    // deleteCredential takes.
    std::optional<SsoCredential> findCredential(std::int64_t principalRef, std::int64_t resourceRef) override {
        return sql::findCredential(db_, principalRef, resourceRef);
    }
    std::vector<SsoCredential> credentialsOf(std::int64_t principalRef) override {
        return sql::credentialsOf<D>(db_, principalRef);
    }

private:
    // Not owned. Every single sign-on statement runs on the store's one connection, so it falls
    // inside whatever transaction or savepoint the backend has open there.
    Db& db_;
};

// Each override is a single forward to its sql helper on db_, except setFlag, loadPolicy and
// sso(). Behaviour on missing, empty or duplicate input is therefore the helper's. The object
// holds no state but the connection and sso_, and calls run on that one connection in the order
// the caller makes them.
template <sql::SqlDialect D>
class SqlStore : public Store {
public:
    using Db = typename D::Db;

    // --- users, groups, memberships ---
    std::optional<Principal> findPrincipal(const std::string& loginId) override {
        return sql::findPrincipal<D>(db_, loginId);
    }
    std::optional<Principal> findPrincipalByDn(const std::string& dn) override {
        return sql::findPrincipalByDn<D>(db_, dn);
    }
    // Keyed by the numeric principal id rather than by the login id that findPrincipal takes.
    std::optional<std::string> passwordHash(std::int64_t principalId) override {
        return sql::passwordHash(db_, principalId);
    }
    std::optional<std::int64_t> addPrincipal(const NewPrincipal& p) override { return sql::addPrincipal<D>(db_, p); }
    std::optional<std::int64_t> findUserRegistryEntry(const std::string& dn) override {
        return sql::findUserRegistryEntry<D>(db_, dn);
    }
    bool importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) override {
        return sql::importPrincipal(db_, id, loginId, flags);
    }
    void deletePrincipal(std::int64_t id, bool registry) override { sql::deletePrincipal(db_, id, registry); }
    void setDescription(std::int64_t id, const std::string& description) override {
        sql::setDescription(db_, id, description);
    }
    void setPasswordHash(std::int64_t id, const std::string& hash) override { sql::setPasswordHash(db_, id, hash); }
    void setAuthMech(std::int64_t id, const std::string& mech) override { sql::setAuthMech(db_, id, mech); }
    void setFlag(std::int64_t id, std::uint32_t flag, bool on) override {
        sql::setFlag(db_, id, flag, on);
        // The flag is written first. Only turning kAccountValid on then clears the recorded login
        // failures, so an account made valid again starts without any; clearing the flag, or
        // setting any other flag, leaves them. The call is virtual, so a backend's override of
        // clearLoginFailures runs here too.
        if (on && flag == kAccountValid) clearLoginFailures(id);
    }
    std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                            const std::string& after = {}) override {
        return sql::listPrincipals<D>(db_, likePattern, by, limit, after);
    }
    // lock and now pass straight through, so whether this failure locks the account is decided by
    // the caller.
    void recordLoginFailure(std::int64_t id, bool lock, std::int64_t now) override {
        sql::recordLoginFailure(db_, id, lock, now);
    }
    // Reached from setFlag as well as from callers directly.
    void clearLoginFailures(std::int64_t id) override { sql::clearLoginFailures(db_, id); }
    std::optional<std::int64_t> findGroup(const std::string& groupId) override {
        return sql::findGroup<D>(db_, groupId);
    }
    std::optional<Group> findGroupRecord(const std::string& groupId) override {
        return sql::findGroupRecord<D>(db_, groupId);
    }
    std::optional<Group> findGroupByDn(const std::string& dn) override { return sql::findGroupByDn<D>(db_, dn); }
    std::optional<std::int64_t> addGroup(const NewGroup& g) override { return sql::addGroup<D>(db_, g); }
    std::optional<std::int64_t> findGroupRegistryEntry(const std::string& dn) override {
        return sql::findGroupRegistryEntry<D>(db_, dn);
    }
    bool importGroup(std::int64_t id, const std::string& groupId, const std::string& container) override {
        return sql::importGroup(db_, id, groupId, container);
    }
    void deleteGroup(std::int64_t id, bool registry) override { sql::deleteGroup(db_, id, registry); }
    void setGroupDescription(std::int64_t id, const std::string& description) override {
        sql::setGroupDescription(db_, id, description);
    }
    std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                        const std::string& after = {}) override {
        return sql::listGroups<D>(db_, likePattern, by, limit, after);
    }
    bool addMember(std::int64_t groupRef, std::int64_t principalRef) override {
        return sql::addMember(db_, groupRef, principalRef);
    }
    bool removeMember(std::int64_t groupRef, std::int64_t principalRef) override {
        return sql::removeMember(db_, groupRef, principalRef);
    }
    std::vector<std::string> membersOf(std::int64_t groupRef) override { return sql::membersOf<D>(db_, groupRef); }
    // groupIds is passed on as it stands; no copy of the strings is made here.
    bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) override {
        return sql::isMemberOfAny<D>(db_, principalId, groupIds);
    }
    std::vector<std::string> groupsOf(std::int64_t principalId) override {
        return sql::groupsOf<D>(db_, principalId);
    }

    // --- settings and per-user policy ---
    std::optional<std::string> setting(const std::string& name) override { return sql::setting(db_, name); }
    void setSetting(const std::string& name, const std::string& value) override { sql::setSetting(db_, name, value); }
    void removeSetting(const std::string& name) override { sql::removeSetting(db_, name); }
    std::optional<std::string> userPolicy(std::int64_t principalId, const std::string& name) override {
        return sql::userPolicy(db_, principalId, name);
    }
    void setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) override {
        sql::setUserPolicy(db_, principalId, name, value);
    }
    void removeUserPolicy(std::int64_t principalId, const std::string& name) override {
        sql::removeUserPolicy(db_, principalId, name);
    }

    // --- ACLs and extended attributes ---
    std::optional<std::int64_t> addAcl(const std::string& name) override { return sql::addAcl<D>(db_, name); }
    std::optional<Acl> findAcl(const std::string& name) override { return sql::findAcl<D>(db_, name); }
    std::vector<std::string> listAcls() override { return sql::listAcls<D>(db_); }
    void replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) override {
        sql::replaceAcl<D>(db_, id, description, entries);
    }
    void deleteAcl(std::int64_t id) override { sql::deleteAcl(db_, id); }
    std::vector<std::string> attributeNames(AttributeOwner owner, std::int64_t ownerRef) override {
        return sql::attributeNames<D>(db_, owner, ownerRef);
    }
    std::vector<std::string> attributeValues(AttributeOwner owner, std::int64_t ownerRef,
                                             const std::string& name) override {
        return sql::attributeValues<D>(db_, owner, ownerRef, name);
    }
    bool addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                           const std::string& value) override {
        return sql::addAttributeValue<D>(db_, owner, ownerRef, name, value);
    }
    bool deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) override {
        return sql::deleteAttribute<D>(db_, owner, ownerRef, name);
    }
    bool deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                              const std::string& value) override {
        return sql::deleteAttributeValue<D>(db_, owner, ownerRef, name, value);
    }

    // --- actions and rules ---
    std::optional<std::int64_t> findActionGroup(const std::string& name) override {
        return sql::findActionGroup<D>(db_, name);
    }
    std::optional<std::int64_t> addActionGroup(const std::string& name) override {
        return sql::addActionGroup<D>(db_, name);
    }
    std::vector<std::string> listActionGroups() override { return sql::listActionGroups(db_); }
    void deleteActionGroup(std::int64_t id) override { sql::deleteActionGroup(db_, id); }
    std::vector<Action> actionsOf(std::int64_t groupRef) override { return sql::actionsOf(db_, groupRef); }
    std::optional<std::int64_t> addAction(std::int64_t groupRef, const Action& action) override {
        return sql::addAction<D>(db_, groupRef, action);
    }
    std::optional<std::int64_t> findAction(std::int64_t groupRef, const std::string& letter) override {
        return sql::findAction(db_, groupRef, letter);
    }
    void deleteAction(std::int64_t id) override { sql::deleteAction(db_, id); }
    bool isActionGranted(std::int64_t actionRef) override { return sql::isActionGranted(db_, actionRef); }
    bool isActionGroupGranted(std::int64_t groupRef) override { return sql::isActionGroupGranted(db_, groupRef); }
    std::optional<std::int64_t> addRule(const AuthzRule& rule) override { return sql::addRule<D>(db_, rule); }
    std::optional<AuthzRule> findRule(const std::string& name) override { return sql::findRule<D>(db_, name); }
    std::vector<std::string> listRules() override { return sql::listRules<D>(db_); }
    void setRuleField(std::int64_t id, RuleField field, const std::string& value) override {
        sql::setRuleField(db_, id, field, value);
    }
    void deleteRule(std::int64_t id) override { sql::deleteRule(db_, id); }

    // --- POPs ---
    std::optional<std::int64_t> addPop(const std::string& name) override { return sql::addPop<D>(db_, name); }
    // This is also the lookup that loadPolicy hands to sql::loadPolicy.
    std::optional<Pop> findPop(const std::string& name) override { return sql::findPop<D>(db_, name); }
    std::vector<std::string> listPops() override { return sql::listPops<D>(db_); }
    void replacePop(const Pop& pop) override { sql::replacePop(db_, pop); }
    void deletePop(std::int64_t id) override { sql::deletePop(db_, id); }

    // --- the protected-object tree, the whole policy ---
    std::optional<std::int64_t> addObject(const NewProtectedObject& object) override {
        return sql::addObject<D>(db_, object);
    }
    // findObject and the object-tree calls after it take no D, unlike addObject. They are handed
    // only the connection.
    std::optional<ProtectedObject> findObject(const std::string& name) override { return sql::findObject(db_, name); }
    void attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) override {
        sql::attachPolicy(db_, objectRef, kind, policyRef);
    }
    std::vector<std::string> objectsWith(PolicyKind kind, std::int64_t policyRef) override {
        return sql::objectsWith(db_, kind, policyRef);
    }
    std::string policyName(PolicyKind kind, std::int64_t policyRef) override {
        return sql::policyName(db_, kind, policyRef);
    }
    std::vector<std::string> childObjects(std::int64_t objectRef) override { return sql::childObjects(db_, objectRef); }
    bool hasChildObjects(std::int64_t objectRef) override { return sql::hasChildObjects(db_, objectRef); }
    std::vector<std::string> listObjectSpaces() override { return sql::listObjectSpaces(db_); }
    void updateObject(const ProtectedObject& object) override { sql::updateObject(db_, object); }
    void moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                    std::int64_t newParentRef) override {
        sql::moveObject(db_, objectRef, oldName, newName, newParentRef);
    }
    bool objectOrBelowExists(const std::string& name) override { return sql::objectOrBelowExists(db_, name); }
    std::size_t deleteObjectTree(const std::string& name) override { return sql::deleteObjectTree(db_, name); }
    std::int64_t policyGeneration() override { return sql::policyGeneration(db_); }
    // The lambda gives sql::loadPolicy its POP lookup through this->findPop. Because that call is
    // virtual, a backend's override of findPop is what policy loading sees.
    PolicyRows loadPolicy() override {
        PolicyRows rows = sql::loadPolicy(db_, [this](const std::string& name) { return this->findPop(name); });
        // Assigned after the load, replacing whatever sql::loadPolicy left in rows.servers. The
        // list therefore holds only the user principals that serverAccounts finds registered as
        // servers under their own names.
        rows.servers = sql::serverAccounts<D>(db_);
        return rows;
    }

    // --- secure domains ---
    std::optional<std::int64_t> addDomain(const SecureDomain& domain) override {
        return sql::addDomain<D>(db_, domain);
    }
    std::optional<SecureDomain> findDomain(const std::string& name) override { return sql::findDomain<D>(db_, name); }
    std::vector<std::string> listDomains() override { return sql::listDomains<D>(db_); }
    void setDomainDescription(std::int64_t id, const std::string& description) override {
        sql::setDomainDescription(db_, id, description);
    }
    void deleteDomain(std::int64_t id) override { sql::deleteDomain(db_, id); }

    // --- the audit trail, registered servers ---
    void addAuditRecord(const AuditRecord& record) override { sql::addAuditRecord(db_, record); }
    std::size_t pruneAuditRecords(std::int64_t before, std::size_t limit) override {
        return sql::pruneAuditRecords<D>(db_, before, limit);
    }
    std::vector<AuditRecord> auditRecords(const AuditFilter& filter) override {
        return sql::auditRecords<D>(db_, filter);
    }
    // keepAdministered decides whether a re-registration keeps the stored name, description and
    // principal or overwrites them, as sql::putServer does.
    void putServer(const ServerRecord& record, std::int64_t registeredAt, bool keepAdministered) override {
        sql::putServer<D>(db_, record, registeredAt, keepAdministered);
    }
    std::optional<ServerRecord> findServer(const std::string& name) override { return sql::findServer<D>(db_, name); }
    bool deleteServer(const std::string& name) override { return sql::deleteServer<D>(db_, name); }
    // True only for a non-empty login id that is the principal of a server with the same name,
    // compared without regard to ASCII case.
    bool isServerAccount(const std::string& loginId) override { return sql::isServerAccount<D>(db_, loginId); }
    std::vector<std::string> listServers() override { return sql::listServers<D>(db_); }

    // A reference to the member sso_. It stays valid as long as this store does and runs on the
    // same connection as the store's other calls.
    SsoStore& sso() override { return sso_; }

protected:
    // The connection, made from args.
    template <class... Args>
    explicit SqlStore(Args&&... args) : db_(std::forward<Args>(args)...), sso_(db_) {}

    // Declared before sso_, so it is built first and destroyed last. sso_ takes a reference to it
    // in the constructor, and moving this below sso_ would hand it an unbuilt connection. It is
    // protected so a backend's own transactions and savepoints run on this same connection.
    Db db_;

private:
    // The object that sso() exposes, sharing db_.
    SqlSsoStore<D> sso_;
};

}  // namespace oxmgrd

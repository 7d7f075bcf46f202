// The store operations both backends run with the same statements (directory_sql.h, authz_sql.h,
// sso_sql.h), written once over the backend's connection type Db. A backend derives from these
// and adds what its dialect writes its own way: lookups and listings by name, and inserts that
// return an id. Each backend instantiates them once (extern template in its header).
#pragma once

#include "oxmgrd/store/authz_sql.h"
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/sso_sql.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"

#include <utility>

namespace oxmgrd {

template <class Db>
class SqlStore : public Store {
public:
    // --- users, groups, memberships ---
    std::optional<std::string> passwordHash(std::int64_t principalId) override {
        return sql::passwordHash(db_, principalId);
    }
    bool importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) override {
        return sql::importPrincipal(db_, id, loginId, flags);
    }
    void deletePrincipal(std::int64_t id, bool registry) override { sql::deletePrincipal(db_, id, registry); }
    void setFlag(std::int64_t id, std::uint32_t flag, bool on) override {
        sql::setFlag(db_, id, flag, on);
        if (on && flag == kAccountValid) clearLoginFailures(id);
    }
    void setDescription(std::int64_t id, const std::string& description) override {
        sql::setDescription(db_, id, description);
    }
    void setPasswordHash(std::int64_t id, const std::string& hash) override { sql::setPasswordHash(db_, id, hash); }
    void setAuthMech(std::int64_t id, const std::string& mech) override { sql::setAuthMech(db_, id, mech); }
    void recordLoginFailure(std::int64_t id, bool lock, std::int64_t now) override {
        sql::recordLoginFailure(db_, id, lock, now);
    }
    void clearLoginFailures(std::int64_t id) override { sql::clearLoginFailures(db_, id); }
    bool importGroup(std::int64_t id, const std::string& groupId, const std::string& container) override {
        return sql::importGroup(db_, id, groupId, container);
    }
    void deleteGroup(std::int64_t id, bool registry) override { sql::deleteGroup(db_, id, registry); }
    void setGroupDescription(std::int64_t id, const std::string& description) override {
        sql::setGroupDescription(db_, id, description);
    }
    bool addMember(std::int64_t groupRef, std::int64_t principalRef) override {
        return sql::addMember(db_, groupRef, principalRef);
    }
    bool removeMember(std::int64_t groupRef, std::int64_t principalRef) override {
        return sql::removeMember(db_, groupRef, principalRef);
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

    // --- actions and rules ---
    std::vector<std::string> listActionGroups() override { return sql::listActionGroups(db_); }
    void deleteActionGroup(std::int64_t id) override { sql::deleteActionGroup(db_, id); }
    std::vector<Action> actionsOf(std::int64_t groupRef) override { return sql::actionsOf(db_, groupRef); }
    std::optional<std::int64_t> findAction(std::int64_t groupRef, const std::string& letter) override {
        return sql::findAction(db_, groupRef, letter);
    }
    void deleteAction(std::int64_t id) override { sql::deleteAction(db_, id); }
    bool isActionGranted(std::int64_t actionRef) override { return sql::isActionGranted(db_, actionRef); }
    bool isActionGroupGranted(std::int64_t groupRef) override { return sql::isActionGroupGranted(db_, groupRef); }
    void setRuleField(std::int64_t id, RuleField field, const std::string& value) override {
        sql::setRuleField(db_, id, field, value);
    }
    void deleteRule(std::int64_t id) override { sql::deleteRule(db_, id); }

    // --- secure domains ---
    void setDomainDescription(std::int64_t id, const std::string& description) override {
        sql::setDomainDescription(db_, id, description);
    }
    void deleteDomain(std::int64_t id) override { sql::deleteDomain(db_, id); }

    // --- ACLs, POPs, the protected-object tree, the whole policy ---
    void deleteAcl(std::int64_t id) override { sql::deleteAcl(db_, id); }
    void replacePop(const Pop& pop) override { sql::replacePop(db_, pop); }
    void deletePop(std::int64_t id) override { sql::deletePop(db_, id); }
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
    PolicyRows loadPolicy() override {
        return sql::loadPolicy(db_, [this](const std::string& name) { return this->findPop(name); });
    }

protected:
    // The connection, made from args.
    template <class... Args>
    explicit SqlStore(Args&&... args) : db_(std::forward<Args>(args)...) {}

    Db db_;
};

template <class Db>
class SqlSsoStore : public SsoStore {
public:
    void deleteResource(std::int64_t id) override { sql::deleteSsoResource(db_, id); }
    bool addMember(std::int64_t groupRef, std::int64_t resourceRef) override {
        return sql::addSsoMember(db_, groupRef, resourceRef);
    }
    bool removeMember(std::int64_t groupRef, std::int64_t resourceRef) override {
        return sql::removeSsoMember(db_, groupRef, resourceRef);
    }
    bool addCredential(const SsoCredential& credential) override { return sql::addCredential(db_, credential); }
    bool replaceCredential(const SsoCredential& credential) override {
        return sql::replaceCredential(db_, credential);
    }
    bool deleteCredential(std::int64_t principalRef, std::int64_t resourceRef) override {
        return sql::deleteCredential(db_, principalRef, resourceRef);
    }
    std::optional<SsoCredential> findCredential(std::int64_t principalRef, std::int64_t resourceRef) override {
        return sql::findCredential(db_, principalRef, resourceRef);
    }

protected:
    explicit SqlSsoStore(Db& db) : db_(db) {}

    Db& db_;
};

}  // namespace oxmgrd

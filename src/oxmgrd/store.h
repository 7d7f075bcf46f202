// The policy store: the directory (users, groups, memberships), the domain's settings and its
// authorization policy (ACLs, actions, protected object policies, rules, objects), kept in
// one SQLite file per data directory (WAL mode). One Store is one connection: each session of
// the server has its own, and commands run in a transaction on it (Store::transaction).
//
// Every operation throws StoreError when SQLite fails; the conditions a caller expects (a name
// that is taken, a user that does not exist) are results, not exceptions.
#pragma once

#include "oxmgrd/schema.h"
#include "oxmgrd/sqlite_db.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oxmgrd {

// Flags of a principal (bit values are stored; do not renumber).
enum PrincipalFlags : std::uint32_t {
    kAccountValid = 1u << 0,   // may log in at all
    kPasswordValid = 1u << 1,  // the password has not been marked expired
    kSsoUser = 1u << 2,        // may hold single sign-on credentials
};

struct Principal {
    std::int64_t id = 0;
    std::string loginId;
    std::string dn;
    std::string cn;
    std::string sn;
    std::string description;
    std::uint32_t flags = 0;
    std::string authMech;                  // "DCE" or "LDAP", as the client sends it
    std::int64_t passwordChangedAt = 0;    // seconds since 1970; 0 when never set
    std::int64_t failedLogins = 0;         // since the last successful bind
    std::optional<std::int64_t> lockedAt;  // set while locked out after failed logins
};

struct Group {
    std::int64_t id = 0;
    std::string groupId;
    std::string dn;
    std::string cn;
    std::string description;
    std::string container;
};

struct NewPrincipal {
    std::string loginId;
    std::string dn;
    std::string cn;
    std::string sn;
    std::string description;
    std::string passwordHash;  // as made by hashPassword; empty: no password login
    std::uint32_t flags = kAccountValid | kPasswordValid;
};

struct NewGroup {
    std::string groupId;
    std::string dn;
    std::string cn;
    std::string description;
    std::string container;
};

// Which column of the directory a listing reports.
enum class ListBy { Id, Dn };

// --- authorization policy (authz_store.cpp, docs/authorization.md) ---

// ACL entry types as they travel (do not renumber).
enum AclEntryType : std::uint32_t { kEntryUnauthenticated = 0, kEntryAnyOther = 1, kEntryGroup = 2, kEntryUser = 3 };

struct AclEntry {
    std::uint32_t type = kEntryUnauthenticated;
    std::int64_t subjectRef = 0;  // the principal (user) or group; 0 for the other types
    std::string id;               // the user's or group's stored id; empty for the other types
    std::string permissions;      // as the administrator wrote it
    std::vector<std::int64_t> grants;  // the actions it grants (written; not read back)
};

struct Acl {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::int64_t revision = 0;
    std::vector<AclEntry> entries;  // in stored order
};

struct Action {
    std::int64_t id = 0;
    std::string letter;
    std::string description;
    std::string type;
};

// An IP table entry after entry 0: a masked network address and its mask as texts.
struct PopNetwork {
    std::string network;
    std::string mask;
    std::uint32_t level = 0;
};

struct Pop {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    bool warnMode = false;
    std::uint32_t auditLevel = 0;
    std::uint32_t qop = 0;
    std::uint32_t dayAccess = 0;
    std::uint32_t startAccess = 0;  // seconds after midnight
    std::uint32_t endAccess = 0;
    std::uint32_t timeReference = 0;
    std::uint32_t anyOtherLevel = 0;   // entry 0 of the IP table
    std::vector<PopNetwork> networks;  // entries 1.. in order
    std::int64_t revision = 0;
};

struct AuthzRule {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string text;
    std::string reason;
};

struct NewProtectedObject {
    std::string name;  // the full path, "/App/dir/file"; compared case-sensitively
    std::optional<std::int64_t> parentRef;  // nullopt: the root "/" (object_names.h)
    bool isSpace = false;
    std::uint32_t type = 0;
    std::string description;
    bool policyAttachable = true;
};

struct ProtectedObject {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> parentRef;
    bool isSpace = false;
    std::uint32_t type = 0;
    std::string description;
    bool policyAttachable = true;
    std::optional<std::int64_t> aclRef, popRef, ruleRef;
};

// Everything an access decision reads, from one read transaction (policy_snapshot.h builds its
// in-memory form from it). Ids are the store's.
struct PolicyRows {
    std::int64_t generation = 0;
    struct Object {
        std::string name;
        std::int64_t acl = 0, pop = 0, rule = 0;  // 0: none attached
    };
    struct Entry {
        std::int64_t acl = 0;
        std::uint32_t type = kEntryUnauthenticated;
        std::int64_t subjectRef = 0;  // the user or group; 0 for the other types
        std::vector<std::int64_t> grants;
    };
    struct ActionRow {
        std::int64_t id = 0;
        std::int64_t group = 0;
        char letter = 0;
    };
    struct Named {
        std::int64_t id = 0;
        std::string name;
    };
    std::vector<Object> objects;                       // in name order: parents before children
    std::vector<Named> acls;
    std::vector<Entry> entries;                        // in ACL and position order
    std::vector<Named> actionGroups;
    std::vector<ActionRow> actions;
    std::vector<Pop> pops;
    std::vector<AuthzRule> rules;
    std::vector<Named> users;                          // login ids of the users of the domain
    std::vector<Named> groups;
    std::vector<std::pair<std::int64_t, std::int64_t>> memberships;  // (principal, group), by principal
};

// The policy objects that carry extended attributes, and the ones an object attaches.
enum class AttributeOwner { Acl, Pop, Object };
enum class PolicyKind { Acl, Pop, Rule };

// A secure domain as the management store lists it (domain_table.cpp, domain_stores.h).
struct SecureDomain {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string storeFile;  // its store's file name in the data directory's domains/ folder
};

class Store {
public:
    enum class Mode { Create, Existing };

    // Opens (or, for Create, makes: the file must not exist) the store and brings its schema up
    // to date. Throws StoreError.
    static std::unique_ptr<Store> open(const std::string& path, Mode mode,
                                       std::span<const Migration> migrations = storeMigrations());

    Database& db() { return db_; }
    int schemaVersion() { return oxmgrd::schemaVersion(db_); }

    // Principals. Only users of the domain are found: a registry entry that is not a user (one
    // left by a delete without its registry entry) is seen by the registry calls alone.
    std::optional<Principal> findPrincipal(const std::string& loginId);
    std::optional<Principal> findPrincipalByDn(const std::string& dn);
    // The stored password hash; nullopt when the user does not exist or has no password.
    std::optional<std::string> passwordHash(std::int64_t principalId);
    // The new principal's id; nullopt when the login id or DN is taken.
    std::optional<std::int64_t> addPrincipal(const NewPrincipal& p);

    // The user registry behind the directory (directory_store.cpp). A registry entry that is not
    // a user keeps its DN, names and password hash; its login id is replaced by a key no user id
    // can take (user ids hold no control characters).
    std::optional<std::int64_t> findUserRegistryEntry(const std::string& dn);
    // Makes the entry a user again under loginId; false when the login id is taken.
    bool importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags);
    // registry: remove the entry too; else it stays, without memberships, policy or login state.
    void deletePrincipal(std::int64_t id, bool registry);
    void setDescription(std::int64_t id, const std::string& description);
    void setPasswordHash(std::int64_t id, const std::string& hash);
    void setAuthMech(std::int64_t id, const std::string& mech);
    // Sets or clears one of PrincipalFlags. Enabling the account also ends a lockout.
    void setFlag(std::int64_t id, std::uint32_t flag, bool on);
    // likePattern is a LIKE pattern with '\' as its escape (directory_names.h); at most limit, in
    // order, starting after the name after (none when empty).
    std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                            const std::string& after = {});

    // Login state (policy_enforcement.h decides; these only record).
    void recordLoginFailure(std::int64_t id, bool lock, std::int64_t now);
    void clearLoginFailures(std::int64_t id);

    // Groups and memberships.
    std::optional<std::int64_t> findGroup(const std::string& groupId);
    std::optional<Group> findGroupRecord(const std::string& groupId);
    std::optional<Group> findGroupByDn(const std::string& dn);
    std::optional<std::int64_t> addGroup(const NewGroup& g);
    std::optional<std::int64_t> findGroupRegistryEntry(const std::string& dn);
    bool importGroup(std::int64_t id, const std::string& groupId, const std::string& container);
    void deleteGroup(std::int64_t id, bool registry);
    void setGroupDescription(std::int64_t id, const std::string& description);
    std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                        const std::string& after = {});
    // False when the principal already was a member.
    bool addMember(std::int64_t groupRef, std::int64_t principalRef);
    // False when the principal was not a member.
    bool removeMember(std::int64_t groupRef, std::int64_t principalRef);
    std::vector<std::string> membersOf(std::int64_t groupRef);
    // True when the principal belongs to at least one of the named groups.
    bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds);
    std::vector<std::string> groupsOf(std::int64_t principalId);

    // Settings of the domain.
    std::optional<std::string> setting(const std::string& name);
    void setSetting(const std::string& name, const std::string& value);
    void removeSetting(const std::string& name);

    // ACLs. Names compare without regard to ASCII case.
    std::optional<std::int64_t> addAcl(const std::string& name);  // nullopt when taken
    std::optional<Acl> findAcl(const std::string& name);           // with its entries
    std::vector<std::string> listAcls();
    // Replaces description and entries (with their grants) and takes the revision one up.
    void replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries);
    void deleteAcl(std::int64_t id);

    // Extended attributes of ACLs and POPs: names in order of first addition, values in order
    // of addition. Each returns false when there was nothing to do (a value already there, an
    // attribute or value that is not).
    std::vector<std::string> attributeNames(AttributeOwner owner, std::int64_t ownerRef);
    std::vector<std::string> attributeValues(AttributeOwner owner, std::int64_t ownerRef, const std::string& name);
    bool addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                           const std::string& value);
    bool deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name);
    bool deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                              const std::string& value);

    // Action groups ("primary" always exists) and their actions; letters are case-sensitive.
    std::optional<std::int64_t> findActionGroup(const std::string& name);
    std::optional<std::int64_t> addActionGroup(const std::string& name);  // nullopt when taken
    std::vector<std::string> listActionGroups();                          // in order of creation
    void deleteActionGroup(std::int64_t id);                              // with its actions
    std::vector<Action> actionsOf(std::int64_t groupRef);                 // in order of creation
    std::optional<std::int64_t> findAction(std::int64_t groupRef, const std::string& letter);
    std::optional<std::int64_t> addAction(std::int64_t groupRef, const Action& action);  // nullopt when taken
    void deleteAction(std::int64_t id);
    // Whether a stored ACL entry grants the action, or an action of the group.
    bool isActionGranted(std::int64_t actionRef);
    bool isActionGroupGranted(std::int64_t groupRef);

    // Protected object policies.
    std::optional<std::int64_t> addPop(const std::string& name);  // with the defaults; nullopt when taken
    std::optional<Pop> findPop(const std::string& name);
    std::vector<std::string> listPops();
    // Writes every setting and the IP table of pop (by pop.id) and takes the revision one up.
    void replacePop(const Pop& pop);
    void deletePop(std::int64_t id);

    // Authorization rules.
    std::optional<std::int64_t> addRule(const AuthzRule& rule);  // nullopt when the name is taken
    std::optional<AuthzRule> findRule(const std::string& name);
    std::vector<std::string> listRules();
    enum class RuleField { Description, Text, Reason };
    void setRuleField(std::int64_t id, RuleField field, const std::string& value);
    void deleteRule(std::int64_t id);

    // Protected objects, by their full name.
    std::optional<std::int64_t> addObject(const NewProtectedObject& object);  // nullopt when taken
    std::optional<ProtectedObject> findObject(const std::string& name);
    // Attaches the policy (nullopt: detaches it) of that kind to the object.
    void attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef);
    // The names of the objects the policy is attached to, in name order.
    std::vector<std::string> objectsWith(PolicyKind kind, std::int64_t policyRef);
    // The stored name of a policy of the kind; empty when there is none with that id.
    std::string policyName(PolicyKind kind, std::int64_t policyRef);
    // The names of the objects whose parent is objectRef, in name order.
    std::vector<std::string> childObjects(std::int64_t objectRef);
    bool hasChildObjects(std::int64_t objectRef);
    std::vector<std::string> listObjectSpaces();  // in name order
    // Writes description, type and policy-attachable flag of object (by object.id).
    void updateObject(const ProtectedObject& object);
    // Gives the object newName and newParentRef, and every object below it the name it has
    // under newName. The caller checks that no name of the new subtree is taken.
    void moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                    std::int64_t newParentRef);
    // Whether an object has name or a name below it (object_names.h).
    bool objectOrBelowExists(const std::string& name);
    // Deletes the object and every object below it; the number deleted.
    std::size_t deleteObjectTree(const std::string& name);

    // Raised by every write that can change an access decision (schema version 4 triggers).
    std::int64_t policyGeneration();
    // The whole policy, read in the caller's transaction.
    PolicyRows loadPolicy();

    // A user's own policy values (by policy name, policy_commands.cpp).
    std::optional<std::string> userPolicy(std::int64_t principalId, const std::string& name);
    void setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value);
    void removeUserPolicy(std::int64_t principalId, const std::string& name);

    // Secure domains (the management store's table; names compare without regard to ASCII case).
    std::optional<std::int64_t> addDomain(const SecureDomain& domain);  // nullopt when the name is taken
    std::optional<SecureDomain> findDomain(const std::string& name);
    std::vector<std::string> listDomains();  // in name order
    void setDomainDescription(std::int64_t id, const std::string& description);
    void deleteDomain(std::int64_t id);

private:
    Store(const std::string& path, bool create) : db_(path, create) {}

    Database db_;
};

}  // namespace oxmgrd

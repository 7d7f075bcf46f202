// The policy store: the directory (users, groups, memberships) and the domain's settings, kept in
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
    // likePattern is a LIKE pattern with '\' as its escape (directory_names.h); at most limit.
    std::vector<std::string> listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit);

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
    std::vector<std::string> listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit);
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

    // A user's own policy values (by policy name, policy_commands.cpp).
    std::optional<std::string> userPolicy(std::int64_t principalId, const std::string& name);
    void setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value);
    void removeUserPolicy(std::int64_t principalId, const std::string& name);

private:
    Store(const std::string& path, bool create) : db_(path, create) {}

    Database db_;
};

}  // namespace oxmgrd

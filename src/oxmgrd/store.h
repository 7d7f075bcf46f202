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

    // Principals.
    std::optional<Principal> findPrincipal(const std::string& loginId);
    // The stored password hash; nullopt when the user does not exist or has no password.
    std::optional<std::string> passwordHash(std::int64_t principalId);
    // The new principal's id; nullopt when the login id or DN is taken.
    std::optional<std::int64_t> addPrincipal(const NewPrincipal& p);

    // Groups and memberships.
    std::optional<std::int64_t> findGroup(const std::string& groupId);
    std::optional<std::int64_t> addGroup(const NewGroup& g);
    // False when the principal already was a member.
    bool addMember(std::int64_t groupRef, std::int64_t principalRef);
    // True when the principal belongs to at least one of the named groups.
    bool isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds);
    std::vector<std::string> groupsOf(std::int64_t principalId);

    // Settings of the domain.
    std::optional<std::string> setting(const std::string& name);
    void setSetting(const std::string& name, const std::string& value);

private:
    Store(const std::string& path, bool create) : db_(path, create) {}

    Database db_;
};

}  // namespace oxmgrd

// The records the store keeps and hands back, and its error; store.h is the store itself.
#pragma once

#include "policy/policy_rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace oxmgrd {

// The policy's rows are the store's records too.
using oxpolicy::AclEntryType;
using oxpolicy::kEntryUnauthenticated;
using oxpolicy::kEntryAnyOther;
using oxpolicy::kEntryGroup;
using oxpolicy::kEntryUser;
using oxpolicy::PopNetwork;
using oxpolicy::Pop;
using oxpolicy::AuthzRule;
using oxpolicy::PolicyRows;

// A failure of the store (not a condition a caller expects); status is the one to answer with.
class StoreError : public std::runtime_error {
public:
    StoreError(std::uint32_t status, const std::string& what) : std::runtime_error(what), status_(status) {
        ++raisedOnThisThread();
    }
    std::uint32_t status() const { return status_; }
    // How many store failures this thread has raised. A connection lent for one command runs on
    // the borrowing thread only, so a count that moved while it was lent marks it as one not to
    // lend again (domain_stores.h).
    static std::uint64_t& raisedOnThisThread() {
        thread_local std::uint64_t raised = 0;
        return raised;
    }

private:
    std::uint32_t status_;
};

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

// --- authorization policy (docs/authorization.md) ---

struct AclEntry {
    std::uint32_t type = kEntryUnauthenticated;
    std::int64_t subjectRef = 0;       // the principal (user) or group; 0 for the other types
    std::string id;                    // the user's or group's stored id; empty for the other types
    std::string permissions;           // as the administrator wrote it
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

struct NewProtectedObject {
    std::string name;                       // the full path, "/App/dir/file"; compared case-sensitively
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

// The policy objects that carry extended attributes, and the ones an object attaches.
enum class AttributeOwner { Acl, Pop, Object };
enum class PolicyKind { Acl, Pop, Rule };

// A secure domain as the management store lists it (domain_stores.h).
struct SecureDomain {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    std::string storeFile;  // its store's file name in the data directory's domains/ folder
};

// One record of the audit trail (audit_trail.h).
struct AuditRecord {
    std::int64_t id = 0;  // given by the store; grows with every record
    std::int64_t at = 0;  // seconds since 1970
    std::string user;     // the principal the command ran as, or the user id a bind named
    std::string address;  // the client's IP address; empty when unknown
    std::string command;  // the catalogue's method name ("userCreate"), or "bind"
    std::string object;   // the name the command acts on; empty when it names none
    bool ok = false;
    std::uint32_t status = 0;  // 0 when ok
    std::string detail;        // a fixed text saying why a bind was refused ("wrong-password")
};

struct AuditFilter {
    std::optional<std::string> user;    // ASCII case ignored
    std::optional<std::string> object;  // ASCII case ignored
    std::optional<std::int64_t> since;  // at or after
    std::optional<std::int64_t> until;  // at or before
    std::optional<bool> ok;
    std::size_t count = 20;  // the newest that match
};

// A registered server under the names serverRestore sends and serverShow answers.
struct ServerRecord {
    std::string name;         // serverid
    std::string description;  // description
    std::string principal;    // userid: whom the server runs as
    std::string host;         // host
    std::uint32_t port = 0;
    std::uint32_t mode = 0;
    std::uint32_t version = 0;
    bool listen = false;  // whether it accepts connections
};

}  // namespace oxmgrd

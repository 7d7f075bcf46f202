// The store's authorization policy: ACLs and their entries, extended attributes, action groups
// and actions, protected object policies, rules and the objects they are attached to. Prepared
// statements only; where one operation serves several tables the statement is chosen from fixed
// texts, never built from input.
#include "oxmgrd/store/authz_sql.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

#include <algorithm>

namespace oxmgrd::sqlite {

namespace {

using sql::column;
using sql::firstId;
using sql::i64;
using sql::u32;

// The statements of one extended-attribute table.
struct AttributeSql {
    // Each name appears once, in the order its first value was inserted: GROUP BY merges the rows
    // of a name and MIN(rowid) is the earliest of them.
    const char* names;
    // The values of one name, in the order they were inserted.
    const char* values;
    // OR IGNORE turns a row that a table constraint rejects into a skipped insert rather than an
    // error, so the caller sees zero changes instead of an exception.
    const char* insert;
    // Drops every value stored under the name.
    const char* removeName;
    // Drops only the row holding that exact value.
    const char* removeValue;
};

// The three tables share one layout and differ only in their name, and every text uses the same
// placeholders (?1 owner, ?2 name, ?3 value), so each caller binds the same way whichever owner it
// picks.
constexpr AttributeSql kAclAttributes{
    "SELECT name FROM acl_attributes WHERE owner_ref = ?1 GROUP BY name ORDER BY MIN(rowid)",
    "SELECT value FROM acl_attributes WHERE owner_ref = ?1 AND name = ?2 ORDER BY rowid",
    "INSERT OR IGNORE INTO acl_attributes (owner_ref, name, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM acl_attributes WHERE owner_ref = ?1 AND name = ?2",
    "DELETE FROM acl_attributes WHERE owner_ref = ?1 AND name = ?2 AND value = ?3",
};
constexpr AttributeSql kPopAttributes{
    "SELECT name FROM pop_attributes WHERE owner_ref = ?1 GROUP BY name ORDER BY MIN(rowid)",
    "SELECT value FROM pop_attributes WHERE owner_ref = ?1 AND name = ?2 ORDER BY rowid",
    "INSERT OR IGNORE INTO pop_attributes (owner_ref, name, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM pop_attributes WHERE owner_ref = ?1 AND name = ?2",
    "DELETE FROM pop_attributes WHERE owner_ref = ?1 AND name = ?2 AND value = ?3",
};

constexpr AttributeSql kObjectAttributes{
    "SELECT name FROM object_attributes WHERE owner_ref = ?1 GROUP BY name ORDER BY MIN(rowid)",
    "SELECT value FROM object_attributes WHERE owner_ref = ?1 AND name = ?2 ORDER BY rowid",
    "INSERT OR IGNORE INTO object_attributes (owner_ref, name, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM object_attributes WHERE owner_ref = ?1 AND name = ?2",
    "DELETE FROM object_attributes WHERE owner_ref = ?1 AND name = ?2 AND value = ?3",
};

// Any owner other than Acl or Pop maps to the object table.
const AttributeSql& attributeSql(AttributeOwner owner) {
    return owner == AttributeOwner::Acl ? kAclAttributes : owner == AttributeOwner::Pop ? kPopAttributes
                                                                                       : kObjectAttributes;
}

}  // namespace

// --- ACLs ---

std::optional<std::int64_t> SqliteStore::addAcl(const std::string& name) {
    Statement insert = db_.prepare("INSERT INTO acls (name) VALUES (?1)");
    insert.bind(1, name);
    return insert.insertUnlessTaken();
}

std::optional<Acl> SqliteStore::findAcl(const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description, revision FROM acls WHERE name = ?1");
    q.bind(1, name);
    // With no row the ACL does not exist; otherwise aclFrom gets the statement already stepped
    // onto the one matching row.
    if (!q.step()) return std::nullopt;
    return sql::aclFrom(db_, q);
}

std::vector<std::string> SqliteStore::listAcls() {
    Statement q = db_.prepare("SELECT name FROM acls ORDER BY name");
    return column(q);
}

// The description change also bumps revision by one. The entry list is replaced as a whole: all
// old entries go first, so the new positions can start again at 0.
void SqliteStore::replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) {
    db_.prepare("UPDATE acls SET description = ?2, revision = revision + 1 WHERE id = ?1")
        .bind(1, id)
        .bind(2, description)
        .run();
    // Grants go with their entries (ON DELETE CASCADE).
    db_.prepare("DELETE FROM acl_entries WHERE acl_ref = ?1").bind(1, id).run();
    // Both inserts are prepared once, outside the loop, and reset before each use.
    Statement insert = db_.prepare(
        "INSERT INTO acl_entries (acl_ref, position, type, principal_ref, group_ref, permissions)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement grant = db_.prepare("INSERT OR IGNORE INTO acl_grants (entry_ref, action_ref) VALUES (?1, ?2)");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AclEntry& e = entries[i];
        insert.reset();
        // The position is the entry's index in the vector, so entries[0] is stored at position 0
        // and the order given is kept.
        insert.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, i64(e.type));
        // subjectRef is stored in principal_ref only for a user entry and in group_ref only for a
        // group entry. Any other type leaves both NULL.
        if (e.type == kEntryUser)
            insert.bind(4, e.subjectRef);
        else
            insert.bindNull(4);
        if (e.type == kEntryGroup)
            insert.bind(5, e.subjectRef);
        else
            insert.bindNull(5);
        insert.bind(6, e.permissions).run();
        // Read right after the entry insert and before any grant insert, because a grant insert
        // would replace the last inserted rowid.
        const std::int64_t entryRef = sqlite3_last_insert_rowid(db_.handle());
        // OR IGNORE lets an action that a constraint rejects, such as a repeat, be skipped instead
        // of aborting the loop.
        for (std::int64_t action : e.grants) {
            grant.reset();
            grant.bind(1, entryRef).bind(2, action).run();
        }
    }
}

// --- extended attributes ---

std::vector<std::string> SqliteStore::attributeNames(AttributeOwner owner, std::int64_t ownerRef) {
    Statement q = db_.prepare(attributeSql(owner).names);
    q.bind(1, ownerRef);
    return column(q);
}

std::vector<std::string> SqliteStore::attributeValues(AttributeOwner owner, std::int64_t ownerRef,
                                                const std::string& name) {
    Statement q = db_.prepare(attributeSql(owner).values);
    q.bind(1, ownerRef).bind(2, name);
    return column(q);
}

bool SqliteStore::addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                              const std::string& value) {
    db_.prepare(attributeSql(owner).insert).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    // changes() counts the rows of this statement alone, so an ignored insert returns false.
    return db_.changes() > 0;
}

bool SqliteStore::deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) {
    // True when the name held at least one value.
    db_.prepare(attributeSql(owner).removeName).bind(1, ownerRef).bind(2, name).run();
    return db_.changes() > 0;
}

bool SqliteStore::deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                 const std::string& value) {
    // True only when that exact name and value pair was stored.
    db_.prepare(attributeSql(owner).removeValue).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return db_.changes() > 0;
}

// --- actions ---

std::optional<std::int64_t> SqliteStore::findActionGroup(const std::string& name) {
    Statement q = db_.prepare("SELECT id FROM action_groups WHERE name = ?1");
    q.bind(1, name);
    return firstId(q);
}

std::optional<std::int64_t> SqliteStore::addActionGroup(const std::string& name) {
    Statement insert = db_.prepare("INSERT INTO action_groups (name) VALUES (?1)");
    insert.bind(1, name);
    return insert.insertUnlessTaken();
}

std::optional<std::int64_t> SqliteStore::addAction(std::int64_t groupRef, const Action& action) {
    Statement insert =
        db_.prepare("INSERT INTO actions (group_ref, letter, description, type) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, groupRef).bind(2, action.letter).bind(3, action.description).bind(4, action.type);
    return insert.insertUnlessTaken();
}

// --- protected object policies ---

std::optional<std::int64_t> SqliteStore::addPop(const std::string& name) {
    Statement insert = db_.prepare("INSERT INTO pops (name) VALUES (?1)");
    insert.bind(1, name);
    return insert.insertUnlessTaken();
}

std::optional<Pop> SqliteStore::findPop(const std::string& name) {
    // popFrom reads these columns by position, so this list and popFrom must keep the same order.
    Statement q = db_.prepare(
        "SELECT id, name, description, warn_mode, audit_level, qop, day_access, start_access, end_access,"
        " time_reference, any_other_level, revision FROM pops WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return sql::popFrom(db_, q);
}

std::vector<std::string> SqliteStore::listPops() {
    Statement q = db_.prepare("SELECT name FROM pops ORDER BY name");
    return column(q);
}

// --- rules ---

std::optional<std::int64_t> SqliteStore::addRule(const AuthzRule& rule) {
    Statement insert =
        db_.prepare("INSERT INTO authz_rules (name, description, text, reason) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, rule.name).bind(2, rule.description).bind(3, rule.text).bind(4, rule.reason);
    return insert.insertUnlessTaken();
}

std::optional<AuthzRule> SqliteStore::findRule(const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    // The fields are filled in SELECT order: id, name, description, text, reason.
    return AuthzRule{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}

std::vector<std::string> SqliteStore::listRules() {
    Statement q = db_.prepare("SELECT name FROM authz_rules ORDER BY name");
    return column(q);
}

// --- protected objects ---

std::optional<std::int64_t> SqliteStore::addObject(const NewProtectedObject& object) {
    Statement insert = db_.prepare(
        "INSERT INTO objects (name, parent_ref, is_space, type, description, policy_attachable)"
        " VALUES (?1, COALESCE(?2, (SELECT id FROM objects WHERE name = '/')), ?3, ?4, ?5, ?6)");
    insert.bind(1, object.name);
    if (object.parentRef)
        insert.bind(2, *object.parentRef);
    else
        insert.bindNull(2);
    // The two flags are stored as 0 or 1.
    insert.bind(3, static_cast<std::int64_t>(object.isSpace))
        .bind(4, i64(object.type))
        .bind(5, object.description)
        .bind(6, static_cast<std::int64_t>(object.policyAttachable));
    return insert.insertUnlessTaken();
}

}  // namespace oxmgrd::sqlite

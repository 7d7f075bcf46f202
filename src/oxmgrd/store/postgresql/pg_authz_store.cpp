// The store's authorization policy: ACLs and their entries, extended attributes, action groups
// and actions, protected object policies, rules and the objects they are attached to. Prepared
// statements only; where one operation serves several tables the statement is chosen from fixed
// texts, never built from input.
#include "oxmgrd/store/authz_sql.h"
#include "oxmgrd/store/postgresql/pg_store.h"

#include <algorithm>

namespace oxmgrd::postgresql {

namespace {

// Runs an INSERT ... RETURNING id that may hit a UNIQUE constraint: the new row's id, or nullopt
// when it did.
std::optional<std::int64_t> insertUnlessTaken(PgStatement& insert) {
    // runUnlessTaken() is false on a unique violation, and step() is false when no id row came
    // back.
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

using sql::column;
using sql::firstId;
using sql::i64;
using sql::u32;

// The statements of one extended-attribute table.
struct AttributeSql {
    // names lists each attribute name once, ordered by its earliest seq, and values lists one
    // name's values in seq order.
    const char* names;
    const char* values;
    // ON CONFLICT DO NOTHING makes a repeated value a no-op that changes no row.
    const char* insert;
    const char* removeName;
    const char* removeValue;
};

constexpr AttributeSql kAclAttributes{
    "SELECT name FROM acl_attributes WHERE owner_ref = $1 GROUP BY name ORDER BY MIN(seq)",
    "SELECT value FROM acl_attributes WHERE owner_ref = $1 AND name = $2 ORDER BY seq",
    "INSERT INTO acl_attributes (owner_ref, name, value) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
    "DELETE FROM acl_attributes WHERE owner_ref = $1 AND name = $2",
    "DELETE FROM acl_attributes WHERE owner_ref = $1 AND name = $2 AND value = $3",
};
constexpr AttributeSql kPopAttributes{
    "SELECT name FROM pop_attributes WHERE owner_ref = $1 GROUP BY name ORDER BY MIN(seq)",
    "SELECT value FROM pop_attributes WHERE owner_ref = $1 AND name = $2 ORDER BY seq",
    "INSERT INTO pop_attributes (owner_ref, name, value) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
    "DELETE FROM pop_attributes WHERE owner_ref = $1 AND name = $2",
    "DELETE FROM pop_attributes WHERE owner_ref = $1 AND name = $2 AND value = $3",
};

constexpr AttributeSql kObjectAttributes{
    "SELECT name FROM object_attributes WHERE owner_ref = $1 GROUP BY name ORDER BY MIN(seq)",
    "SELECT value FROM object_attributes WHERE owner_ref = $1 AND name = $2 ORDER BY seq",
    "INSERT INTO object_attributes (owner_ref, name, value) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
    "DELETE FROM object_attributes WHERE owner_ref = $1 AND name = $2",
    "DELETE FROM object_attributes WHERE owner_ref = $1 AND name = $2 AND value = $3",
};

// Any owner other than Acl or Pop gets the object attribute statements.
const AttributeSql& attributeSql(AttributeOwner owner) {
    return owner == AttributeOwner::Acl ? kAclAttributes : owner == AttributeOwner::Pop ? kPopAttributes
                                                                                       : kObjectAttributes;
}

}  // namespace

// --- ACLs ---

std::optional<std::int64_t> PgStore::addAcl(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO acls (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

// Names match after ox_fold is applied to both sides. The FOR UPDATE variant is chosen whenever
// db_.writing() is true.
std::optional<Acl> PgStore::findAcl(const std::string& name) {
    // A writer locks the row it read: whoever writes it next waits, then reads the new revision,
    // so that a whole-record rewrite checked against its revision loses no other's update.
    PgStatement q = db_.prepare(
        db_.writing() ? "SELECT id, name, description, revision FROM acls WHERE ox_fold(name) = ox_fold($1) FOR UPDATE"
                      : "SELECT id, name, description, revision FROM acls WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return sql::aclFrom(db_, q);
}

std::vector<std::string> PgStore::listAcls() {
    // Sorted by the folded name, compared byte by byte under the "C" collation.
    PgStatement q = db_.prepare("SELECT name FROM acls ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

// The whole entry list is rewritten: the revision is bumped, every old entry is deleted, and the
// new ones are inserted in vector order. No revision check is made here.
void PgStore::replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) {
    db_.prepare("UPDATE acls SET description = $2, revision = revision + 1 WHERE id = $1")
        .bind(1, id)
        .bind(2, description)
        .run();
    // Grants go with their entries (ON DELETE CASCADE).
    db_.prepare("DELETE FROM acl_entries WHERE acl_ref = $1").bind(1, id).run();
    PgStatement insert = db_.prepare(
        "INSERT INTO acl_entries (acl_ref, position, type, principal_ref, group_ref, permissions)"
        " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id");
    PgStatement grant =
        db_.prepare("INSERT INTO acl_grants (entry_ref, action_ref) VALUES ($1, $2) ON CONFLICT DO NOTHING");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AclEntry& e = entries[i];
        insert.reset();
        // The position is the vector index (0, 1, 2, ...), which keeps the given order when
        // loadPolicy later sorts by position.
        insert.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, i64(e.type));
        // The subject goes to principal_ref for a user entry and to group_ref for a group entry;
        // any other type leaves both NULL.
        if (e.type == kEntryUser)
            insert.bind(4, e.subjectRef);
        else
            insert.bindNull(4);
        if (e.type == kEntryGroup)
            insert.bind(5, e.subjectRef);
        else
            insert.bindNull(5);
        insert.bind(6, e.permissions).run();
        // run() has already executed the insert, so step() only moves to the RETURNING row and
        // reads the new entry's id.
        insert.step();
        const std::int64_t entryRef = insert.integer(0);
        for (std::int64_t action : e.grants) {
            grant.reset();
            // ON CONFLICT DO NOTHING stores a repeated action only once per entry.
            grant.bind(1, entryRef).bind(2, action).run();
        }
    }
}

// --- extended attributes ---

std::vector<std::string> PgStore::attributeNames(AttributeOwner owner, std::int64_t ownerRef) {
    PgStatement q = db_.prepare(attributeSql(owner).names);
    q.bind(1, ownerRef);
    return column(q);
}

std::vector<std::string> PgStore::attributeValues(AttributeOwner owner, std::int64_t ownerRef,
                                                const std::string& name) {
    PgStatement q = db_.prepare(attributeSql(owner).values);
    q.bind(1, ownerRef).bind(2, name);
    return column(q);
}

bool PgStore::addAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                              const std::string& value) {
    db_.prepare(attributeSql(owner).insert).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    // False when the value was already present, because the insert changed no row.
    return db_.changes() > 0;
}

bool PgStore::deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) {
    db_.prepare(attributeSql(owner).removeName).bind(1, ownerRef).bind(2, name).run();
    // False when the owner had no value under that name.
    return db_.changes() > 0;
}

bool PgStore::deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                 const std::string& value) {
    db_.prepare(attributeSql(owner).removeValue).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return db_.changes() > 0;
}

// --- actions ---

std::optional<std::int64_t> PgStore::findActionGroup(const std::string& name) {
    // Folded match; firstId yields nullopt when no group matches.
    PgStatement q = db_.prepare("SELECT id FROM action_groups WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    return firstId(q);
}

std::optional<std::int64_t> PgStore::addActionGroup(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO action_groups (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

// nullopt when the insert hits a unique constraint.
std::optional<std::int64_t> PgStore::addAction(std::int64_t groupRef, const Action& action) {
    PgStatement insert =
        db_.prepare("INSERT INTO actions (group_ref, letter, description, type) VALUES ($1, $2, $3, $4) RETURNING id");
    insert.bind(1, groupRef).bind(2, action.letter).bind(3, action.description).bind(4, action.type);
    return insertUnlessTaken(insert);
}

// --- protected object policies ---

std::optional<std::int64_t> PgStore::addPop(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO pops (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

// As in findAcl, the name matches after folding and FOR UPDATE follows db_.writing().
std::optional<Pop> PgStore::findPop(const std::string& name) {
    // Locked by a writer, as findAcl's.
    PgStatement q = db_.prepare(
        db_.writing() ? "SELECT id, name, description, warn_mode, audit_level, qop, day_access, start_access,"
                        " end_access, time_reference, any_other_level, revision FROM pops"
                        " WHERE ox_fold(name) = ox_fold($1) FOR UPDATE"
                      : "SELECT id, name, description, warn_mode, audit_level, qop, day_access, start_access,"
                        " end_access, time_reference, any_other_level, revision FROM pops"
                        " WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return sql::popFrom(db_, q);
}

std::vector<std::string> PgStore::listPops() {
    PgStatement q = db_.prepare("SELECT name FROM pops ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

// --- rules ---

std::optional<std::int64_t> PgStore::addRule(const AuthzRule& rule) {
    PgStatement insert =
        db_.prepare("INSERT INTO authz_rules (name, description, text, reason) VALUES ($1, $2, $3, $4) RETURNING id");
    insert.bind(1, rule.name).bind(2, rule.description).bind(3, rule.text).bind(4, rule.reason);
    return insertUnlessTaken(insert);
}

std::optional<AuthzRule> PgStore::findRule(const std::string& name) {
    // Unlike the ACL and POP lookups, this one never takes a row lock.
    PgStatement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return AuthzRule{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}

std::vector<std::string> PgStore::listRules() {
    PgStatement q = db_.prepare("SELECT name FROM authz_rules ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

// --- protected objects ---

std::optional<std::int64_t> PgStore::addObject(const NewProtectedObject& object) {
    // The same insert as the dialect template in object_sql.h, with RETURNING id written out.
    PgStatement insert = db_.prepare(
        "INSERT INTO objects (name, parent_ref, is_space, type, description, policy_attachable)"
        " VALUES ($1, COALESCE($2, (SELECT id FROM objects WHERE name = '/')), $3, $4, $5, $6) RETURNING id");
    insert.bind(1, object.name);
    if (object.parentRef)
        insert.bind(2, *object.parentRef);
    else
        insert.bindNull(2);
    insert.bind(3, static_cast<std::int64_t>(object.isSpace))
        .bind(4, i64(object.type))
        .bind(5, object.description)
        .bind(6, static_cast<std::int64_t>(object.policyAttachable));
    return insertUnlessTaken(insert);
}

}  // namespace oxmgrd::postgresql

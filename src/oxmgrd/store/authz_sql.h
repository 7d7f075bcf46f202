// The authorization policy's records, written once over either backend's connection
// (sqlite::Database or PgConnection) and its statements: ACLs with their entries and grants, POPs
// with their networks, action groups and actions, and rules. Where names compare or sort, an
// insert hands back its id or a writer locks what it read, through the backend's dialect D
// (sql_dialect.h). Parameters are numbered $1, $2 (SQLite's layer rewrites them to ?1, ?2).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"
#include "oxmgrd/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oxmgrd::sql {

// --- ACLs ---

// q's row: id, name, description, revision.
template <class Db, class Statement>
Acl aclFrom(Db& db, Statement& q) {
    // q must already be stepped onto a row (findAcl does this). Its four columns are read before a
    // second statement runs on db for the entries.
    Acl acl;
    acl.id = q.integer(0);
    acl.name = q.text(1);
    acl.description = q.text(2);
    acl.revision = q.integer(3);
    // The subject's current id: ids are the directory's, whatever case the entry was written in.
    auto entries = db.prepare(
        "SELECT e.type, COALESCE(e.principal_ref, e.group_ref, 0), COALESCE(p.login_id, g.group_id, ''),"
        " e.permissions FROM acl_entries e"
        " LEFT JOIN principals p ON p.id = e.principal_ref LEFT JOIN groups g ON g.id = e.group_ref"
        " WHERE e.acl_ref = $1 ORDER BY e.position");
    // The COALESCEs fold both subject columns into one. A user or group entry gets that subject's
    // id and current login or group id. The LEFT JOINs keep the unauthenticated and any-other
    // entries, which name no subject and so get 0 and ''.
    entries.bind(1, acl.id);
    while (entries.step()) {
        AclEntry e;
        e.type = u32(entries, 0);
        e.subjectRef = entries.integer(1);
        e.id = entries.text(2);
        e.permissions = entries.text(3);
        acl.entries.push_back(std::move(e));
    }
    return acl;
}

// nullopt when the name is taken.
template <class D>
std::optional<std::int64_t> addAcl(typename D::Db& db, const std::string& name) {
    // Only name is given, so every other column takes the table's default. kReturningId lets the
    // dialect hand back the new row's id from the insert itself.
    static constexpr auto kSql = "INSERT INTO acls (name) VALUES ($1)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, name);
    return D::insertUnlessTaken(insert);
}

template <class D>
std::optional<Acl> findAcl(typename D::Db& db, const std::string& name) {
    // Both texts are built at compile time. D::lockRows(db) picks per call whether the dialect's
    // FOR UPDATE clause is appended.
    static constexpr auto kRead = "SELECT id, name, description, revision FROM acls WHERE " + nameIs<D>("name", "$1");
    static constexpr auto kLock = kRead + D::kForUpdate;
    auto q = db.prepare(D::lockRows(db) ? kLock.c_str() : kRead.c_str());
    q.bind(1, name);
    // Only the first matching row is read; no match gives nullopt without touching the entries.
    if (!q.step()) return std::nullopt;
    return aclFrom(db, q);
}

template <class D>
std::vector<std::string> listAcls(typename D::Db& db) {
    // sorted<D> supplies the dialect's ordering expression for name, so the listing order is the
    // backend's name order, not insertion order.
    static constexpr auto kSql = "SELECT name FROM acls ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    return column(q);
}

// A new revision, and the entries in place of the old ones (each entry's grants with it).
template <class D>
void replaceAcl(typename D::Db& db, std::int64_t id, const std::string& description,
                const std::vector<AclEntry>& entries) {
    // Each entry's vector index is written as its position, which aclFrom's ORDER BY e.position
    // reads back, so the caller's order survives. kReturningId lets insertedId fetch the entry's
    // id for its grants.
    static constexpr auto kEntry =
        "INSERT INTO acl_entries (acl_ref, position, type, principal_ref, group_ref, permissions)"
        " VALUES ($1, $2, $3, $4, $5, $6)" +
        D::kReturningId;
    // A grant row that conflicts is skipped instead of aborting the whole replacement partway
    // through.
    static constexpr auto kGrant =
        D::kInsertOrIgnore + "acl_grants (entry_ref, action_ref) VALUES ($1, $2)" + D::kOnConflictIgnore;
    // The revision goes up by one on every call, whether or not description or entries differ from
    // what was stored.
    db.prepare("UPDATE acls SET description = $2, revision = revision + 1 WHERE id = $1")
        .bind(1, id)
        .bind(2, description)
        .run();
    // Grants go with their entries (ON DELETE CASCADE).
    db.prepare("DELETE FROM acl_entries WHERE acl_ref = $1").bind(1, id).run();
    // Both statements are prepared once and reset before each row rather than prepared per entry
    // or per grant.
    auto insert = db.prepare(kEntry.c_str());
    auto grant = db.prepare(kGrant.c_str());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AclEntry& e = entries[i];
        insert.reset();
        // The first entry gets position 0, the second 1, and so on. i64 widens the unsigned type
        // for binding.
        insert.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, i64(e.type));
        // Only a user entry fills principal_ref and only a group entry fills group_ref. The other
        // two types store NULL in both, which aclFrom's COALESCE turns back into subjectRef 0.
        if (e.type == kEntryUser)
            insert.bind(4, e.subjectRef);
        else
            insert.bindNull(4);
        if (e.type == kEntryGroup)
            insert.bind(5, e.subjectRef);
        else
            insert.bindNull(5);
        insert.bind(6, e.permissions).run();
        // The entry's id is taken right after its insert and before the grant rows that reference
        // it are written.
        const std::int64_t entryRef = D::insertedId(db, insert);
        for (std::int64_t action : e.grants) {
            grant.reset();
            grant.bind(1, entryRef).bind(2, action).run();
        }
    }
}

template <class Db>
void deleteAcl(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM acls WHERE id = $1").bind(1, id).run();
}

// --- protected object policies ---

// q's row: id, name, description, warn_mode, audit_level, qop, day_access, start_access,
// end_access, time_reference, any_other_level, revision.
template <class Db, class Statement>
Pop popFrom(Db& db, Statement& q) {
    // As with aclFrom, q must already be on a row. Indices 0 to 11 follow findPop's SELECT list,
    // so the two must change together.
    Pop pop;
    pop.id = q.integer(0);
    pop.name = q.text(1);
    pop.description = q.text(2);
    pop.warnMode = q.integer(3) != 0;
    pop.auditLevel = u32(q, 4);
    pop.qop = u32(q, 5);
    pop.dayAccess = u32(q, 6);
    pop.startAccess = u32(q, 7);
    pop.endAccess = u32(q, 8);
    pop.timeReference = u32(q, 9);
    pop.anyOtherLevel = u32(q, 10);
    pop.revision = q.integer(11);
    // Rows come back in stored position order, so pop.networks[0] is IP table entry 1; entry 0 is
    // anyOtherLevel.
    auto networks = db.prepare("SELECT network, mask, level FROM pop_networks WHERE pop_ref = $1 ORDER BY position");
    networks.bind(1, pop.id);
    while (networks.step()) pop.networks.push_back({networks.text(0), networks.text(1), u32(networks, 2)});
    return pop;
}

// nullopt when the name is taken.
template <class D>
std::optional<std::int64_t> addPop(typename D::Db& db, const std::string& name) {
    // Only name is inserted; every setting of the new POP takes the table's default.
    static constexpr auto kSql = "INSERT INTO pops (name) VALUES ($1)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, name);
    return D::insertUnlessTaken(insert);
}

// Locked by a writer, as findAcl's.
template <class D>
std::optional<Pop> findPop(typename D::Db& db, const std::string& name) {
    static constexpr auto kRead =
        "SELECT id, name, description, warn_mode, audit_level, qop, day_access, start_access, end_access,"
        " time_reference, any_other_level, revision FROM pops WHERE " +
        nameIs<D>("name", "$1");
    static constexpr auto kLock = kRead + D::kForUpdate;
    auto q = db.prepare(D::lockRows(db) ? kLock.c_str() : kRead.c_str());
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return popFrom(db, q);
}

template <class D>
std::vector<std::string> listPops(typename D::Db& db) {
    static constexpr auto kSql = "SELECT name FROM pops ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    return column(q);
}

template <class Db>
void replacePop(Db& db, const Pop& pop) {
    // Every setting is overwritten from pop, so a caller changing one field must pass the others
    // as findPop returned them. The revision goes up by one per call.
    db.prepare(
          "UPDATE pops SET description = $2, warn_mode = $3, audit_level = $4, qop = $5, day_access = $6,"
          " start_access = $7, end_access = $8, time_reference = $9, any_other_level = $10,"
          " revision = revision + 1 WHERE id = $1")
        .bind(1, pop.id)
        .bind(2, pop.description)
        .bind(3, static_cast<std::int64_t>(pop.warnMode))
        .bind(4, i64(pop.auditLevel))
        .bind(5, i64(pop.qop))
        .bind(6, i64(pop.dayAccess))
        .bind(7, i64(pop.startAccess))
        .bind(8, i64(pop.endAccess))
        .bind(9, i64(pop.timeReference))
        .bind(10, i64(pop.anyOtherLevel))
        .run();
    // The IP table is replaced whole: the old rows go, then pop.networks is written at positions 0
    // to n-1. An empty vector leaves just entry 0, anyOtherLevel.
    db.prepare("DELETE FROM pop_networks WHERE pop_ref = $1").bind(1, pop.id).run();
    auto insert =
        db.prepare("INSERT INTO pop_networks (pop_ref, position, network, mask, level) VALUES ($1, $2, $3, $4, $5)");
    for (std::size_t i = 0; i < pop.networks.size(); ++i) {
        const PopNetwork& n = pop.networks[i];
        insert.reset();
        insert.bind(1, pop.id).bind(2, static_cast<std::int64_t>(i)).bind(3, n.network).bind(4, n.mask);
        insert.bind(5, i64(n.level)).run();
    }
}

template <class Db>
void deletePop(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM pops WHERE id = $1").bind(1, id).run();
}

// --- actions ---

template <class D>
std::optional<std::int64_t> findActionGroup(typename D::Db& db, const std::string& name) {
    // Looked up through the dialect's name comparison, as ACL names are, unlike findAction's exact
    // letter match.
    static constexpr auto kSql = "SELECT id FROM action_groups WHERE " + nameIs<D>("name", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, name);
    return firstId(q);
}

// nullopt when the name is taken.
template <class D>
std::optional<std::int64_t> addActionGroup(typename D::Db& db, const std::string& name) {
    static constexpr auto kSql = "INSERT INTO action_groups (name) VALUES ($1)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, name);
    return D::insertUnlessTaken(insert);
}

// nullopt when the group has the letter already.
template <class D>
std::optional<std::int64_t> addAction(typename D::Db& db, std::int64_t groupRef, const Action& action) {
    // A letter the group already has makes insertUnlessTaken give nullopt rather than throw.
    static constexpr auto kSql =
        "INSERT INTO actions (group_ref, letter, description, type) VALUES ($1, $2, $3, $4)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, groupRef).bind(2, action.letter).bind(3, action.description).bind(4, action.type);
    return D::insertUnlessTaken(insert);
}

template <class Db>
void deleteActionGroup(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM action_groups WHERE id = $1").bind(1, id).run();
}

// In the order they were defined.
template <class Db>
std::vector<std::string> listActionGroups(Db& db) {
    auto q = db.prepare("SELECT name FROM action_groups ORDER BY id");
    return column(q);
}

template <class Db>
std::vector<Action> actionsOf(Db& db, std::int64_t groupRef) {
    auto q = db.prepare("SELECT id, letter, description, type FROM actions WHERE group_ref = $1 ORDER BY id");
    q.bind(1, groupRef);
    std::vector<Action> out;
    while (q.step()) out.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return out;
}

// An action's letter is case-sensitive in both backends.
template <class Db>
std::optional<std::int64_t> findAction(Db& db, std::int64_t groupRef, const std::string& letter) {
    // A plain = without nameIs folding, so letters differing only in case are different actions.
    auto q = db.prepare("SELECT id FROM actions WHERE group_ref = $1 AND letter = $2");
    q.bind(1, groupRef).bind(2, letter);
    return firstId(q);
}

template <class Db>
void deleteAction(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM actions WHERE id = $1").bind(1, id).run();
}

template <class Db>
bool isActionGranted(Db& db, std::int64_t actionRef) {
    // LIMIT 1 stops at the first grant found, because only whether any grant exists matters.
    return anyRowFor(db, "SELECT 1 FROM acl_grants WHERE action_ref = $1 LIMIT 1", actionRef);
}

template <class Db>
bool isActionGroupGranted(Db& db, std::int64_t groupRef) {
    // The join maps each grant to its action's group, so this is true when at least one ACL entry
    // grants any action of the group.
    return anyRowFor(db,
                     "SELECT 1 FROM acl_grants g JOIN actions a ON a.id = g.action_ref WHERE a.group_ref = $1 LIMIT 1",
                     groupRef);
}

// --- rules ---

// nullopt when the name is taken.
template <class D>
std::optional<std::int64_t> addRule(typename D::Db& db, const AuthzRule& rule) {
    // All four text fields come from rule; its id is ignored and replaced by the one the insert
    // hands back.
    static constexpr auto kSql =
        "INSERT INTO authz_rules (name, description, text, reason) VALUES ($1, $2, $3, $4)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, rule.name).bind(2, rule.description).bind(3, rule.text).bind(4, rule.reason);
    return D::insertUnlessTaken(insert);
}

template <class D>
std::optional<AuthzRule> findRule(typename D::Db& db, const std::string& name) {
    static constexpr auto kSql =
        "SELECT id, name, description, text, reason FROM authz_rules WHERE " + nameIs<D>("name", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    // Fields follow AuthzRule's declaration order, which matches the SELECT list: id, name,
    // description, text, reason.
    return AuthzRule{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}

template <class D>
std::vector<std::string> listRules(typename D::Db& db) {
    static constexpr auto kSql = "SELECT name FROM authz_rules ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    return column(q);
}

template <class Db>
void setRuleField(Db& db, std::int64_t id, Store::RuleField field, const std::string& value) {
    using Field = Store::RuleField;
    // The column is picked from three fixed texts, never spliced from input. Any field other than
    // Description or Text updates reason.
    const char* sql = field == Field::Description ? "UPDATE authz_rules SET description = $2 WHERE id = $1"
                      : field == Field::Text      ? "UPDATE authz_rules SET text = $2 WHERE id = $1"
                                                  : "UPDATE authz_rules SET reason = $2 WHERE id = $1";
    db.prepare(sql).bind(1, id).bind(2, value).run();
}

template <class Db>
void deleteRule(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM authz_rules WHERE id = $1").bind(1, id).run();
}

}  // namespace oxmgrd::sql

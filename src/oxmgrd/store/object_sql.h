// The protected-object tree and the policy attached to its objects, the policy generation, and
// the whole policy read at once for the decision engine: written once over either backend's
// connection (sqlite::Database or PgConnection) and its statements, with the backend's dialect D
// (sql_dialect.h) where an insert hands back its id. Object names compare and sort byte by byte on
// both (SQLite's BINARY, PostgreSQL's "C").
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"
#include "policy/object_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oxmgrd::sql {

// The object column that holds a policy of the kind.
struct AttachSql {
    // Sets the kind's reference column of object $1 to $2, where a NULL $2 detaches the policy.
    const char* set;
    // Names of every object whose reference column of this kind holds policy $1, in byte order.
    const char* objects;
    const char* name;  // the policy's name
};

// Any kind that is neither Acl nor Pop gets the rule statements; for example PolicyKind::Pop
// selects kPop, so set writes pop_ref.
inline const AttachSql& attachSql(PolicyKind kind) {
    static constexpr AttachSql kAcl{"UPDATE objects SET acl_ref = $2 WHERE id = $1",
                                    "SELECT name FROM objects WHERE acl_ref = $1 ORDER BY name",
                                    "SELECT name FROM acls WHERE id = $1"};
    static constexpr AttachSql kPop{"UPDATE objects SET pop_ref = $2 WHERE id = $1",
                                    "SELECT name FROM objects WHERE pop_ref = $1 ORDER BY name",
                                    "SELECT name FROM pops WHERE id = $1"};
    static constexpr AttachSql kRule{"UPDATE objects SET rule_ref = $2 WHERE id = $1",
                                     "SELECT name FROM objects WHERE rule_ref = $1 ORDER BY name",
                                     "SELECT name FROM authz_rules WHERE id = $1"};
    return kind == PolicyKind::Acl ? kAcl : kind == PolicyKind::Pop ? kPop : kRule;
}

// --- the tree ---

// nullopt when the name is taken. Without a parent, the object goes below the root.
template <class D>
std::optional<std::int64_t> addObject(typename D::Db& db, const NewProtectedObject& object) {
    // The dialect's RETURNING clause is joined on at compile time. A NULL $2 falls back to the id
    // of the object named '/'; when no such row exists, the subquery also yields NULL.
    static constexpr auto kSql =
        "INSERT INTO objects (name, parent_ref, is_space, type, description, policy_attachable)"
        " VALUES ($1, COALESCE($2, (SELECT id FROM objects WHERE name = '/')), $3, $4, $5, $6)" +
        D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, object.name);
    if (object.parentRef)
        insert.bind(2, *object.parentRef);
    else
        insert.bindNull(2);
    insert.bind(3, static_cast<std::int64_t>(object.isSpace))
        .bind(4, i64(object.type))
        .bind(5, object.description)
        .bind(6, static_cast<std::int64_t>(object.policyAttachable));
    // The dialect runs the insert and reads back the new id.
    return D::insertUnlessTaken(insert);
}

// The name matches byte for byte, with no case folding, and the result is nullopt when no row has
// it.
template <class Db>
std::optional<ProtectedObject> findObject(Db& db, const std::string& name) {
    auto q = db.prepare(
        "SELECT id, name, parent_ref, is_space, type, description, policy_attachable, acl_ref, pop_ref, rule_ref"
        " FROM objects WHERE name = $1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    // A NULL reference column becomes nullopt, and any other value becomes its integer.
    auto ref = [&q](int col) { return q.isNull(col) ? std::nullopt : std::optional<std::int64_t>(q.integer(col)); };
    ProtectedObject o;
    o.id = q.integer(0);
    o.name = q.text(1);
    o.parentRef = ref(2);
    o.isSpace = q.integer(3) != 0;
    o.type = u32(q, 4);
    o.description = q.text(5);
    o.policyAttachable = q.integer(6) != 0;
    o.aclRef = ref(7);
    o.popRef = ref(8);
    o.ruleRef = ref(9);
    return o;
}

// A nullopt policyRef binds NULL, which detaches the policy of that kind. Only the one object row
// is written, and no check is made that the object or the policy exists.
template <class Db>
void attachPolicy(Db& db, std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) {
    auto update = db.prepare(attachSql(kind).set);
    update.bind(1, objectRef);
    if (policyRef)
        update.bind(2, *policyRef);
    else
        update.bindNull(2);
    update.run();
}

template <class Db>
std::vector<std::string> objectsWith(Db& db, PolicyKind kind, std::int64_t policyRef) {
    auto q = db.prepare(attachSql(kind).objects);
    q.bind(1, policyRef);
    return column(q);
}

// Returns an empty string when no policy of the kind has that id.
template <class Db>
std::string policyName(Db& db, PolicyKind kind, std::int64_t policyRef) {
    auto q = db.prepare(attachSql(kind).name);
    q.bind(1, policyRef);
    return q.step() ? q.text(0) : std::string();
}

// Only direct children, matched by parent_ref; deeper descendants are not listed.
template <class Db>
std::vector<std::string> childObjects(Db& db, std::int64_t objectRef) {
    auto q = db.prepare("SELECT name FROM objects WHERE parent_ref = $1 ORDER BY name");
    q.bind(1, objectRef);
    return column(q);
}

template <class Db>
bool hasChildObjects(Db& db, std::int64_t objectRef) {
    // LIMIT 1 stops the scan at the first child found.
    return anyRowFor(db, "SELECT 1 FROM objects WHERE parent_ref = $1 LIMIT 1", objectRef);
}

template <class Db>
std::vector<std::string> listObjectSpaces(Db& db) {
    auto q = db.prepare("SELECT name FROM objects WHERE is_space = 1 ORDER BY name");
    return column(q);
}

// Only description, type and policy_attachable change. The name, parent and policy references are
// left to moveObject and attachPolicy.
template <class Db>
void updateObject(Db& db, const ProtectedObject& object) {
    db.prepare("UPDATE objects SET description = $2, type = $3, policy_attachable = $4 WHERE id = $1")
        .bind(1, object.id)
        .bind(2, object.description)
        .bind(3, i64(object.type))
        .bind(4, static_cast<std::int64_t>(object.policyAttachable))
        .run();
}

// Names are rewritten in C++ rather than with substr(), which counts characters, not bytes.
template <class Db>
void moveObject(Db& db, std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                std::int64_t newParentRef) {
    // The exclusive bounds from namesBelow select the descendants only; the moved object itself is
    // updated by the statement below.
    const oxpolicy::NameRange below = oxpolicy::namesBelow(oldName);
    auto q = db.prepare("SELECT id, name FROM objects WHERE name > $1 AND name < $2");
    q.bind(1, below.low).bind(2, below.high);
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (q.step()) moved.emplace_back(q.integer(0), newName + q.text(1).substr(oldName.size()));
    // Descendants keep their parent_ref ids, so only the moved object needs a new parent; its
    // children change only in name.
    db.prepare("UPDATE objects SET name = $2, parent_ref = $3 WHERE id = $1")
        .bind(1, objectRef)
        .bind(2, newName)
        .bind(3, newParentRef)
        .run();
    auto rename = db.prepare("UPDATE objects SET name = $2 WHERE id = $1");
    for (const auto& [id, name] : moved) {
        // The statement is reset before it is bound again, so one prepared statement serves every
        // row.
        rename.reset();
        rename.bind(1, id).bind(2, name).run();
    }
}

template <class Db>
bool objectOrBelowExists(Db& db, const std::string& name) {
    const oxpolicy::NameRange below = oxpolicy::namesBelow(name);
    // True when the name itself or any name in its range below exists.
    auto q = db.prepare("SELECT 1 FROM objects WHERE name = $1 OR (name > $2 AND name < $3) LIMIT 1");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    return q.step();
}

// Deepest first: parent_ref restricts row by row, and a child's name sorts after its parent's.
template <class Db>
std::size_t deleteObjectTree(Db& db, const std::string& name) {
    const oxpolicy::NameRange below = oxpolicy::namesBelow(name);
    auto q = db.prepare("SELECT id FROM objects WHERE name = $1 OR (name > $2 AND name < $3) ORDER BY name DESC");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    std::vector<std::int64_t> ids;
    while (q.step()) ids.push_back(q.integer(0));
    // Rows are deleted one by one by id, in the descending name order read above.
    auto remove = db.prepare("DELETE FROM objects WHERE id = $1");
    for (std::int64_t id : ids) {
        remove.reset();
        remove.bind(1, id).run();
    }
    // The count covers the object plus its descendants, and it is 0 when no such name exists.
    return ids.size();
}

template <class Db>
std::int64_t policyGeneration(Db& db) {
    auto q = db.prepare("SELECT value FROM policy_generation WHERE id = 1");
    // Reads 0 when the row with id 1 is absent.
    return q.step() ? q.integer(0) : 0;
}

// Everything the decision engine needs, in one read transaction. findPop(name) reads a POP whole
// (the backend's own, which may lock what it reads).
template <class Db, class FindPop>
PolicyRows loadPolicy(Db& db, FindPop findPop) {
    PolicyRows rows;
    rows.generation = policyGeneration(db);
    {
        // COALESCE turns a missing reference into 0, so 0 in these rows means nothing of that kind
        // is attached.
        auto q = db.prepare(
            "SELECT name, COALESCE(acl_ref, 0), COALESCE(pop_ref, 0), COALESCE(rule_ref, 0)"
            " FROM objects ORDER BY name");
        while (q.step()) rows.objects.push_back({q.text(0), q.integer(1), q.integer(2), q.integer(3)});
    }
    {
        auto q = db.prepare("SELECT id, name FROM acls ORDER BY id");
        while (q.step()) rows.acls.push_back({q.integer(0), q.text(1)});
    }
    {
        // Grants follow their entry (LEFT JOIN keeps entries that grant nothing).
        auto q = db.prepare(
            "SELECT e.id, e.acl_ref, e.type, COALESCE(e.principal_ref, e.group_ref, 0), g.action_ref"
            " FROM acl_entries e LEFT JOIN acl_grants g ON g.entry_ref = e.id ORDER BY e.acl_ref, e.position, g.action_ref");
        // An entry's rows arrive together because they sort by acl_ref and position. A new entry
        // starts each time the id differs from the previous row's, with -1 standing in before the
        // first row.
        std::int64_t current = -1;
        while (q.step()) {
            if (q.integer(0) != current) {
                current = q.integer(0);
                // The subject is the principal or group reference, or 0 when the entry has
                // neither.
                rows.entries.push_back({q.integer(1), u32(q, 2), q.integer(3), {}});
            }
            // A NULL action_ref comes from the LEFT JOIN for an entry without grants, so no grant
            // is added.
            if (!q.isNull(4)) rows.entries.back().grants.push_back(q.integer(4));
        }
    }
    {
        auto q = db.prepare("SELECT id, name FROM action_groups ORDER BY id");
        while (q.step()) rows.actionGroups.push_back({q.integer(0), q.text(1)});
    }
    {
        auto q = db.prepare("SELECT id, group_ref, letter FROM actions ORDER BY id");
        while (q.step()) {
            const std::string letter = q.text(2);
            // A letter is kept only when it is exactly one byte; anything else becomes '\0'.
            rows.actions.push_back({q.integer(0), q.integer(1), letter.size() == 1 ? letter[0] : '\0'});
        }
    }
    {
        auto q = db.prepare("SELECT name FROM pops ORDER BY id");
        // column(q) reads every name before findPop runs, so findPop's own statements start after
        // this query has finished. A name for which findPop returns nullopt is skipped.
        for (const std::string& name : column(q))
            if (std::optional<Pop> pop = findPop(name)) rows.pops.push_back(std::move(*pop));
    }
    {
        auto q = db.prepare("SELECT id, name, description, text, reason FROM authz_rules ORDER BY id");
        while (q.step()) rows.rules.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)});
    }
    {
        auto q = db.prepare("SELECT id, login_id FROM principals WHERE is_user = 1 ORDER BY id");
        while (q.step()) rows.users.push_back({q.integer(0), q.text(1)});
    }
    {
        // Only rows flagged is_group are loaded, and the memberships below are limited to those
        // same groups.
        auto q = db.prepare("SELECT id, group_id FROM groups WHERE is_group = 1 ORDER BY id");
        while (q.step()) rows.groups.push_back({q.integer(0), q.text(1)});
    }
    {
        auto q = db.prepare(
            "SELECT m.principal_ref, m.group_ref FROM memberships m JOIN groups g ON g.id = m.group_ref"
            " WHERE g.is_group = 1 ORDER BY m.principal_ref, m.group_ref");
        while (q.step()) rows.memberships.emplace_back(q.integer(0), q.integer(1));
    }
    return rows;
}

}  // namespace oxmgrd::sql

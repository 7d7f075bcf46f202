// The authorization policy's statements and rows that both backends share, written once over either
// backend's connection (sqlite::Database or PgConnection) and its statements: actions and rules
// found by id, the protected-object tree, the policy read as a whole, and the reading of an ACL's
// or a POP's rows once the backend has found it by its name (names compare by each backend's own
// rule). Parameters are numbered $1, $2 (SQLite's layer rewrites them to ?1, ?2). Object names
// compare and sort byte by byte on both (SQLite's BINARY, PostgreSQL's "C").
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/store.h"
#include "policy/object_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oxmgrd::sql {

// The object column that holds a policy of the kind.
struct AttachSql {
    const char* set;
    const char* objects;
    const char* name;  // the policy's name
};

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

// --- ACLs and POPs, from the row of their name's query ---

// q's row: id, name, description, revision.
template <class Db, class Statement>
Acl aclFrom(Db& db, Statement& q) {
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

template <class Db>
void deleteAcl(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM acls WHERE id = $1").bind(1, id).run();
}

// q's row: id, name, description, warn_mode, audit_level, qop, day_access, start_access,
// end_access, time_reference, any_other_level, revision.
template <class Db, class Statement>
Pop popFrom(Db& db, Statement& q) {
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
    auto networks = db.prepare("SELECT network, mask, level FROM pop_networks WHERE pop_ref = $1 ORDER BY position");
    networks.bind(1, pop.id);
    while (networks.step()) pop.networks.push_back({networks.text(0), networks.text(1), u32(networks, 2)});
    return pop;
}

template <class Db>
void replacePop(Db& db, const Pop& pop) {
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

// --- actions and rules, by id ---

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
    return anyRowFor(db, "SELECT 1 FROM acl_grants WHERE action_ref = $1 LIMIT 1", actionRef);
}

template <class Db>
bool isActionGroupGranted(Db& db, std::int64_t groupRef) {
    return anyRowFor(db,
                     "SELECT 1 FROM acl_grants g JOIN actions a ON a.id = g.action_ref WHERE a.group_ref = $1 LIMIT 1",
                     groupRef);
}

template <class Db>
void setRuleField(Db& db, std::int64_t id, Store::RuleField field, const std::string& value) {
    using Field = Store::RuleField;
    const char* sql = field == Field::Description ? "UPDATE authz_rules SET description = $2 WHERE id = $1"
                      : field == Field::Text      ? "UPDATE authz_rules SET text = $2 WHERE id = $1"
                                                  : "UPDATE authz_rules SET reason = $2 WHERE id = $1";
    db.prepare(sql).bind(1, id).bind(2, value).run();
}

template <class Db>
void deleteRule(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM authz_rules WHERE id = $1").bind(1, id).run();
}

// --- the protected-object tree ---

template <class Db>
std::optional<ProtectedObject> findObject(Db& db, const std::string& name) {
    auto q = db.prepare(
        "SELECT id, name, parent_ref, is_space, type, description, policy_attachable, acl_ref, pop_ref, rule_ref"
        " FROM objects WHERE name = $1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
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

template <class Db>
std::string policyName(Db& db, PolicyKind kind, std::int64_t policyRef) {
    auto q = db.prepare(attachSql(kind).name);
    q.bind(1, policyRef);
    return q.step() ? q.text(0) : std::string();
}

template <class Db>
std::vector<std::string> childObjects(Db& db, std::int64_t objectRef) {
    auto q = db.prepare("SELECT name FROM objects WHERE parent_ref = $1 ORDER BY name");
    q.bind(1, objectRef);
    return column(q);
}

template <class Db>
bool hasChildObjects(Db& db, std::int64_t objectRef) {
    return anyRowFor(db, "SELECT 1 FROM objects WHERE parent_ref = $1 LIMIT 1", objectRef);
}

template <class Db>
std::vector<std::string> listObjectSpaces(Db& db) {
    auto q = db.prepare("SELECT name FROM objects WHERE is_space = 1 ORDER BY name");
    return column(q);
}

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
    const oxpolicy::NameRange below = oxpolicy::namesBelow(oldName);
    auto q = db.prepare("SELECT id, name FROM objects WHERE name > $1 AND name < $2");
    q.bind(1, below.low).bind(2, below.high);
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (q.step()) moved.emplace_back(q.integer(0), newName + q.text(1).substr(oldName.size()));
    db.prepare("UPDATE objects SET name = $2, parent_ref = $3 WHERE id = $1")
        .bind(1, objectRef)
        .bind(2, newName)
        .bind(3, newParentRef)
        .run();
    auto rename = db.prepare("UPDATE objects SET name = $2 WHERE id = $1");
    for (const auto& [id, name] : moved) {
        rename.reset();
        rename.bind(1, id).bind(2, name).run();
    }
}

template <class Db>
bool objectOrBelowExists(Db& db, const std::string& name) {
    const oxpolicy::NameRange below = oxpolicy::namesBelow(name);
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
    auto remove = db.prepare("DELETE FROM objects WHERE id = $1");
    for (std::int64_t id : ids) {
        remove.reset();
        remove.bind(1, id).run();
    }
    return ids.size();
}

template <class Db>
std::int64_t policyGeneration(Db& db) {
    auto q = db.prepare("SELECT value FROM policy_generation WHERE id = 1");
    return q.step() ? q.integer(0) : 0;
}

// Everything the decision engine needs, in one read transaction. findPop(name) reads a POP whole
// (the backend's own, which may lock what it reads).
template <class Db, class FindPop>
PolicyRows loadPolicy(Db& db, FindPop findPop) {
    PolicyRows rows;
    rows.generation = policyGeneration(db);
    {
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
            " FROM acl_entries e LEFT JOIN acl_grants g ON g.entry_ref = e.id ORDER BY e.acl_ref, e.position");
        std::int64_t current = -1;
        while (q.step()) {
            if (q.integer(0) != current) {
                current = q.integer(0);
                rows.entries.push_back({q.integer(1), u32(q, 2), q.integer(3), {}});
            }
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
            rows.actions.push_back({q.integer(0), q.integer(1), letter.size() == 1 ? letter[0] : '\0'});
        }
    }
    {
        auto q = db.prepare("SELECT name FROM pops ORDER BY id");
        for (const std::string& name : column(q))
            if (std::optional<Pop> pop = findPop(name)) rows.pops.push_back(std::move(*pop));
    }
    {
        auto q = db.prepare("SELECT id, name, description, text, reason FROM authz_rules ORDER BY id");
        while (q.step()) rows.rules.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)});
    }
    {
        auto q = db.prepare("SELECT id, login_id FROM principals WHERE is_user = 1");
        while (q.step()) rows.users.push_back({q.integer(0), q.text(1)});
    }
    {
        auto q = db.prepare("SELECT id, group_id FROM groups WHERE is_group = 1");
        while (q.step()) rows.groups.push_back({q.integer(0), q.text(1)});
    }
    {
        auto q = db.prepare(
            "SELECT m.principal_ref, m.group_ref FROM memberships m JOIN groups g ON g.id = m.group_ref"
            " WHERE g.is_group = 1 ORDER BY m.principal_ref");
        while (q.step()) rows.memberships.emplace_back(q.integer(0), q.integer(1));
    }
    return rows;
}

}  // namespace oxmgrd::sql

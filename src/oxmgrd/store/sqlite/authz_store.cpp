// The store's authorization policy: ACLs and their entries, extended attributes, action groups
// and actions, protected object policies, rules and the objects they are attached to. Prepared
// statements only; where one operation serves several tables the statement is chosen from fixed
// texts, never built from input.
#include "oxmgrd/object_names.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

#include <algorithm>

namespace oxmgrd::sqlite {

namespace {

bool isConstraintViolation(Database& db) {
    return (sqlite3_extended_errcode(db.handle()) & 0xFF) == SQLITE_CONSTRAINT;
}

// Runs an INSERT that may hit a UNIQUE constraint: the new row's id, or nullopt when it did.
std::optional<std::int64_t> insertUnlessTaken(Database& db, Statement& insert) {
    try {
        insert.run();
    } catch (const StoreError&) {
        if (isConstraintViolation(db)) return std::nullopt;
        throw;
    }
    return sqlite3_last_insert_rowid(db.handle());
}

std::vector<std::string> column(Statement& q) {
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::optional<std::int64_t> firstId(Statement& q) {
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

std::uint32_t u32(Statement& q, int col) { return static_cast<std::uint32_t>(q.integer(col)); }
std::int64_t i64(std::uint32_t v) { return static_cast<std::int64_t>(v); }

// The statements of one extended-attribute table.
struct AttributeSql {
    const char* names;
    const char* values;
    const char* insert;
    const char* removeName;
    const char* removeValue;
};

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

const AttributeSql& attributeSql(AttributeOwner owner) {
    return owner == AttributeOwner::Acl ? kAclAttributes : owner == AttributeOwner::Pop ? kPopAttributes
                                                                                       : kObjectAttributes;
}

// The object column that holds a policy of the kind.
struct AttachSql {
    const char* set;
    const char* objects;
};
constexpr AttachSql kAttachAcl{"UPDATE objects SET acl_ref = ?2 WHERE id = ?1",
                               "SELECT name FROM objects WHERE acl_ref = ?1 ORDER BY name"};
constexpr AttachSql kAttachPop{"UPDATE objects SET pop_ref = ?2 WHERE id = ?1",
                               "SELECT name FROM objects WHERE pop_ref = ?1 ORDER BY name"};
constexpr AttachSql kAttachRule{"UPDATE objects SET rule_ref = ?2 WHERE id = ?1",
                                "SELECT name FROM objects WHERE rule_ref = ?1 ORDER BY name"};

const AttachSql& attachSql(PolicyKind kind) {
    return kind == PolicyKind::Acl ? kAttachAcl : kind == PolicyKind::Pop ? kAttachPop : kAttachRule;
}

}  // namespace

// --- ACLs ---

std::optional<std::int64_t> SqliteStore::addAcl(const std::string& name) {
    Statement insert = db_.prepare("INSERT INTO acls (name) VALUES (?1)");
    insert.bind(1, name);
    return insertUnlessTaken(db_, insert);
}

std::optional<Acl> SqliteStore::findAcl(const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description, revision FROM acls WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    Acl acl;
    acl.id = q.integer(0);
    acl.name = q.text(1);
    acl.description = q.text(2);
    acl.revision = q.integer(3);
    // The subject's current id: ids are the directory's, whatever case the entry was written in.
    Statement entries = db_.prepare(
        "SELECT e.type, COALESCE(e.principal_ref, e.group_ref, 0), COALESCE(p.login_id, g.group_id, ''),"
        " e.permissions FROM acl_entries e"
        " LEFT JOIN principals p ON p.id = e.principal_ref LEFT JOIN groups g ON g.id = e.group_ref"
        " WHERE e.acl_ref = ?1 ORDER BY e.position");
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

std::vector<std::string> SqliteStore::listAcls() {
    Statement q = db_.prepare("SELECT name FROM acls ORDER BY name");
    return column(q);
}

void SqliteStore::replaceAcl(std::int64_t id, const std::string& description, const std::vector<AclEntry>& entries) {
    db_.prepare("UPDATE acls SET description = ?2, revision = revision + 1 WHERE id = ?1")
        .bind(1, id)
        .bind(2, description)
        .run();
    // Grants go with their entries (ON DELETE CASCADE).
    db_.prepare("DELETE FROM acl_entries WHERE acl_ref = ?1").bind(1, id).run();
    Statement insert = db_.prepare(
        "INSERT INTO acl_entries (acl_ref, position, type, principal_ref, group_ref, permissions)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement grant = db_.prepare("INSERT OR IGNORE INTO acl_grants (entry_ref, action_ref) VALUES (?1, ?2)");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AclEntry& e = entries[i];
        insert.reset();
        insert.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, i64(e.type));
        if (e.type == kEntryUser)
            insert.bind(4, e.subjectRef);
        else
            insert.bindNull(4);
        if (e.type == kEntryGroup)
            insert.bind(5, e.subjectRef);
        else
            insert.bindNull(5);
        insert.bind(6, e.permissions).run();
        const std::int64_t entryRef = sqlite3_last_insert_rowid(db_.handle());
        for (std::int64_t action : e.grants) {
            grant.reset();
            grant.bind(1, entryRef).bind(2, action).run();
        }
    }
}

void SqliteStore::deleteAcl(std::int64_t id) { db_.prepare("DELETE FROM acls WHERE id = ?1").bind(1, id).run(); }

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
    return sqlite3_changes(db_.handle()) > 0;
}

bool SqliteStore::deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) {
    db_.prepare(attributeSql(owner).removeName).bind(1, ownerRef).bind(2, name).run();
    return sqlite3_changes(db_.handle()) > 0;
}

bool SqliteStore::deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                 const std::string& value) {
    db_.prepare(attributeSql(owner).removeValue).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return sqlite3_changes(db_.handle()) > 0;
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
    return insertUnlessTaken(db_, insert);
}

std::vector<std::string> SqliteStore::listActionGroups() {
    Statement q = db_.prepare("SELECT name FROM action_groups ORDER BY id");
    return column(q);
}

void SqliteStore::deleteActionGroup(std::int64_t id) {
    db_.prepare("DELETE FROM action_groups WHERE id = ?1").bind(1, id).run();
}

std::vector<Action> SqliteStore::actionsOf(std::int64_t groupRef) {
    Statement q = db_.prepare("SELECT id, letter, description, type FROM actions WHERE group_ref = ?1 ORDER BY id");
    q.bind(1, groupRef);
    std::vector<Action> out;
    while (q.step()) out.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return out;
}

std::optional<std::int64_t> SqliteStore::findAction(std::int64_t groupRef, const std::string& letter) {
    Statement q = db_.prepare("SELECT id FROM actions WHERE group_ref = ?1 AND letter = ?2");
    q.bind(1, groupRef).bind(2, letter);
    return firstId(q);
}

std::optional<std::int64_t> SqliteStore::addAction(std::int64_t groupRef, const Action& action) {
    Statement insert =
        db_.prepare("INSERT INTO actions (group_ref, letter, description, type) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, groupRef).bind(2, action.letter).bind(3, action.description).bind(4, action.type);
    return insertUnlessTaken(db_, insert);
}

void SqliteStore::deleteAction(std::int64_t id) { db_.prepare("DELETE FROM actions WHERE id = ?1").bind(1, id).run(); }

bool SqliteStore::isActionGranted(std::int64_t actionRef) {
    Statement q = db_.prepare("SELECT 1 FROM acl_grants WHERE action_ref = ?1 LIMIT 1");
    q.bind(1, actionRef);
    return q.step();
}

bool SqliteStore::isActionGroupGranted(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT 1 FROM acl_grants g JOIN actions a ON a.id = g.action_ref WHERE a.group_ref = ?1 LIMIT 1");
    q.bind(1, groupRef);
    return q.step();
}

// --- protected object policies ---

std::optional<std::int64_t> SqliteStore::addPop(const std::string& name) {
    Statement insert = db_.prepare("INSERT INTO pops (name) VALUES (?1)");
    insert.bind(1, name);
    return insertUnlessTaken(db_, insert);
}

std::optional<Pop> SqliteStore::findPop(const std::string& name) {
    Statement q = db_.prepare(
        "SELECT id, name, description, warn_mode, audit_level, qop, day_access, start_access, end_access,"
        " time_reference, any_other_level, revision FROM pops WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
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
    Statement networks =
        db_.prepare("SELECT network, mask, level FROM pop_networks WHERE pop_ref = ?1 ORDER BY position");
    networks.bind(1, pop.id);
    while (networks.step()) pop.networks.push_back({networks.text(0), networks.text(1), u32(networks, 2)});
    return pop;
}

std::vector<std::string> SqliteStore::listPops() {
    Statement q = db_.prepare("SELECT name FROM pops ORDER BY name");
    return column(q);
}

void SqliteStore::replacePop(const Pop& pop) {
    db_.prepare(
           "UPDATE pops SET description = ?2, warn_mode = ?3, audit_level = ?4, qop = ?5, day_access = ?6,"
           " start_access = ?7, end_access = ?8, time_reference = ?9, any_other_level = ?10,"
           " revision = revision + 1 WHERE id = ?1")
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
    db_.prepare("DELETE FROM pop_networks WHERE pop_ref = ?1").bind(1, pop.id).run();
    Statement insert =
        db_.prepare("INSERT INTO pop_networks (pop_ref, position, network, mask, level) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (std::size_t i = 0; i < pop.networks.size(); ++i) {
        const PopNetwork& n = pop.networks[i];
        insert.reset();
        insert.bind(1, pop.id).bind(2, static_cast<std::int64_t>(i)).bind(3, n.network).bind(4, n.mask);
        insert.bind(5, i64(n.level)).run();
    }
}

void SqliteStore::deletePop(std::int64_t id) { db_.prepare("DELETE FROM pops WHERE id = ?1").bind(1, id).run(); }

// --- rules ---

std::optional<std::int64_t> SqliteStore::addRule(const AuthzRule& rule) {
    Statement insert =
        db_.prepare("INSERT INTO authz_rules (name, description, text, reason) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, rule.name).bind(2, rule.description).bind(3, rule.text).bind(4, rule.reason);
    return insertUnlessTaken(db_, insert);
}

std::optional<AuthzRule> SqliteStore::findRule(const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return AuthzRule{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}

std::vector<std::string> SqliteStore::listRules() {
    Statement q = db_.prepare("SELECT name FROM authz_rules ORDER BY name");
    return column(q);
}

void SqliteStore::setRuleField(std::int64_t id, RuleField field, const std::string& value) {
    const char* sql = field == RuleField::Description ? "UPDATE authz_rules SET description = ?2 WHERE id = ?1"
                      : field == RuleField::Text      ? "UPDATE authz_rules SET text = ?2 WHERE id = ?1"
                                                      : "UPDATE authz_rules SET reason = ?2 WHERE id = ?1";
    db_.prepare(sql).bind(1, id).bind(2, value).run();
}

void SqliteStore::deleteRule(std::int64_t id) { db_.prepare("DELETE FROM authz_rules WHERE id = ?1").bind(1, id).run(); }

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
    insert.bind(3, static_cast<std::int64_t>(object.isSpace))
        .bind(4, i64(object.type))
        .bind(5, object.description)
        .bind(6, static_cast<std::int64_t>(object.policyAttachable));
    return insertUnlessTaken(db_, insert);
}

std::optional<ProtectedObject> SqliteStore::findObject(const std::string& name) {
    Statement q = db_.prepare(
        "SELECT id, name, parent_ref, is_space, type, description, policy_attachable, acl_ref, pop_ref, rule_ref"
        " FROM objects WHERE name = ?1");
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

void SqliteStore::attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) {
    Statement update = db_.prepare(attachSql(kind).set);
    update.bind(1, objectRef);
    if (policyRef)
        update.bind(2, *policyRef);
    else
        update.bindNull(2);
    update.run();
}

std::vector<std::string> SqliteStore::objectsWith(PolicyKind kind, std::int64_t policyRef) {
    Statement q = db_.prepare(attachSql(kind).objects);
    q.bind(1, policyRef);
    return column(q);
}

std::string SqliteStore::policyName(PolicyKind kind, std::int64_t policyRef) {
    const char* sql = kind == PolicyKind::Acl   ? "SELECT name FROM acls WHERE id = ?1"
                      : kind == PolicyKind::Pop ? "SELECT name FROM pops WHERE id = ?1"
                                                : "SELECT name FROM authz_rules WHERE id = ?1";
    Statement q = db_.prepare(sql);
    q.bind(1, policyRef);
    return q.step() ? q.text(0) : std::string();
}

std::vector<std::string> SqliteStore::childObjects(std::int64_t objectRef) {
    Statement q = db_.prepare("SELECT name FROM objects WHERE parent_ref = ?1 ORDER BY name");
    q.bind(1, objectRef);
    return column(q);
}

bool SqliteStore::hasChildObjects(std::int64_t objectRef) {
    Statement q = db_.prepare("SELECT 1 FROM objects WHERE parent_ref = ?1 LIMIT 1");
    q.bind(1, objectRef);
    return q.step();
}

std::vector<std::string> SqliteStore::listObjectSpaces() {
    Statement q = db_.prepare("SELECT name FROM objects WHERE is_space = 1 ORDER BY name");
    return column(q);
}

void SqliteStore::updateObject(const ProtectedObject& object) {
    db_.prepare("UPDATE objects SET description = ?2, type = ?3, policy_attachable = ?4 WHERE id = ?1")
        .bind(1, object.id)
        .bind(2, object.description)
        .bind(3, i64(object.type))
        .bind(4, static_cast<std::int64_t>(object.policyAttachable))
        .run();
}

// Names are rewritten in C++ rather than with substr(), which counts characters, not bytes.
void SqliteStore::moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                       std::int64_t newParentRef) {
    const NameRange below = namesBelow(oldName);
    Statement q = db_.prepare("SELECT id, name FROM objects WHERE name > ?1 AND name < ?2");
    q.bind(1, below.low).bind(2, below.high);
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (q.step()) moved.emplace_back(q.integer(0), newName + q.text(1).substr(oldName.size()));
    db_.prepare("UPDATE objects SET name = ?2, parent_ref = ?3 WHERE id = ?1")
        .bind(1, objectRef)
        .bind(2, newName)
        .bind(3, newParentRef)
        .run();
    Statement rename = db_.prepare("UPDATE objects SET name = ?2 WHERE id = ?1");
    for (const auto& [id, name] : moved) {
        rename.reset();
        rename.bind(1, id).bind(2, name).run();
    }
}

bool SqliteStore::objectOrBelowExists(const std::string& name) {
    const NameRange below = namesBelow(name);
    Statement q = db_.prepare("SELECT 1 FROM objects WHERE name = ?1 OR (name > ?2 AND name < ?3) LIMIT 1");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    return q.step();
}

// Deepest first: parent_ref restricts row by row, and a child's name sorts after its parent's.
std::size_t SqliteStore::deleteObjectTree(const std::string& name) {
    const NameRange below = namesBelow(name);
    Statement q =
        db_.prepare("SELECT id FROM objects WHERE name = ?1 OR (name > ?2 AND name < ?3) ORDER BY name DESC");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    std::vector<std::int64_t> ids;
    while (q.step()) ids.push_back(q.integer(0));
    Statement remove = db_.prepare("DELETE FROM objects WHERE id = ?1");
    for (std::int64_t id : ids) {
        remove.reset();
        remove.bind(1, id).run();
    }
    return ids.size();
}

// --- the policy as a whole ---

std::int64_t SqliteStore::policyGeneration() {
    Statement q = db_.prepare("SELECT value FROM policy_generation WHERE id = 1");
    return q.step() ? q.integer(0) : 0;
}

PolicyRows SqliteStore::loadPolicy() {
    PolicyRows rows;
    rows.generation = policyGeneration();
    {
        Statement q = db_.prepare(
            "SELECT name, COALESCE(acl_ref, 0), COALESCE(pop_ref, 0), COALESCE(rule_ref, 0) FROM objects ORDER BY name");
        while (q.step()) rows.objects.push_back({q.text(0), q.integer(1), q.integer(2), q.integer(3)});
    }
    {
        Statement q = db_.prepare("SELECT id, name FROM acls ORDER BY id");
        while (q.step()) rows.acls.push_back({q.integer(0), q.text(1)});
    }
    {
        // Grants follow their entry (LEFT JOIN keeps entries that grant nothing).
        Statement q = db_.prepare(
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
        Statement q = db_.prepare("SELECT id, name FROM action_groups ORDER BY id");
        while (q.step()) rows.actionGroups.push_back({q.integer(0), q.text(1)});
    }
    {
        Statement q = db_.prepare("SELECT id, group_ref, letter FROM actions ORDER BY id");
        while (q.step()) {
            const std::string letter = q.text(2);
            rows.actions.push_back({q.integer(0), q.integer(1), letter.size() == 1 ? letter[0] : '\0'});
        }
    }
    {
        Statement q = db_.prepare("SELECT name FROM pops ORDER BY id");
        for (const std::string& name : column(q))
            if (std::optional<Pop> pop = findPop(name)) rows.pops.push_back(std::move(*pop));
    }
    {
        Statement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules ORDER BY id");
        while (q.step()) rows.rules.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)});
    }
    {
        Statement q = db_.prepare("SELECT id, login_id FROM principals WHERE is_user = 1");
        while (q.step()) rows.users.push_back({q.integer(0), q.text(1)});
    }
    {
        Statement q = db_.prepare("SELECT id, group_id FROM groups WHERE is_group = 1");
        while (q.step()) rows.groups.push_back({q.integer(0), q.text(1)});
    }
    {
        Statement q = db_.prepare(
            "SELECT m.principal_ref, m.group_ref FROM memberships m JOIN groups g ON g.id = m.group_ref"
            " WHERE g.is_group = 1 ORDER BY m.principal_ref");
        while (q.step()) rows.memberships.emplace_back(q.integer(0), q.integer(1));
    }
    return rows;
}

}  // namespace oxmgrd::sqlite

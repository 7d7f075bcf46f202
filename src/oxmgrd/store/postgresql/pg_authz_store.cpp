// The store's authorization policy: ACLs and their entries, extended attributes, action groups
// and actions, protected object policies, rules and the objects they are attached to. Prepared
// statements only; where one operation serves several tables the statement is chosen from fixed
// texts, never built from input.
#include "oxmgrd/object_names.h"
#include "oxmgrd/store/postgresql/pg_store.h"

#include <algorithm>

namespace oxmgrd::postgresql {

namespace {

// Runs an INSERT ... RETURNING id that may hit a UNIQUE constraint: the new row's id, or nullopt
// when it did.
std::optional<std::int64_t> insertUnlessTaken(PgStatement& insert) {
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

std::vector<std::string> column(PgStatement& q) {
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::optional<std::int64_t> firstId(PgStatement& q) {
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

std::uint32_t u32(PgStatement& q, int col) { return static_cast<std::uint32_t>(q.integer(col)); }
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

const AttributeSql& attributeSql(AttributeOwner owner) {
    return owner == AttributeOwner::Acl ? kAclAttributes : owner == AttributeOwner::Pop ? kPopAttributes
                                                                                       : kObjectAttributes;
}

// The object column that holds a policy of the kind.
struct AttachSql {
    const char* set;
    const char* objects;
};
constexpr AttachSql kAttachAcl{"UPDATE objects SET acl_ref = $2 WHERE id = $1",
                               "SELECT name FROM objects WHERE acl_ref = $1 ORDER BY name"};
constexpr AttachSql kAttachPop{"UPDATE objects SET pop_ref = $2 WHERE id = $1",
                               "SELECT name FROM objects WHERE pop_ref = $1 ORDER BY name"};
constexpr AttachSql kAttachRule{"UPDATE objects SET rule_ref = $2 WHERE id = $1",
                                "SELECT name FROM objects WHERE rule_ref = $1 ORDER BY name"};

const AttachSql& attachSql(PolicyKind kind) {
    return kind == PolicyKind::Acl ? kAttachAcl : kind == PolicyKind::Pop ? kAttachPop : kAttachRule;
}

}  // namespace

// --- ACLs ---

std::optional<std::int64_t> PgStore::addAcl(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO acls (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

std::optional<Acl> PgStore::findAcl(const std::string& name) {
    // A writer locks the row it read: whoever writes it next waits, then reads the new revision,
    // so that a whole-record rewrite checked against its revision loses no other's update.
    PgStatement q = db_.prepare(
        db_.writing() ? "SELECT id, name, description, revision FROM acls WHERE ox_fold(name) = ox_fold($1) FOR UPDATE"
                      : "SELECT id, name, description, revision FROM acls WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    Acl acl;
    acl.id = q.integer(0);
    acl.name = q.text(1);
    acl.description = q.text(2);
    acl.revision = q.integer(3);
    // The subject's current id: ids are the directory's, whatever case the entry was written in.
    PgStatement entries = db_.prepare(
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

std::vector<std::string> PgStore::listAcls() {
    PgStatement q = db_.prepare("SELECT name FROM acls ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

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
        insert.step();
        const std::int64_t entryRef = insert.integer(0);
        for (std::int64_t action : e.grants) {
            grant.reset();
            grant.bind(1, entryRef).bind(2, action).run();
        }
    }
}

void PgStore::deleteAcl(std::int64_t id) { db_.prepare("DELETE FROM acls WHERE id = $1").bind(1, id).run(); }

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
    return db_.changes() > 0;
}

bool PgStore::deleteAttribute(AttributeOwner owner, std::int64_t ownerRef, const std::string& name) {
    db_.prepare(attributeSql(owner).removeName).bind(1, ownerRef).bind(2, name).run();
    return db_.changes() > 0;
}

bool PgStore::deleteAttributeValue(AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                                 const std::string& value) {
    db_.prepare(attributeSql(owner).removeValue).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return db_.changes() > 0;
}

// --- actions ---

std::optional<std::int64_t> PgStore::findActionGroup(const std::string& name) {
    PgStatement q = db_.prepare("SELECT id FROM action_groups WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    return firstId(q);
}

std::optional<std::int64_t> PgStore::addActionGroup(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO action_groups (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

std::vector<std::string> PgStore::listActionGroups() {
    PgStatement q = db_.prepare("SELECT name FROM action_groups ORDER BY id");
    return column(q);
}

void PgStore::deleteActionGroup(std::int64_t id) {
    db_.prepare("DELETE FROM action_groups WHERE id = $1").bind(1, id).run();
}

std::vector<Action> PgStore::actionsOf(std::int64_t groupRef) {
    PgStatement q = db_.prepare("SELECT id, letter, description, type FROM actions WHERE group_ref = $1 ORDER BY id");
    q.bind(1, groupRef);
    std::vector<Action> out;
    while (q.step()) out.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return out;
}

std::optional<std::int64_t> PgStore::findAction(std::int64_t groupRef, const std::string& letter) {
    PgStatement q = db_.prepare("SELECT id FROM actions WHERE group_ref = $1 AND letter = $2");
    q.bind(1, groupRef).bind(2, letter);
    return firstId(q);
}

std::optional<std::int64_t> PgStore::addAction(std::int64_t groupRef, const Action& action) {
    PgStatement insert =
        db_.prepare("INSERT INTO actions (group_ref, letter, description, type) VALUES ($1, $2, $3, $4) RETURNING id");
    insert.bind(1, groupRef).bind(2, action.letter).bind(3, action.description).bind(4, action.type);
    return insertUnlessTaken(insert);
}

void PgStore::deleteAction(std::int64_t id) { db_.prepare("DELETE FROM actions WHERE id = $1").bind(1, id).run(); }

bool PgStore::isActionGranted(std::int64_t actionRef) {
    PgStatement q = db_.prepare("SELECT 1 FROM acl_grants WHERE action_ref = $1 LIMIT 1");
    q.bind(1, actionRef);
    return q.step();
}

bool PgStore::isActionGroupGranted(std::int64_t groupRef) {
    PgStatement q = db_.prepare(
        "SELECT 1 FROM acl_grants g JOIN actions a ON a.id = g.action_ref WHERE a.group_ref = $1 LIMIT 1");
    q.bind(1, groupRef);
    return q.step();
}

// --- protected object policies ---

std::optional<std::int64_t> PgStore::addPop(const std::string& name) {
    PgStatement insert = db_.prepare("INSERT INTO pops (name) VALUES ($1) RETURNING id");
    insert.bind(1, name);
    return insertUnlessTaken(insert);
}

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
    PgStatement networks =
        db_.prepare("SELECT network, mask, level FROM pop_networks WHERE pop_ref = $1 ORDER BY position");
    networks.bind(1, pop.id);
    while (networks.step()) pop.networks.push_back({networks.text(0), networks.text(1), u32(networks, 2)});
    return pop;
}

std::vector<std::string> PgStore::listPops() {
    PgStatement q = db_.prepare("SELECT name FROM pops ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

void PgStore::replacePop(const Pop& pop) {
    db_.prepare(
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
    db_.prepare("DELETE FROM pop_networks WHERE pop_ref = $1").bind(1, pop.id).run();
    PgStatement insert =
        db_.prepare("INSERT INTO pop_networks (pop_ref, position, network, mask, level) VALUES ($1, $2, $3, $4, $5)");
    for (std::size_t i = 0; i < pop.networks.size(); ++i) {
        const PopNetwork& n = pop.networks[i];
        insert.reset();
        insert.bind(1, pop.id).bind(2, static_cast<std::int64_t>(i)).bind(3, n.network).bind(4, n.mask);
        insert.bind(5, i64(n.level)).run();
    }
}

void PgStore::deletePop(std::int64_t id) { db_.prepare("DELETE FROM pops WHERE id = $1").bind(1, id).run(); }

// --- rules ---

std::optional<std::int64_t> PgStore::addRule(const AuthzRule& rule) {
    PgStatement insert =
        db_.prepare("INSERT INTO authz_rules (name, description, text, reason) VALUES ($1, $2, $3, $4) RETURNING id");
    insert.bind(1, rule.name).bind(2, rule.description).bind(3, rule.text).bind(4, rule.reason);
    return insertUnlessTaken(insert);
}

std::optional<AuthzRule> PgStore::findRule(const std::string& name) {
    PgStatement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return AuthzRule{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)};
}

std::vector<std::string> PgStore::listRules() {
    PgStatement q = db_.prepare("SELECT name FROM authz_rules ORDER BY ox_fold(name) COLLATE \"C\"");
    return column(q);
}

void PgStore::setRuleField(std::int64_t id, RuleField field, const std::string& value) {
    const char* sql = field == RuleField::Description ? "UPDATE authz_rules SET description = $2 WHERE id = $1"
                      : field == RuleField::Text      ? "UPDATE authz_rules SET text = $2 WHERE id = $1"
                                                      : "UPDATE authz_rules SET reason = $2 WHERE id = $1";
    db_.prepare(sql).bind(1, id).bind(2, value).run();
}

void PgStore::deleteRule(std::int64_t id) { db_.prepare("DELETE FROM authz_rules WHERE id = $1").bind(1, id).run(); }

// --- protected objects ---

std::optional<std::int64_t> PgStore::addObject(const NewProtectedObject& object) {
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

std::optional<ProtectedObject> PgStore::findObject(const std::string& name) {
    PgStatement q = db_.prepare(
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

void PgStore::attachPolicy(std::int64_t objectRef, PolicyKind kind, std::optional<std::int64_t> policyRef) {
    PgStatement update = db_.prepare(attachSql(kind).set);
    update.bind(1, objectRef);
    if (policyRef)
        update.bind(2, *policyRef);
    else
        update.bindNull(2);
    update.run();
}

std::vector<std::string> PgStore::objectsWith(PolicyKind kind, std::int64_t policyRef) {
    PgStatement q = db_.prepare(attachSql(kind).objects);
    q.bind(1, policyRef);
    return column(q);
}

std::string PgStore::policyName(PolicyKind kind, std::int64_t policyRef) {
    const char* sql = kind == PolicyKind::Acl   ? "SELECT name FROM acls WHERE id = $1"
                      : kind == PolicyKind::Pop ? "SELECT name FROM pops WHERE id = $1"
                                                : "SELECT name FROM authz_rules WHERE id = $1";
    PgStatement q = db_.prepare(sql);
    q.bind(1, policyRef);
    return q.step() ? q.text(0) : std::string();
}

std::vector<std::string> PgStore::childObjects(std::int64_t objectRef) {
    PgStatement q = db_.prepare("SELECT name FROM objects WHERE parent_ref = $1 ORDER BY name");
    q.bind(1, objectRef);
    return column(q);
}

bool PgStore::hasChildObjects(std::int64_t objectRef) {
    PgStatement q = db_.prepare("SELECT 1 FROM objects WHERE parent_ref = $1 LIMIT 1");
    q.bind(1, objectRef);
    return q.step();
}

std::vector<std::string> PgStore::listObjectSpaces() {
    PgStatement q = db_.prepare("SELECT name FROM objects WHERE is_space = 1 ORDER BY name");
    return column(q);
}

void PgStore::updateObject(const ProtectedObject& object) {
    db_.prepare("UPDATE objects SET description = $2, type = $3, policy_attachable = $4 WHERE id = $1")
        .bind(1, object.id)
        .bind(2, object.description)
        .bind(3, i64(object.type))
        .bind(4, static_cast<std::int64_t>(object.policyAttachable))
        .run();
}

// Names are rewritten in C++ rather than with substr(), which counts characters, not bytes.
void PgStore::moveObject(std::int64_t objectRef, const std::string& oldName, const std::string& newName,
                       std::int64_t newParentRef) {
    const NameRange below = namesBelow(oldName);
    PgStatement q = db_.prepare("SELECT id, name FROM objects WHERE name > $1 AND name < $2");
    q.bind(1, below.low).bind(2, below.high);
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (q.step()) moved.emplace_back(q.integer(0), newName + q.text(1).substr(oldName.size()));
    db_.prepare("UPDATE objects SET name = $2, parent_ref = $3 WHERE id = $1")
        .bind(1, objectRef)
        .bind(2, newName)
        .bind(3, newParentRef)
        .run();
    PgStatement rename = db_.prepare("UPDATE objects SET name = $2 WHERE id = $1");
    for (const auto& [id, name] : moved) {
        rename.reset();
        rename.bind(1, id).bind(2, name).run();
    }
}

bool PgStore::objectOrBelowExists(const std::string& name) {
    const NameRange below = namesBelow(name);
    PgStatement q = db_.prepare("SELECT 1 FROM objects WHERE name = $1 OR (name > $2 AND name < $3) LIMIT 1");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    return q.step();
}

// Deepest first: parent_ref restricts row by row, and a child's name sorts after its parent's.
std::size_t PgStore::deleteObjectTree(const std::string& name) {
    const NameRange below = namesBelow(name);
    PgStatement q =
        db_.prepare("SELECT id FROM objects WHERE name = $1 OR (name > $2 AND name < $3) ORDER BY name DESC");
    q.bind(1, name).bind(2, below.low).bind(3, below.high);
    std::vector<std::int64_t> ids;
    while (q.step()) ids.push_back(q.integer(0));
    PgStatement remove = db_.prepare("DELETE FROM objects WHERE id = $1");
    for (std::int64_t id : ids) {
        remove.reset();
        remove.bind(1, id).run();
    }
    return ids.size();
}

// --- the policy as a whole ---

std::int64_t PgStore::policyGeneration() {
    PgStatement q = db_.prepare("SELECT value FROM policy_generation WHERE id = 1");
    return q.step() ? q.integer(0) : 0;
}

PolicyRows PgStore::loadPolicy() {
    PolicyRows rows;
    rows.generation = policyGeneration();
    {
        PgStatement q = db_.prepare(
            "SELECT name, COALESCE(acl_ref, 0), COALESCE(pop_ref, 0), COALESCE(rule_ref, 0) FROM objects ORDER BY name");
        while (q.step()) rows.objects.push_back({q.text(0), q.integer(1), q.integer(2), q.integer(3)});
    }
    {
        PgStatement q = db_.prepare("SELECT id, name FROM acls ORDER BY id");
        while (q.step()) rows.acls.push_back({q.integer(0), q.text(1)});
    }
    {
        // Grants follow their entry (LEFT JOIN keeps entries that grant nothing).
        PgStatement q = db_.prepare(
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
        PgStatement q = db_.prepare("SELECT id, name FROM action_groups ORDER BY id");
        while (q.step()) rows.actionGroups.push_back({q.integer(0), q.text(1)});
    }
    {
        PgStatement q = db_.prepare("SELECT id, group_ref, letter FROM actions ORDER BY id");
        while (q.step()) {
            const std::string letter = q.text(2);
            rows.actions.push_back({q.integer(0), q.integer(1), letter.size() == 1 ? letter[0] : '\0'});
        }
    }
    {
        PgStatement q = db_.prepare("SELECT name FROM pops ORDER BY id");
        for (const std::string& name : column(q))
            if (std::optional<Pop> pop = findPop(name)) rows.pops.push_back(std::move(*pop));
    }
    {
        PgStatement q = db_.prepare("SELECT id, name, description, text, reason FROM authz_rules ORDER BY id");
        while (q.step()) rows.rules.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4)});
    }
    {
        PgStatement q = db_.prepare("SELECT id, login_id FROM principals WHERE is_user = 1");
        while (q.step()) rows.users.push_back({q.integer(0), q.text(1)});
    }
    {
        PgStatement q = db_.prepare("SELECT id, group_id FROM groups WHERE is_group = 1");
        while (q.step()) rows.groups.push_back({q.integer(0), q.text(1)});
    }
    {
        PgStatement q = db_.prepare(
            "SELECT m.principal_ref, m.group_ref FROM memberships m JOIN groups g ON g.id = m.group_ref"
            " WHERE g.is_group = 1 ORDER BY m.principal_ref");
        while (q.step()) rows.memberships.emplace_back(q.integer(0), q.integer(1));
    }
    return rows;
}

}  // namespace oxmgrd::postgresql

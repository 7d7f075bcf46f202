// The store's schema history: each version once, with its text on each backend side by side
// (schema_history.h). SQLite stores have run every version in turn since the first; PostgreSQL
// stores began at version 7 with one migration that makes the whole store of that version.
#include "oxmgrd/store/schema_history.h"

#include <array>
#include <cstddef>

namespace oxmgrd {

namespace {

// The versions' texts on SQLite; each comment says what its version brings to the store.

// Version 1: the directory (users and groups), memberships and the domain's settings.
// Names compare without regard to ASCII case, as login names do.
constexpr const char* kDirectorySchema = R"sql(
CREATE TABLE settings (
    name  TEXT PRIMARY KEY NOT NULL,
    value TEXT NOT NULL
);
CREATE TABLE principals (
    id            INTEGER PRIMARY KEY,
    login_id      TEXT NOT NULL UNIQUE COLLATE NOCASE,
    dn            TEXT NOT NULL UNIQUE COLLATE NOCASE,
    cn            TEXT NOT NULL DEFAULT '',
    sn            TEXT NOT NULL DEFAULT '',
    description   TEXT NOT NULL DEFAULT '',
    password_hash TEXT,
    flags         INTEGER NOT NULL DEFAULT 0,
    created_at    INTEGER NOT NULL,
    updated_at    INTEGER NOT NULL
);
CREATE TABLE groups (
    id          INTEGER PRIMARY KEY,
    group_id    TEXT NOT NULL UNIQUE COLLATE NOCASE,
    dn          TEXT NOT NULL UNIQUE COLLATE NOCASE,
    cn          TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    container   TEXT NOT NULL DEFAULT '',
    created_at  INTEGER NOT NULL
);
CREATE TABLE memberships (
    group_ref     INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
    principal_ref INTEGER NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    PRIMARY KEY (group_ref, principal_ref)
) WITHOUT ROWID;
CREATE INDEX memberships_by_principal ON memberships(principal_ref);
)sql";

// Version 2: registry entries that are not (or no longer) users or groups of the domain, the
// state that account policy needs at login, and per-user policy values. Global policy values live
// in settings under "policy.<name>".
constexpr const char* kPolicySchema = R"sql(
ALTER TABLE principals ADD COLUMN is_user INTEGER NOT NULL DEFAULT 1;
ALTER TABLE principals ADD COLUMN auth_mech TEXT NOT NULL DEFAULT 'DCE';
ALTER TABLE principals ADD COLUMN password_changed_at INTEGER;
ALTER TABLE principals ADD COLUMN failed_logins INTEGER NOT NULL DEFAULT 0;
ALTER TABLE principals ADD COLUMN locked_at INTEGER;
ALTER TABLE groups ADD COLUMN is_group INTEGER NOT NULL DEFAULT 1;
UPDATE principals SET password_changed_at = updated_at;
CREATE TABLE user_policy (
    principal_ref INTEGER NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    name          TEXT NOT NULL,
    value         TEXT NOT NULL,
    PRIMARY KEY (principal_ref, name)
) WITHOUT ROWID;
)sql";

// Version 3: authorization policy. ACLs with ordered entries (a user or group entry refers to
// its principal or group, so a name that is taken again later inherits nothing) and, per entry,
// the actions its permission string grants (so an action in use cannot be deleted); action
// groups and their one-letter actions, "primary" seeded; protected object policies with their IP
// table (entry 0, any other network, is the any_other_level column); authorization rules; and
// the protected objects they are attached to. Extended attribute values keep their order of
// addition (rowid). A user or group that stops being one loses its ACL entries, and each ACL that
// held one gets a new revision, through the triggers (the directory's own code need not know).
constexpr const char* kAuthorizationSchema = R"sql(
CREATE TABLE acls (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL UNIQUE COLLATE NOCASE,
    description TEXT NOT NULL DEFAULT '',
    revision    INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE action_groups (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE actions (
    id          INTEGER PRIMARY KEY,
    group_ref   INTEGER NOT NULL REFERENCES action_groups(id) ON DELETE CASCADE,
    letter      TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    type        TEXT NOT NULL DEFAULT '',
    UNIQUE (group_ref, letter)
);
CREATE TABLE acl_entries (
    id            INTEGER PRIMARY KEY,
    acl_ref       INTEGER NOT NULL REFERENCES acls(id) ON DELETE CASCADE,
    position      INTEGER NOT NULL,
    type          INTEGER NOT NULL CHECK (type BETWEEN 0 AND 3),
    principal_ref INTEGER REFERENCES principals(id) ON DELETE CASCADE,
    group_ref     INTEGER REFERENCES groups(id) ON DELETE CASCADE,
    permissions   TEXT NOT NULL,
    UNIQUE (acl_ref, position)
);
CREATE INDEX acl_entries_by_principal ON acl_entries(principal_ref) WHERE principal_ref IS NOT NULL;
CREATE INDEX acl_entries_by_group ON acl_entries(group_ref) WHERE group_ref IS NOT NULL;
CREATE TABLE acl_grants (
    entry_ref  INTEGER NOT NULL REFERENCES acl_entries(id) ON DELETE CASCADE,
    action_ref INTEGER NOT NULL REFERENCES actions(id) ON DELETE RESTRICT,
    PRIMARY KEY (entry_ref, action_ref)
) WITHOUT ROWID;
CREATE INDEX acl_grants_by_action ON acl_grants(action_ref);
CREATE TABLE acl_attributes (
    owner_ref INTEGER NOT NULL REFERENCES acls(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE pops (
    id              INTEGER PRIMARY KEY,
    name            TEXT NOT NULL UNIQUE COLLATE NOCASE,
    description     TEXT NOT NULL DEFAULT '',
    warn_mode       INTEGER NOT NULL DEFAULT 0,
    audit_level     INTEGER NOT NULL DEFAULT 0,
    qop             INTEGER NOT NULL DEFAULT 0,
    day_access      INTEGER NOT NULL DEFAULT 0,
    start_access    INTEGER NOT NULL DEFAULT 0,
    end_access      INTEGER NOT NULL DEFAULT 0,
    time_reference  INTEGER NOT NULL DEFAULT 0,
    any_other_level INTEGER NOT NULL DEFAULT 0,
    revision        INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE pop_networks (
    pop_ref  INTEGER NOT NULL REFERENCES pops(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    network  TEXT NOT NULL,
    mask     TEXT NOT NULL,
    level    INTEGER NOT NULL,
    PRIMARY KEY (pop_ref, position)
) WITHOUT ROWID;
CREATE TABLE pop_attributes (
    owner_ref INTEGER NOT NULL REFERENCES pops(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE authz_rules (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL UNIQUE COLLATE NOCASE,
    description TEXT NOT NULL DEFAULT '',
    text        TEXT NOT NULL,
    reason      TEXT NOT NULL DEFAULT ''
);
CREATE TABLE objects (
    id                INTEGER PRIMARY KEY,
    name              TEXT NOT NULL UNIQUE,
    parent_ref        INTEGER REFERENCES objects(id) ON DELETE RESTRICT,
    is_space          INTEGER NOT NULL DEFAULT 0,
    type              INTEGER NOT NULL DEFAULT 0,
    description       TEXT NOT NULL DEFAULT '',
    policy_attachable INTEGER NOT NULL DEFAULT 1,
    acl_ref           INTEGER REFERENCES acls(id) ON DELETE RESTRICT,
    pop_ref           INTEGER REFERENCES pops(id) ON DELETE RESTRICT,
    rule_ref          INTEGER REFERENCES authz_rules(id) ON DELETE RESTRICT
);
CREATE INDEX objects_by_parent ON objects(parent_ref) WHERE parent_ref IS NOT NULL;
CREATE INDEX objects_by_acl ON objects(acl_ref) WHERE acl_ref IS NOT NULL;
CREATE INDEX objects_by_pop ON objects(pop_ref) WHERE pop_ref IS NOT NULL;
CREATE INDEX objects_by_rule ON objects(rule_ref) WHERE rule_ref IS NOT NULL;

CREATE TRIGGER acl_entries_leave_with_user AFTER UPDATE OF is_user ON principals WHEN NEW.is_user = 0
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE principal_ref = NEW.id);
    DELETE FROM acl_entries WHERE principal_ref = NEW.id;
END;
CREATE TRIGGER acl_entries_leave_with_principal BEFORE DELETE ON principals
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE principal_ref = OLD.id);
    DELETE FROM acl_entries WHERE principal_ref = OLD.id;
END;
CREATE TRIGGER acl_entries_leave_with_group AFTER UPDATE OF is_group ON groups WHEN NEW.is_group = 0
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE group_ref = NEW.id);
    DELETE FROM acl_entries WHERE group_ref = NEW.id;
END;
CREATE TRIGGER acl_entries_leave_with_group_entry BEFORE DELETE ON groups
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE group_ref = OLD.id);
    DELETE FROM acl_entries WHERE group_ref = OLD.id;
END;

INSERT INTO action_groups (id, name) VALUES (1, 'primary');
INSERT INTO actions (group_ref, letter, description, type) VALUES
    (1, 'T', 'Traverse', 'base'),
    (1, 'c', 'Control', 'base'),
    (1, 'g', 'Delegation', 'base'),
    (1, 'b', 'Browse', 'base'),
    (1, 'a', 'Attach', 'base'),
    (1, 'B', 'Bypass time-of-day', 'base'),
    (1, 'R', 'Bypass rule', 'base'),
    (1, 't', 'Trace', 'base'),
    (1, 'm', 'Modify', 'generic'),
    (1, 'd', 'Delete', 'generic'),
    (1, 's', 'Server administration', 'generic'),
    (1, 'v', 'View', 'generic'),
    (1, 'N', 'Create', 'generic'),
    (1, 'W', 'Password', 'generic'),
    (1, 'A', 'Add', 'generic'),
    (1, 'r', 'Read', 'application'),
    (1, 'x', 'Execute', 'application'),
    (1, 'l', 'List directory', 'application');
)sql";

// Version 4: the root of the protected object tree ("/", the parent of every top-level object,
// where policy for the whole tree is attached), extended attributes of protected objects (values
// in order of addition, as for ACLs and POPs), and the policy generation: a counter that every
// write affecting an access decision raises in its own transaction, through the triggers below,
// so that any server process over the store can tell by one read whether its in-memory copy of
// the policy is current. Principals, groups and objects count only through the columns a decision
// reads, not through login bookkeeping or descriptions.
constexpr const char* kObjectSchema = R"sql(
INSERT INTO objects (name, parent_ref, is_space, type, description, policy_attachable)
    VALUES ('/', NULL, 0, 0, 'the root of the protected object tree', 1);
UPDATE objects SET parent_ref = (SELECT id FROM objects WHERE name = '/') WHERE parent_ref IS NULL AND name <> '/';
CREATE TABLE object_attributes (
    owner_ref INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE policy_generation (
    id    INTEGER PRIMARY KEY CHECK (id = 1),
    value INTEGER NOT NULL
);
INSERT INTO policy_generation (id, value) VALUES (1, 1);
CREATE TRIGGER policy_generation_objects_insert AFTER INSERT ON objects BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_objects_delete AFTER DELETE ON objects BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_objects_update AFTER UPDATE OF name, parent_ref, acl_ref, pop_ref, rule_ref ON objects BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acls_insert AFTER INSERT ON acls BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acls_delete AFTER DELETE ON acls BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acls_update AFTER UPDATE OF name ON acls BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acl_entries_insert AFTER INSERT ON acl_entries BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acl_entries_delete AFTER DELETE ON acl_entries BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acl_entries_update AFTER UPDATE ON acl_entries BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acl_grants_insert AFTER INSERT ON acl_grants BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_acl_grants_delete AFTER DELETE ON acl_grants BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_action_groups_insert AFTER INSERT ON action_groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_action_groups_delete AFTER DELETE ON action_groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_action_groups_update AFTER UPDATE ON action_groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_actions_insert AFTER INSERT ON actions BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_actions_delete AFTER DELETE ON actions BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_actions_update AFTER UPDATE OF group_ref, letter ON actions BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pops_insert AFTER INSERT ON pops BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pops_delete AFTER DELETE ON pops BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pops_update AFTER UPDATE ON pops BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pop_networks_insert AFTER INSERT ON pop_networks BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pop_networks_delete AFTER DELETE ON pop_networks BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_pop_networks_update AFTER UPDATE ON pop_networks BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_authz_rules_insert AFTER INSERT ON authz_rules BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_authz_rules_delete AFTER DELETE ON authz_rules BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_authz_rules_update AFTER UPDATE OF name, text, reason ON authz_rules BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_principals_insert AFTER INSERT ON principals BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_principals_delete AFTER DELETE ON principals BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_principals_update AFTER UPDATE OF login_id, is_user ON principals BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_groups_insert AFTER INSERT ON groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_groups_delete AFTER DELETE ON groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_groups_update AFTER UPDATE OF group_id, is_group ON groups BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_memberships_insert AFTER INSERT ON memberships BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_memberships_delete AFTER DELETE ON memberships BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_memberships_update AFTER UPDATE ON memberships BEGIN UPDATE policy_generation SET value = value + 1; END;
)sql";

// Version 5: single sign-on and the servers of the domain. Web resources and resource groups
// (one namespace each: a credential's type says which it names) and the groups' members; a
// user's credential for a resource or group, whose back-end password is sealed with the server's
// master key (sso_cipher.h) and never stored in clear. Only users with the single sign-on flag
// (PrincipalFlags::kSsoUser, bit 2) hold credentials: clearing the flag, or the user leaving the
// domain, takes them away through the triggers. The servers registered in the domain, the
// management server among them (it registers itself when it starts).
constexpr const char* kSsoServerSchema = R"sql(
CREATE TABLE sso_resources (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL COLLATE NOCASE,
    is_group    INTEGER NOT NULL CHECK (is_group IN (0, 1)),
    description TEXT NOT NULL DEFAULT '',
    UNIQUE (is_group, name)
);
CREATE TABLE sso_group_members (
    group_ref    INTEGER NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    resource_ref INTEGER NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    PRIMARY KEY (group_ref, resource_ref)
) WITHOUT ROWID;
CREATE INDEX sso_group_members_by_resource ON sso_group_members(resource_ref);
CREATE TABLE sso_credentials (
    principal_ref INTEGER NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    resource_ref  INTEGER NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    resource_user TEXT,
    sealed_password TEXT NOT NULL,
    PRIMARY KEY (principal_ref, resource_ref)
) WITHOUT ROWID;
CREATE INDEX sso_credentials_by_resource ON sso_credentials(resource_ref);
CREATE TRIGGER sso_credentials_leave_with_flag AFTER UPDATE OF flags ON principals WHEN (NEW.flags & 4) = 0
BEGIN
    DELETE FROM sso_credentials WHERE principal_ref = NEW.id;
END;
CREATE TRIGGER sso_credentials_leave_with_user AFTER UPDATE OF is_user ON principals WHEN NEW.is_user = 0
BEGIN
    DELETE FROM sso_credentials WHERE principal_ref = NEW.id;
END;
CREATE TABLE servers (
    id            INTEGER PRIMARY KEY,
    name          TEXT NOT NULL UNIQUE COLLATE NOCASE,
    description   TEXT NOT NULL DEFAULT '',
    principal     TEXT NOT NULL DEFAULT '',
    host          TEXT NOT NULL DEFAULT '',
    port          INTEGER NOT NULL DEFAULT 0,
    mode          INTEGER NOT NULL DEFAULT 0,
    version       INTEGER NOT NULL DEFAULT 0,
    listen        INTEGER NOT NULL DEFAULT 0,
    registered_at INTEGER NOT NULL
);
)sql";

// Version 6: the secure domains of the management domain, each with its store's file name in the
// data directory's domains/ folder (domain_stores.h). Every store has the table; only the
// management store's holds rows. Names compare without regard to ASCII case, as binds do.
constexpr const char* kDomainSchema = R"sql(
CREATE TABLE domains (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL UNIQUE COLLATE NOCASE,
    description TEXT NOT NULL DEFAULT '',
    store_file  TEXT NOT NULL UNIQUE,
    created_at  INTEGER NOT NULL
);
)sql";

// Version 7: the audit trail (audit_trail.h): one row per command that may write and per refused
// login. Indexed for its filters (user, object, time) and for pruning by age.
constexpr const char* kAuditSchema = R"sql(
CREATE TABLE audit_records (
    id      INTEGER PRIMARY KEY,
    at      INTEGER NOT NULL,
    user    TEXT NOT NULL COLLATE NOCASE,
    address TEXT NOT NULL DEFAULT '',
    command TEXT NOT NULL,
    object  TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    ok      INTEGER NOT NULL,
    status  INTEGER NOT NULL,
    detail  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX audit_records_by_time ON audit_records(at);
CREATE INDEX audit_records_by_user ON audit_records(user, at);
CREATE INDEX audit_records_by_object ON audit_records(object, at);
)sql";

// Version 8: registering and forgetting configured servers counts as a policy change: their
// accounts may read the policy and ask for decisions for any principal (replicas hold the list).
constexpr const char* kServerGenerationSchema = R"sql(
CREATE TRIGGER policy_generation_servers_insert AFTER INSERT ON servers BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_servers_delete AFTER DELETE ON servers BEGIN UPDATE policy_generation SET value = value + 1; END;
CREATE TRIGGER policy_generation_servers_update AFTER UPDATE OF name, principal ON servers BEGIN UPDATE policy_generation SET value = value + 1; END;
)sql";
constexpr const char* kServerGenerationSchemaPg = R"sql(
CREATE TRIGGER policy_generation_servers AFTER INSERT OR DELETE OR UPDATE OF name, principal ON servers FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
)sql";

// PostgreSQL's first migration: the store of version 7, in one step. Tables and
// columns carry the same names and meanings (docs/oxmgrd.md, "The store"), so that a domain
// copies between the two table by table; integers are BIGINT, as SQLite's are 64 bits. Ids are
// identity columns that a copy may also set. Where the SQLite store keeps values in the order of
// their rowid (extended attributes), a seq column keeps the order of addition.
//
// The triggers do what SQLite's do: a user or group that stops being one loses its ACL entries
// (and each ACL that held one gets a new revision); a user without the single sign-on flag, or no
// longer a user, loses its credentials; and every write an access decision depends on raises the
// policy generation in its own transaction.
constexpr const char* kPostgresqlStore = R"sql(
CREATE FUNCTION ox_fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    AS $$ SELECT translate($1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') $$;

CREATE TABLE settings (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE principals (
    id                  BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    login_id            TEXT NOT NULL,
    dn                  TEXT NOT NULL,
    cn                  TEXT NOT NULL DEFAULT '',
    sn                  TEXT NOT NULL DEFAULT '',
    description         TEXT NOT NULL DEFAULT '',
    password_hash       TEXT,
    flags               BIGINT NOT NULL DEFAULT 0,
    created_at          BIGINT NOT NULL,
    updated_at          BIGINT NOT NULL,
    is_user             BIGINT NOT NULL DEFAULT 1,
    auth_mech           TEXT NOT NULL DEFAULT 'DCE',
    password_changed_at BIGINT,
    failed_logins       BIGINT NOT NULL DEFAULT 0,
    locked_at           BIGINT
);
CREATE UNIQUE INDEX principals_login_id ON principals (ox_fold(login_id));
CREATE UNIQUE INDEX principals_dn ON principals (ox_fold(dn));
CREATE TABLE groups (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    group_id    TEXT NOT NULL,
    dn          TEXT NOT NULL,
    cn          TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    container   TEXT NOT NULL DEFAULT '',
    created_at  BIGINT NOT NULL,
    is_group    BIGINT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX groups_group_id ON groups (ox_fold(group_id));
CREATE UNIQUE INDEX groups_dn ON groups (ox_fold(dn));
CREATE TABLE memberships (
    group_ref     BIGINT NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
    principal_ref BIGINT NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    PRIMARY KEY (group_ref, principal_ref)
);
CREATE INDEX memberships_by_principal ON memberships (principal_ref);
CREATE TABLE user_policy (
    principal_ref BIGINT NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    name          TEXT NOT NULL,
    value         TEXT NOT NULL,
    PRIMARY KEY (principal_ref, name)
);

CREATE TABLE acls (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    revision    BIGINT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX acls_name ON acls (ox_fold(name));
CREATE TABLE action_groups (
    id   BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE UNIQUE INDEX action_groups_name ON action_groups (ox_fold(name));
CREATE TABLE actions (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    group_ref   BIGINT NOT NULL REFERENCES action_groups(id) ON DELETE CASCADE,
    letter      TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    type        TEXT NOT NULL DEFAULT '',
    UNIQUE (group_ref, letter)
);
CREATE TABLE acl_entries (
    id            BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    acl_ref       BIGINT NOT NULL REFERENCES acls(id) ON DELETE CASCADE,
    position      BIGINT NOT NULL,
    type          BIGINT NOT NULL CHECK (type BETWEEN 0 AND 3),
    principal_ref BIGINT REFERENCES principals(id) ON DELETE CASCADE,
    group_ref     BIGINT REFERENCES groups(id) ON DELETE CASCADE,
    permissions   TEXT NOT NULL,
    UNIQUE (acl_ref, position)
);
CREATE INDEX acl_entries_by_principal ON acl_entries (principal_ref) WHERE principal_ref IS NOT NULL;
CREATE INDEX acl_entries_by_group ON acl_entries (group_ref) WHERE group_ref IS NOT NULL;
CREATE TABLE acl_grants (
    entry_ref  BIGINT NOT NULL REFERENCES acl_entries(id) ON DELETE CASCADE,
    action_ref BIGINT NOT NULL REFERENCES actions(id) ON DELETE RESTRICT,
    PRIMARY KEY (entry_ref, action_ref)
);
CREATE INDEX acl_grants_by_action ON acl_grants (action_ref);
CREATE TABLE acl_attributes (
    seq       BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    owner_ref BIGINT NOT NULL REFERENCES acls(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE pops (
    id              BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name            TEXT NOT NULL,
    description     TEXT NOT NULL DEFAULT '',
    warn_mode       BIGINT NOT NULL DEFAULT 0,
    audit_level     BIGINT NOT NULL DEFAULT 0,
    qop             BIGINT NOT NULL DEFAULT 0,
    day_access      BIGINT NOT NULL DEFAULT 0,
    start_access    BIGINT NOT NULL DEFAULT 0,
    end_access      BIGINT NOT NULL DEFAULT 0,
    time_reference  BIGINT NOT NULL DEFAULT 0,
    any_other_level BIGINT NOT NULL DEFAULT 0,
    revision        BIGINT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX pops_name ON pops (ox_fold(name));
CREATE TABLE pop_networks (
    pop_ref  BIGINT NOT NULL REFERENCES pops(id) ON DELETE CASCADE,
    position BIGINT NOT NULL,
    network  TEXT NOT NULL,
    mask     TEXT NOT NULL,
    level    BIGINT NOT NULL,
    PRIMARY KEY (pop_ref, position)
);
CREATE TABLE pop_attributes (
    seq       BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    owner_ref BIGINT NOT NULL REFERENCES pops(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE authz_rules (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    text        TEXT NOT NULL,
    reason      TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX authz_rules_name ON authz_rules (ox_fold(name));
-- Object names compare exactly (byte order, whatever the database's collation).
CREATE TABLE objects (
    id                BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name              TEXT COLLATE "C" NOT NULL UNIQUE,
    parent_ref        BIGINT REFERENCES objects(id) ON DELETE RESTRICT,
    is_space          BIGINT NOT NULL DEFAULT 0,
    type              BIGINT NOT NULL DEFAULT 0,
    description       TEXT NOT NULL DEFAULT '',
    policy_attachable BIGINT NOT NULL DEFAULT 1,
    acl_ref           BIGINT REFERENCES acls(id) ON DELETE RESTRICT,
    pop_ref           BIGINT REFERENCES pops(id) ON DELETE RESTRICT,
    rule_ref          BIGINT REFERENCES authz_rules(id) ON DELETE RESTRICT
);
CREATE INDEX objects_by_parent ON objects (parent_ref) WHERE parent_ref IS NOT NULL;
CREATE INDEX objects_by_acl ON objects (acl_ref) WHERE acl_ref IS NOT NULL;
CREATE INDEX objects_by_pop ON objects (pop_ref) WHERE pop_ref IS NOT NULL;
CREATE INDEX objects_by_rule ON objects (rule_ref) WHERE rule_ref IS NOT NULL;
CREATE TABLE object_attributes (
    seq       BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    owner_ref BIGINT NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    name      TEXT NOT NULL,
    value     TEXT NOT NULL,
    UNIQUE (owner_ref, name, value)
);
CREATE TABLE policy_generation (
    id    BIGINT PRIMARY KEY CHECK (id = 1),
    value BIGINT NOT NULL
);

CREATE TABLE sso_resources (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name        TEXT NOT NULL,
    is_group    BIGINT NOT NULL CHECK (is_group IN (0, 1)),
    description TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX sso_resources_name ON sso_resources (is_group, ox_fold(name));
CREATE TABLE sso_group_members (
    group_ref    BIGINT NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    resource_ref BIGINT NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    PRIMARY KEY (group_ref, resource_ref)
);
CREATE INDEX sso_group_members_by_resource ON sso_group_members (resource_ref);
CREATE TABLE sso_credentials (
    principal_ref   BIGINT NOT NULL REFERENCES principals(id) ON DELETE CASCADE,
    resource_ref    BIGINT NOT NULL REFERENCES sso_resources(id) ON DELETE CASCADE,
    resource_user   TEXT,
    sealed_password TEXT NOT NULL,
    PRIMARY KEY (principal_ref, resource_ref)
);
CREATE INDEX sso_credentials_by_resource ON sso_credentials (resource_ref);
CREATE TABLE servers (
    id            BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name          TEXT NOT NULL,
    description   TEXT NOT NULL DEFAULT '',
    principal     TEXT NOT NULL DEFAULT '',
    host          TEXT NOT NULL DEFAULT '',
    port          BIGINT NOT NULL DEFAULT 0,
    mode          BIGINT NOT NULL DEFAULT 0,
    version       BIGINT NOT NULL DEFAULT 0,
    listen        BIGINT NOT NULL DEFAULT 0,
    registered_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX servers_name ON servers (ox_fold(name));
CREATE TABLE domains (
    id          BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    store_file  TEXT NOT NULL UNIQUE,
    created_at  BIGINT NOT NULL
);
CREATE UNIQUE INDEX domains_name ON domains (ox_fold(name));
CREATE TABLE audit_records (
    id      BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    at      BIGINT NOT NULL,
    "user"  TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    command TEXT NOT NULL,
    object  TEXT NOT NULL DEFAULT '',
    ok      BIGINT NOT NULL,
    status  BIGINT NOT NULL,
    detail  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX audit_records_by_time ON audit_records (at);
CREATE INDEX audit_records_by_user ON audit_records (ox_fold("user"), at);
CREATE INDEX audit_records_by_object ON audit_records (ox_fold(object), at);

CREATE FUNCTION ox_acl_entries_leave_with_principal() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE principal_ref = OLD.id);
    DELETE FROM acl_entries WHERE principal_ref = OLD.id;
    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER acl_entries_leave_with_user AFTER UPDATE OF is_user ON principals
    FOR EACH ROW WHEN (NEW.is_user = 0) EXECUTE FUNCTION ox_acl_entries_leave_with_principal();
CREATE TRIGGER acl_entries_leave_with_principal BEFORE DELETE ON principals
    FOR EACH ROW EXECUTE FUNCTION ox_acl_entries_leave_with_principal();
CREATE FUNCTION ox_acl_entries_leave_with_group() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE acls SET revision = revision + 1 WHERE id IN (SELECT acl_ref FROM acl_entries WHERE group_ref = OLD.id);
    DELETE FROM acl_entries WHERE group_ref = OLD.id;
    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER acl_entries_leave_with_group AFTER UPDATE OF is_group ON groups
    FOR EACH ROW WHEN (NEW.is_group = 0) EXECUTE FUNCTION ox_acl_entries_leave_with_group();
CREATE TRIGGER acl_entries_leave_with_group_entry BEFORE DELETE ON groups
    FOR EACH ROW EXECUTE FUNCTION ox_acl_entries_leave_with_group();

CREATE FUNCTION ox_sso_credentials_leave() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM sso_credentials WHERE principal_ref = NEW.id;
    RETURN NULL;
END $$;
CREATE TRIGGER sso_credentials_leave_with_flag AFTER UPDATE OF flags ON principals
    FOR EACH ROW WHEN ((NEW.flags & 4) = 0) EXECUTE FUNCTION ox_sso_credentials_leave();
CREATE TRIGGER sso_credentials_leave_with_user AFTER UPDATE OF is_user ON principals
    FOR EACH ROW WHEN (NEW.is_user = 0) EXECUTE FUNCTION ox_sso_credentials_leave();

-- Once per statement that changed rows: the generation is one row every policy write locks, so
-- that a server that reads it sees the policy as of the last commit.
CREATE FUNCTION ox_policy_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE policy_generation SET value = value + 1;
    RETURN NULL;
END $$;
CREATE TRIGGER policy_generation_objects AFTER INSERT OR DELETE OR UPDATE OF name, parent_ref, acl_ref, pop_ref, rule_ref ON objects FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_acls AFTER INSERT OR DELETE OR UPDATE OF name ON acls FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_acl_entries AFTER INSERT OR DELETE OR UPDATE ON acl_entries FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_acl_grants AFTER INSERT OR DELETE ON acl_grants FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_action_groups AFTER INSERT OR DELETE OR UPDATE ON action_groups FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_actions AFTER INSERT OR DELETE OR UPDATE OF group_ref, letter ON actions FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_pops AFTER INSERT OR DELETE OR UPDATE ON pops FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_pop_networks AFTER INSERT OR DELETE OR UPDATE ON pop_networks FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_authz_rules AFTER INSERT OR DELETE OR UPDATE OF name, text, reason ON authz_rules FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_principals AFTER INSERT OR DELETE OR UPDATE OF login_id, is_user ON principals FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_groups AFTER INSERT OR DELETE OR UPDATE OF group_id, is_group ON groups FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();
CREATE TRIGGER policy_generation_memberships AFTER INSERT OR DELETE OR UPDATE ON memberships FOR EACH ROW EXECUTE FUNCTION ox_policy_changed();

INSERT INTO policy_generation (id, value) VALUES (1, 1);
INSERT INTO action_groups (id, name) VALUES (1, 'primary');
SELECT setval(pg_get_serial_sequence('action_groups', 'id'), 1);
INSERT INTO actions (group_ref, letter, description, type) VALUES
    (1, 'T', 'Traverse', 'base'),
    (1, 'c', 'Control', 'base'),
    (1, 'g', 'Delegation', 'base'),
    (1, 'b', 'Browse', 'base'),
    (1, 'a', 'Attach', 'base'),
    (1, 'B', 'Bypass time-of-day', 'base'),
    (1, 'R', 'Bypass rule', 'base'),
    (1, 't', 'Trace', 'base'),
    (1, 'm', 'Modify', 'generic'),
    (1, 'd', 'Delete', 'generic'),
    (1, 's', 'Server administration', 'generic'),
    (1, 'v', 'View', 'generic'),
    (1, 'N', 'Create', 'generic'),
    (1, 'W', 'Password', 'generic'),
    (1, 'A', 'Add', 'generic'),
    (1, 'r', 'Read', 'application'),
    (1, 'x', 'Execute', 'application'),
    (1, 'l', 'List directory', 'application');
INSERT INTO objects (name, parent_ref, is_space, type, description, policy_attachable)
    VALUES ('/', NULL, 0, 0, 'the root of the protected object tree', 1);
)sql";

// One version of the store's schema.
struct SchemaVersion {
    int version;              // 1, 2, 3, ... without gaps
    const char* description;  // recorded beside the version
    const char* sqlite;       // the change from the version before, on each backend
    const char* postgresql;
};

// Made by PostgreSQL's first migration (kPostgresqlStart), as every version up to it.
constexpr const char* kInPostgresqlStart = nullptr;

constexpr SchemaVersion kHistory[] = {
    {1, "directory: principals, groups, memberships, settings", kDirectorySchema, kInPostgresqlStart},
    {2, "policy: registry entries, login state, per-user policy", kPolicySchema, kInPostgresqlStart},
    {3, "authorization: ACLs, actions, protected object policies, rules, objects", kAuthorizationSchema,
     kInPostgresqlStart},
    {4, "objects: the root, extended attributes, policy generation", kObjectSchema, kInPostgresqlStart},
    {5, "single sign-on resources, groups, credentials; registered servers", kSsoServerSchema, kInPostgresqlStart},
    {6, "secure domains", kDomainSchema, kInPostgresqlStart},
    {7, "audit trail", kAuditSchema, kInPostgresqlStart},
    {8, "configured servers in the policy generation", kServerGenerationSchema, kServerGenerationSchemaPg},
};

// Where a backend's migrations begin: a first migration that makes the whole store of a version
// at once, recorded as the backend's version 1; each later version is then recorded as its
// number less (version - 1). None: the backend records every version from 1 under its number.
struct SchemaStart {
    int version;
    const char* description;
    const char* sql;
};

constexpr SchemaStart kSqliteStart{0, nullptr, nullptr};
constexpr SchemaStart kPostgresqlStart{
    7, "the store: directory, policy, authorization, single sign-on, servers, domains, audit trail",
    kPostgresqlStore};

constexpr std::size_t migrationCount(const SchemaStart& start) {
    std::size_t n = start.sql ? 1 : 0;
    for (const SchemaVersion& v : kHistory) n += v.version > start.version ? 1 : 0;
    return n;
}

template <std::size_t N>
constexpr std::array<Migration, N> spelled(const char* SchemaVersion::*text, const SchemaStart& start) {
    std::array<Migration, N> out{};
    std::size_t n = 0;
    if (start.sql) out[n++] = {1, start.description, start.sql};
    const int offset = start.sql ? start.version - 1 : 0;
    for (const SchemaVersion& v : kHistory)
        if (v.version > start.version) out[n++] = {v.version - offset, v.description, v.*text};
    return out;
}

// Versions without gaps; a backend's text for every version after its start and none up to it.
constexpr bool consistent(const char* SchemaVersion::*text, const SchemaStart& start) {
    int expected = 1;
    for (const SchemaVersion& v : kHistory) {
        if (v.version != expected++) return false;
        if ((v.*text != nullptr) != (v.version > start.version)) return false;
    }
    return start.version < expected;
}

static_assert(consistent(&SchemaVersion::sqlite, kSqliteStart), "every version needs its SQLite text");
static_assert(consistent(&SchemaVersion::postgresql, kPostgresqlStart),
              "every version after PostgreSQL's start needs its PostgreSQL text");

constexpr auto kSqliteMigrations = spelled<migrationCount(kSqliteStart)>(&SchemaVersion::sqlite, kSqliteStart);
constexpr auto kPostgresqlMigrations =
    spelled<migrationCount(kPostgresqlStart)>(&SchemaVersion::postgresql, kPostgresqlStart);

}  // namespace

std::span<const Migration> schemaMigrations(SchemaDialect dialect) {
    if (dialect == SchemaDialect::Sqlite) return kSqliteMigrations;
    return kPostgresqlMigrations;
}

}  // namespace oxmgrd

#include "oxmgrd/schema.h"

#include "oxmgrd/status.h"

#include <ctime>
#include <string>

namespace oxmgrd {

namespace {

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

constexpr Migration kMigrations[] = {
    {1, "directory: principals, groups, memberships, settings", kDirectorySchema},
    {2, "policy: registry entries, login state, per-user policy", kPolicySchema},
};

void ensureLedger(Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version INTEGER PRIMARY KEY, description TEXT NOT NULL, applied_at INTEGER NOT NULL)");
}

}  // namespace

std::span<const Migration> storeMigrations() { return kMigrations; }

int schemaVersion(Database& db) {
    Statement exists = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
    if (!exists.step()) return 0;
    Statement q = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    q.step();
    return static_cast<int>(q.integer(0));
}

int migrate(Database& db, std::span<const Migration> migrations) {
    const int latest = migrations.empty() ? 0 : migrations.back().version;
    // Checked without a write lock: a store that is up to date (the usual case) takes none.
    {
        Transaction read(db, false);
        int current = schemaVersion(db);
        if (current > latest)
            throw StoreError(kStoreTooNew, "the store has schema version " + std::to_string(current) +
                                               ", this server knows up to " + std::to_string(latest));
        if (current == latest) return current;
    }
    // Under the write lock: another process may have migrated in the meantime.
    Transaction tx(db, true);
    ensureLedger(db);
    int current = schemaVersion(db);
    if (current > latest)
        throw StoreError(kStoreTooNew, "the store has schema version " + std::to_string(current));
    for (const Migration& m : migrations) {
        if (m.version <= current) continue;
        if (m.version != current + 1)
            throw StoreError(kStoreFailure, "schema migration " + std::to_string(m.version) + " is out of order");
        db.exec(m.sql);
        db.prepare("INSERT INTO schema_migrations (version, description, applied_at) VALUES (?1, ?2, ?3)")
            .bind(1, static_cast<std::int64_t>(m.version))
            .bind(2, m.description)
            .bind(3, static_cast<std::int64_t>(std::time(nullptr)))
            .run();
        current = m.version;
    }
    tx.commit();
    return current;
}

}  // namespace oxmgrd

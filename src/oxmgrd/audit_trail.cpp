#include "oxmgrd/audit_trail.h"

#include "adminapi/commands/catalog.h"
#include "oxmgrd/command_request.h"
#include "oxmgrd/domain_stores.h"
#include "oxmgrd/group_commit.h"
#include "oxmgrd/status.h"
#include "oxmgrd/store.h"
#include "runtime/names/secrets.h"
#include "runtime/svc/trace.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace oxmgrd {

namespace {

// Expired records removed with each new one: more than one, so that the table shrinks back to its
// retention after the setting is lowered, and few, so that no command pays for many.
constexpr std::size_t kPruneBatch = 100;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::size_t kMostRecords = 1000;
// A refused bind's user id is whatever the client sent: kept to the length of a long name.
constexpr std::size_t kMostNameBytes = 256;

// Request attributes that carry a value rather than the name of what the command acts on: a
// policy set's value comes before the optional user it is for.
bool namesNothing(const char* attribute) { return std::strcmp(attribute, oxattr::kValue) == 0; }

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

void trace(const char* what, const StoreError& e) {
    RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "audit record of %s not written: %s", what, e.what());
}

}  // namespace

std::int64_t auditCutoff(std::int64_t at, std::uint32_t retentionDays) {
    return retentionDays == 0 ? 0 : at - static_cast<std::int64_t>(retentionDays) * kSecondsPerDay;
}

void insertAuditRecord(Store& store, const AuditRecord& r, std::uint32_t retentionDays) {
    store.db()
        .prepare(
            "INSERT INTO audit_records (at, user, address, command, object, ok, status, detail)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, r.at)
        .bind(2, r.user)
        .bind(3, r.address)
        .bind(4, r.command)
        .bind(5, r.object)
        .bind(6, static_cast<std::int64_t>(r.ok ? 1 : 0))
        .bind(7, static_cast<std::int64_t>(r.status))
        .bind(8, r.detail)
        .run();
    if (retentionDays) pruneAuditRecords(store, auditCutoff(r.at, retentionDays), kPruneBatch);
}

std::size_t pruneAuditRecords(Store& store, std::int64_t before, std::size_t limit) {
    // The oldest first, through the index on at: when nothing has expired this is one index probe.
    Statement del = store.db().prepare(
        "DELETE FROM audit_records WHERE id IN"
        " (SELECT id FROM audit_records WHERE at < ?1 ORDER BY at LIMIT ?2)");
    del.bind(1, before).bind(2, limit ? static_cast<std::int64_t>(limit) : std::int64_t{-1}).run();
    return static_cast<std::size_t>(sqlite3_changes(store.db().handle()));
}

std::vector<AuditRecord> queryAuditRecords(Store& store, const AuditFilter& f) {
    // The statement's text is chosen among fixed fragments by which filters are given, so that
    // SQLite can use the index the filter needs; every value is a bound parameter.
    std::string sql = "SELECT id, at, user, address, command, object, ok, status, detail FROM audit_records WHERE 1";
    if (f.user) sql += " AND user = ?1";
    if (f.object) sql += " AND object = ?2";
    if (f.since) sql += " AND at >= ?3";
    if (f.until) sql += " AND at <= ?4";
    if (f.ok) sql += " AND ok = ?5";
    sql += " ORDER BY at DESC, id DESC LIMIT ?6";
    Statement q = store.db().prepare(sql.c_str());
    if (f.user) q.bind(1, *f.user);
    if (f.object) q.bind(2, *f.object);
    if (f.since) q.bind(3, *f.since);
    if (f.until) q.bind(4, *f.until);
    if (f.ok) q.bind(5, static_cast<std::int64_t>(*f.ok ? 1 : 0));
    q.bind(6, static_cast<std::int64_t>(std::min(f.count, kMostRecords)));
    std::vector<AuditRecord> out;
    while (q.step()) {
        AuditRecord r;
        r.id = q.integer(0);
        r.at = q.integer(1);
        r.user = q.text(2);
        r.address = q.text(3);
        r.command = q.text(4);
        r.object = q.text(5);
        r.ok = q.integer(6) != 0;
        r.status = static_cast<std::uint32_t>(q.integer(7));
        r.detail = q.text(8);
        out.push_back(std::move(r));
    }
    return out;
}

std::size_t pruneAuditTrails(DomainRegistry& domains, std::uint32_t retentionDays) {
    if (retentionDays == 0) return 0;
    const std::int64_t before = auditCutoff(now(), retentionDays);
    auto prune = [before](Store& store) {
        Transaction tx(store.db(), true);
        const std::size_t removed = pruneAuditRecords(store, before);
        tx.commit();
        return removed;
    };
    DomainStore management = Domain::open(domains.resolve(""));
    if (!management) return 0;
    std::vector<std::string> names;
    {
        Transaction tx(management->db(), false);
        names = management->listDomains();
    }
    std::size_t removed = prune(*management);
    for (const std::string& name : names)
        if (std::shared_ptr<Domain> domain = domains.resolve(name))
            if (DomainStore store = Domain::open(domain)) removed += prune(*store);
    return removed;
}

std::string auditObject(std::uint32_t code, const RVObject& request) {
    const oxcat::Command* command = oxcat::find(code);
    if (!command) return "";
    for (const oxcat::Attribute& a : command->request) {
        if (a.kind != oxcat::Kind::String || namesNothing(a.name)) continue;
        // A secret is no name: its value is never looked at.
        if (isSecretAttribute(a.name)) continue;
        // The first naming attribute is the object, even when the request leaves it out (a policy
        // set without a user is the domain's global policy).
        return textOf(request, a.name);
    }
    return "";
}

namespace {

// A record in a write transaction of its own: the store's shared one when it has one, so that the
// record waits its turn among the other writes instead of contending for the lock (a refused
// writer that slept on the lock would lose every race with the writer that refused it).
void insertAlone(Store& store, const ServerIdentity& server, const AuditRecord& r, const char* what) {
    if (server.commits) {
        auto write = [&](Store& on) {
            insertAuditRecord(on, r, server.auditRetentionDays);
            return true;
        };
        std::string error;
        if (server.commits->run(store, write, error) == GroupCommit::Outcome::Failed)
            RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "audit record of %s not written: %s", what, error.c_str());
        return;
    }
    try {
        Transaction tx(store.db(), true);
        insertAuditRecord(store, r, server.auditRetentionDays);
        tx.commit();
    } catch (const StoreError& e) {
        trace(what, e);
    }
}

}  // namespace

namespace {

AuditRecord commandRecord(const CommandSpec& spec, const Principal& principal, const Caller& caller,
                          const RVObject& request, std::uint32_t status) {
    AuditRecord r;
    r.at = now();
    r.user = principal.loginId;
    r.address = caller.address;
    r.command = spec.name;
    r.object = auditObject(spec.code, request);
    r.ok = status == 0;
    r.status = status;
    return r;
}

}  // namespace

void auditCommand(Store& store, const CommandSpec& spec, const Principal& principal, const ServerIdentity& server,
                  const Caller& caller, const RVObject& request, std::uint32_t status) {
    insertAuditRecord(store, commandRecord(spec, principal, caller, request, status), server.auditRetentionDays);
}

void auditRefusedCommand(Store& store, const CommandSpec& spec, const Principal& principal,
                         const ServerIdentity& server, const Caller& caller, const RVObject& request,
                         std::uint32_t status) {
    insertAlone(store, server, commandRecord(spec, principal, caller, request, status), spec.name);
}

void auditRefusedLogin(Store& store, const ServerIdentity& server, const std::string& userid,
                       const std::string& address, std::uint32_t status, const char* reason) {
    AuditRecord r;
    r.at = now();
    r.user = userid.substr(0, kMostNameBytes);
    r.address = address;
    r.command = "bind";
    r.object = r.user;
    r.status = status;
    r.detail = reason ? reason : "";
    insertAlone(store, server, r, "a bind");
}

}  // namespace oxmgrd

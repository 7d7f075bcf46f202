#include "oxmgrd/commands/audit_trail.h"

#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/domain/trace.h"
#include "oxmgrd/store/group_commit.h"
#include "oxmgrd/store/store.h"
#include "runtime/names/secrets.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "wire/catalog.h"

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
    store.addAuditRecord(r);
    if (retentionDays) store.pruneAuditRecords(auditCutoff(r.at, retentionDays), kPruneBatch);
}

std::size_t pruneAuditRecords(Store& store, std::int64_t before, std::size_t limit) {
    return store.pruneAuditRecords(before, limit);
}

std::vector<AuditRecord> queryAuditRecords(Store& store, const AuditFilter& f) {
    AuditFilter bounded = f;
    bounded.count = std::min(f.count, kMostRecords);
    return store.auditRecords(bounded);
}

std::size_t pruneAuditTrails(DomainRegistry& domains, std::uint32_t retentionDays) {
    if (retentionDays == 0) return 0;
    const std::int64_t before = auditCutoff(now(), retentionDays);
    auto prune = [before](Store& store) {
        Transaction tx(store, true);
        const std::size_t removed = pruneAuditRecords(store, before);
        tx.commit();
        return removed;
    };
    DomainStore management = Domain::borrow(domains.resolve(""));
    if (!management) return 0;
    std::vector<std::string> names;
    {
        Transaction tx(*management, false);
        names = management->listDomains();
    }
    std::size_t removed = prune(*management);
    for (const std::string& name : names)
        if (std::shared_ptr<Domain> domain = domains.resolve(name))
            if (DomainStore store = Domain::borrow(domain)) removed += prune(*store);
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
        Transaction tx(store, true);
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

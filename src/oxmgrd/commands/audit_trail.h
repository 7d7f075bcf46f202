// The audit trail: every command that may change the store, and every refused login, leaves one
// record in the store's audit_records table: when, who (user and client address), which command,
// which object, the outcome and its status. Values are names and fixed texts only: a password or
// other secret never reaches a record. Records older than the retention are pruned a few at a time
// as new ones are written, and all at once when the server starts. docs/oxmgrd.md, "Audit trail".
#pragma once

#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/store/records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd {

class Store;
class DomainRegistry;

// Writes record within the caller's write transaction (it opens none of its own). When
// retentionDays is not 0, also removes up to a small batch of records older than that, so the
// table stays within its retention at a cost bounded per record.
void insertAuditRecord(Store& store, const AuditRecord& record, std::uint32_t retentionDays);

// The newest records that match filter, newest first. Within a transaction of the caller's.
std::vector<AuditRecord> queryAuditRecords(Store& store, const AuditFilter& filter);

// Removes up to limit records (0: all of them) older than before; the number removed. Within a
// write transaction of the caller's.
std::size_t pruneAuditRecords(Store& store, std::int64_t before, std::size_t limit = 0);

// The start of the retention of retentionDays at now; 0 when retentionDays is 0 (kept for ever).
std::int64_t auditCutoff(std::int64_t now, std::uint32_t retentionDays);

// Removes the expired records of the management domain's store and of every secure domain's;
// the number removed (0 when retentionDays is 0). Throws StoreError.
std::size_t pruneAuditTrails(DomainRegistry& domains, std::uint32_t retentionDays);

// The record of one run of a command that may write: spec's name, the name the request's first
// naming attribute holds (never a secret's value), and status (0 when ok). Written in the
// command's own transaction, which must still be open: so that a change and its record commit
// together, and the record of a refused change (rolled back before) costs no transaction of its
// own. Throws StoreError.
void auditCommand(Store& store, const CommandSpec& spec, const Principal& principal, const ServerIdentity& server,
                  const Caller& caller, const RVObject& request, std::uint32_t status);

// The same for a command refused before it ran (by its access rule, or a store failure), in a
// write transaction of its own (the store's shared one when server has one). A failure is traced,
// never thrown.
void auditRefusedCommand(Store& store, const CommandSpec& spec, const Principal& principal,
                         const ServerIdentity& server, const Caller& caller, const RVObject& request,
                         std::uint32_t status);

// The record of a refused bind of userid from address, in a write transaction of its own (the
// store's shared one when server has one); reason is the fixed text the log gives. A failure is
// traced, never thrown.
void auditRefusedLogin(Store& store, const ServerIdentity& server, const std::string& userid,
                       const std::string& address, std::uint32_t status, const char* reason);

// The name a request of the command code acts on: the value of the first attribute of the
// catalogue's request that names something; empty when there is none.
std::string auditObject(std::uint32_t code, const RVObject& request);

}  // namespace oxmgrd

// The access check (objectAccess, one code for one and for many objects): one decision per
// request record, in request order, for the principal the command runs as, from the policy
// snapshot of the generation this transaction sees. docs/authorization.md, "Access decisions".
#include "oxmgrd/command_request.h"
#include "oxmgrd/decision_engine.h"
#include "oxmgrd/dispatcher.h"
#include "oxmgrd/server_log.h"
#include "oxmgrd/status.h"
#include "oxmgrd/store.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/rvobject_impl.h"

#include <ctime>

namespace oxmgrd {

namespace {

// More than any application asks in one go; the message size limit allows a few times this.
constexpr std::size_t kMaxAccessRequests = 100000;

// POP audit levels (docs/authorization.md): which decisions go to the server log.
constexpr std::uint32_t kAuditPermitted = 1, kAuditDenied = 2, kAuditErrors = 4;

using Attr = RVObject::Impl::Attr;

// Requests and results are read and built in place: a batch holds tens of thousands of records,
// and copying each one out through the by-name accessors would cost more than deciding it.
const Attr* attribute(const RVObject& record, const char* name, RVObject::Kind kind) {
    const Attr* a = record.impl().main.find(name);
    return a && a->kind == kind && a->count() > 0 ? a : nullptr;
}

std::string_view firstText(const RVObject& record, const char* name) {
    const Attr* a = attribute(record, name, RVObject::Kind::String);
    return a ? std::string_view(a->strings().front()) : std::string_view();
}

void audit(const CommandContext& ctx, const DecisionEngine& engine, const Decision& d, std::string_view object,
           std::string_view permission) {
    if (!ctx.server.log || d.pop < 0) return;
    const std::uint32_t level = engine.snapshot().pop(d.pop).auditLevel;
    const bool wanted = d.warning || (d.status ? level & kAuditErrors
                                               : d.permitted ? level & kAuditPermitted : level & kAuditDenied);
    if (!wanted) return;
    ctx.server.log->write("access principal=%s peer=%s object=%s permission=%s outcome=%s%s%s status=0x%08X",
                          printable(ctx.principal.loginId).c_str(), ctx.caller.address.c_str(),
                          printable(object).c_str(), printable(permission).c_str(),
                          d.warning ? "warning" : d.permitted ? "permitted" : "denied",
                          d.deniedBy == DeniedBy::Nothing ? "" : " denied-by=", deniedByName(d.deniedBy), d.status);
}

void access(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const Attr* requests = attribute(request, oxattr::kAccessObject, RVObject::Kind::Object);
    if (!requests) return reply.addMsg(kInvalidArgument);
    if (requests->count() > kMaxAccessRequests) return reply.addMsg(kAccessBatchTooLarge);

    std::shared_ptr<const PolicySnapshot> snapshot =
        ctx.server.policy ? ctx.server.policy->current(ctx.store)
                          : std::make_shared<const PolicySnapshot>(ctx.store.loadPolicy());
    DecisionEngine engine(*snapshot, Subject{ctx.principal.id, ctx.caller.authLevel, ctx.caller.address},
                          std::time(nullptr));

    Attr results(oxattr::kAccessObject, RVObject::Kind::Object);
    std::vector<RVObject>& out = results.objects();
    out.reserve(requests->count());
    for (const RVObject& r : requests->objects()) {
        const std::string_view object = firstText(r, oxattr::kObjResource);
        const std::string_view permission = firstText(r, oxattr::kObjAccessPerm);
        const Attr* context = attribute(r, oxattr::kObjAppContext, RVObject::Kind::AttrList);
        const Decision d = engine.decide(object, permission, context ? &context->lists().front() : nullptr);
        audit(ctx, engine, d, object, permission);

        RVObject& result = out.emplace_back();
        RVObject::Impl::Record& record = result.impl().main;
        record.reserve(3);
        Attr status(oxattr::kObjStatus, RVObject::Kind::Integer);
        status.numbers().push_back(d.status);
        record.append(std::move(status));
        Attr outcome(oxattr::kObjAuthzOutcome, RVObject::Kind::Integer);
        outcome.numbers().push_back(d.permitted ? 1u : 0u);
        record.append(std::move(outcome));
        Attr info(oxattr::kObjPermInfo, RVObject::Kind::AttrList);
        explainDecision(engine, d, info.lists().emplace_back());
        record.append(std::move(info));
    }
    reply.payload().impl().main.append(std::move(results));
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kObjectAccess, access),
};

}  // namespace

std::span<const CommandSpec> accessCommands() { return kCommands; }

}  // namespace oxmgrd

// The access check (objectAccess, one code for one and for many objects): one decision per
// request record, in request order, for the principal the command runs as, from the policy
// snapshot of the generation this transaction sees; objectAccessAs decides the same for a user
// an administrator names. docs/authorization.md, "Access decisions".
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/store/store.h"
#include "policy/decision_engine.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/rvobject_impl.h"
#include "runtime/svc/statuses.h"
#include "wire/access_batch.h"

#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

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

// Whom a command's decisions are for: the principal the command runs as, as its session
// stands; or, for objectAccessAs, the user an administrator names, as a password login of that
// user from no known address would stand (a POP's network levels give the any-other level).
struct DecidedFor {
    Subject subject;
    std::string user;  // objectAccessAs: the user's id, for the audit lines; empty otherwise

    static DecidedFor principal(const CommandContext& ctx) {
        return {{ctx.principal.id, ctx.caller.authLevel, ctx.caller.address}, {}};
    }
    static DecidedFor named(const Principal& user) { return {{user.id, kPasswordAuthLevel, {}}, user.loginId}; }
};

void audit(const CommandContext& ctx, const DecidedFor& who, const DecisionEngine& engine, const Decision& d,
           std::string_view object, std::string_view permission) {
    if (!ctx.server.log || d.pop < 0) return;
    const std::uint32_t level = engine.snapshot().pop(d.pop).auditLevel;
    const bool wanted = d.warning || (d.status ? level & kAuditErrors
                                               : d.permitted ? level & kAuditPermitted : level & kAuditDenied);
    if (!wanted) return;
    // A decision for a named user names that user as its principal and the administrator who asked.
    const bool named = !who.user.empty();
    ctx.server.log->write("access principal=%s%s%s peer=%s object=%s permission=%s outcome=%s%s%s status=0x%08X",
                          printable(named ? who.user : ctx.principal.loginId).c_str(), named ? " asked-by=" : "",
                          named ? printable(ctx.principal.loginId).c_str() : "", ctx.caller.address.c_str(),
                          printable(object).c_str(), printable(permission).c_str(),
                          d.warning ? "warning" : d.permitted ? "permitted" : "denied",
                          d.deniedBy == DeniedBy::Nothing ? "" : " denied-by=", deniedByName(d.deniedBy), d.status);
}

// The engine for whom the command decides, on the policy generation this transaction sees.
struct Decider {
    const CommandContext& ctx;
    DecidedFor who;
    std::shared_ptr<const PolicySnapshot> snapshot;
    DecisionEngine engine;

    Decider(const CommandContext& context, DecidedFor decidedFor)
        : ctx(context),
          who(std::move(decidedFor)),
          snapshot(ctx.server.policy ? ctx.server.policy->current(ctx.store)
                                     : std::make_shared<const PolicySnapshot>(ctx.store.loadPolicy())),
          engine(*snapshot, who.subject, std::time(nullptr)) {}

    Decision decide(std::string_view object, std::string_view permission, const AznAttrList* context) {
        Decision d = engine.decide(object, permission, context);
        audit(ctx, who, engine, d, object, permission);
        return d;
    }
};

// Every request of the command decided for who.
void decideAll(CommandContext& ctx, DecidedFor who, const RVObject& request, NamesResponse& reply) {
    const Attr* requests = attribute(request, oxattr::kAccessObject, RVObject::Kind::Object);
    if (!requests) return reply.addMsg(oxstatus::kInvalidArgument);
    if (requests->count() > kMaxAccessRequests) return reply.addMsg(oxstatus::kAccessBatchTooLarge);

    Decider decider(ctx, std::move(who));
    Attr results(oxattr::kAccessObject, RVObject::Kind::Object);
    std::vector<RVObject>& out = results.objects();
    out.reserve(requests->count());
    for (const RVObject& r : requests->objects()) {
        const Attr* context = attribute(r, oxattr::kObjAppContext, RVObject::Kind::AttrList);
        const Decision d = decider.decide(firstText(r, oxattr::kObjResource), firstText(r, oxattr::kObjAccessPerm),
                                          context ? &context->lists().front() : nullptr);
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
        explainDecision(decider.engine, d, info.lists().emplace_back());
        record.append(std::move(info));
    }
    reply.payload().impl().main.append(std::move(results));
}

void access(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    decideAll(ctx, DecidedFor::principal(ctx), request, reply);
}

void accessAs(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string id = textOf(request, oxattr::kUserId);
    const std::optional<Principal> user = ctx.store.findPrincipal(id);
    if (!user) return refuse(reply, oxstatus::kUserUnknown, printable(id));
    decideAll(ctx, DecidedFor::named(*user), request, reply);
}

// Both commands on their encoded bytes: the requests are read in place and the results written
// straight into the reply. Anything but the plain batch shape, and every refusal (an unknown
// user's too), is left to the record form above.
bool accessEncoded(CommandContext& ctx, const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply,
                   std::uint32_t& status) {
    oxaccess::ForUser userId;
    std::vector<oxaccess::Request> requests;
    std::deque<AznAttrList> contexts;
    if (!oxaccess::decodeRequest(request.data(), request.size(), userId, requests, contexts)) return false;
    // The bytes must be of the command whose access rule admitted the principal.
    if (ctx.code != (userId ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess)) return false;
    if (requests.empty() || requests.size() > kMaxAccessRequests) return false;
    std::optional<Principal> user;
    if (userId && !(user = ctx.store.findPrincipal(std::string(*userId)))) return false;

    Decider decider(ctx, user ? DecidedFor::named(*user) : DecidedFor::principal(ctx));
    std::unordered_map<ExplanationKey, std::string, ExplanationKeyHash> explained;
    oxaccess::ReplyWriter out(reply, requests.size());
    for (const oxaccess::Request& q : requests) {
        const Decision d = decider.decide(q.object, q.permission, q.context);
        auto explanation = [&] {
            AznAttrList info;
            explainDecision(decider.engine, d, info);
            return oxaccess::ReplyWriter::encodeInfo(info);
        };
        if (d.status != 0) {  // an error explains itself in its own words
            out.add(d.status, d.permitted ? 1u : 0u, explanation());
            continue;
        }
        auto [it, added] = explained.try_emplace(ExplanationKey(d));
        if (added) it->second = explanation();
        out.add(0, d.permitted ? 1u : 0u, it->second);
    }
    status = out.finish();
    if (status != 0) {
        // Too large to send: the reply says so, as the record form would.
        NamesResponse refusal;
        refusal.addMsg(status);
        std::uint32_t encodeStatus = 0;
        refusal.encode(reply, encodeStatus);
    }
    return true;
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kObjectAccess, access, accessEncoded),
    catalogued(oxcmd::kObjectAccessAs, accessAs, accessEncoded),
};

}  // namespace

std::span<const CommandSpec> accessCommands() { return kCommands; }

}  // namespace oxmgrd

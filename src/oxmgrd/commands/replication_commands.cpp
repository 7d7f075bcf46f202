// The replicas' commands (docs/replication.md): a whole policy generation, and the changes since
// the generation a replica holds. A replica that is current waits here, in the command's prepare
// step and outside any transaction, until the generation moves or its wait runs out; so a change
// reaches every replica within a poll interval, and an idle replica costs one request per wait.
// The rows sent are only what decisions read: no password hash, no single sign-on secret.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/store/store.h"
#include "policy/policy_rows_codec.h"
#include "runtime/names/rvobject_impl.h"
#include "runtime/svc/statuses.h"

#include <charconv>
#include <chrono>

namespace oxmgrd {

namespace {

// A replica asks again after this at the latest, so a lost connection is noticed.
constexpr std::uint32_t kMaxWaitSeconds = 60;

// The request's generation; -1 when it is not a decimal number above 0.
std::int64_t generationOf(const RVObject& request) {
    const std::string text = textOf(request, oxattr::kGeneration);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0 ? value : -1;
}

void waitForChanges(Store& store, const RVObject& request, const ServerIdentity& server, Prepared&) {
    const std::int64_t since = generationOf(request);
    const std::uint32_t wait = std::min(request.integerValue(oxattr::kWait), kMaxWaitSeconds);
    if (!server.policy || since < 0 || wait == 0) return;
    server.policy->waitPast(store, since, std::chrono::steady_clock::now() + std::chrono::seconds(wait));
}

std::shared_ptr<const PolicyRows> currentRows(CommandContext& ctx) {
    if (ctx.server.policy) return ctx.server.policy->rowsForReplicas(ctx.store, ctx.server.domain);
    PolicyRows rows = ctx.store.loadPolicy();
    rows.domain = ctx.server.domain;
    return std::make_shared<const PolicyRows>(std::move(rows));
}

// The reply: what it holds, and its bytes as one string value (the record codec carries any
// bytes in a string; these are the rows' own versioned encoding).
void answer(NamesResponse& reply, const char* format, const std::vector<std::uint8_t>& data) {
    RVObject& out = reply.payload();
    out.addStringValue(oxattr::kPolicyFormat, format);
    RVObject::Impl::Attr bytes(oxattr::kPolicyData, RVObject::Kind::String);
    bytes.strings().emplace_back(data.begin(), data.end());
    out.impl().main.append(std::move(bytes));
}

void snapshot(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    answer(reply, "snapshot", oxpolicy::encodeRows(*currentRows(ctx)));
}

// The changes since the request's generation when this server still holds the rows it sent at
// that generation; a whole snapshot otherwise (a replica new to this server, or one that fell
// behind); "current" with no data when nothing changed.
void changes(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::int64_t since = generationOf(request);
    if (since < 0) return reply.addMsg(oxstatus::kInvalidArgument);
    if (ctx.store.policyGeneration() == since) return answer(reply, "current", {});
    std::shared_ptr<const PolicyRows> older = ctx.server.policy ? ctx.server.policy->sentRows(ctx.store, since) : nullptr;
    std::shared_ptr<const PolicyRows> newer = currentRows(ctx);
    if (!older || older->generation >= newer->generation) return answer(reply, "snapshot", oxpolicy::encodeRows(*newer));
    answer(reply, "changes", oxpolicy::encodeChanges(oxpolicy::diffRows(*older, *newer)));
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kPolicySnapshot, snapshot),
    withPrepare(catalogued(oxcmd::kPolicyChanges, changes), waitForChanges),
};

}  // namespace

std::span<const CommandSpec> replicationCommands() { return kCommands; }

}  // namespace oxmgrd

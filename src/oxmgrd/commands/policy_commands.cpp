// The account and password policy family: a set and a get command per policy kind, globally
// (no userid) or for one user. Values are stored as their texts; "unset" removes the value at
// that level. A get reports the value stored at that level, not the one in force.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

#include <array>
#include <iterator>

namespace oxmgrd {

namespace {

const oxpol::KindInfo* kindOf(std::uint32_t code) {
    for (const oxpol::KindInfo& k : oxpol::kKinds)
        if (k.setCode == code || k.getCode == code) return &k;
    return nullptr;
}

// The user the request names (0 for the global level), or nullopt with the failure in the reply.
std::optional<std::int64_t> level(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string userId = textOf(request, oxattr::kUserId);
    if (userId.empty()) return 0;
    std::optional<Principal> p = oxwire::isValidDirectoryName(userId) ? ctx.store.findPrincipal(userId) : std::nullopt;
    if (!p) {
        reply.addMsg(oxstatus::kUserUnknown);
        return std::nullopt;
    }
    return p->id;
}

void set(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const oxpol::KindInfo* kind = kindOf(ctx.code);
    std::optional<std::int64_t> user = kind ? level(ctx, request, reply) : std::nullopt;
    if (!user) return;
    const std::string value = textOf(request, oxattr::kValue);
    const std::string name = policyName(kind->kind);
    if (value == oxpol::kUnset) {
        if (*user) ctx.store.removeUserPolicy(*user, name);
        else ctx.store.removeSetting(globalPolicyKey(kind->kind));
        return;
    }
    if (!isValidPolicyValue(kind->form, value)) return reply.addMsg(oxstatus::kPolicyValueInvalid);
    if (*user) ctx.store.setUserPolicy(*user, name, value);
    else ctx.store.setSetting(globalPolicyKey(kind->kind), value);
}

void get(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const oxpol::KindInfo* kind = kindOf(ctx.code);
    std::optional<std::int64_t> user = kind ? level(ctx, request, reply) : std::nullopt;
    if (!user) return;
    std::optional<std::string> value = *user ? ctx.store.userPolicy(*user, policyName(kind->kind))
                                             : ctx.store.setting(globalPolicyKey(kind->kind));
    reply.payload().addStringValue(oxattr::kValue, value ? value->c_str() : oxpol::kUnset);
}

// Two rows per policy kind, both from the kinds' table.
constexpr auto makeCommands() {
    std::array<CommandSpec, 2 * std::size(oxpol::kKinds)> rows{};
    std::size_t i = 0;
    for (const oxpol::KindInfo& k : oxpol::kKinds) {
        rows[i++] = catalogued(k.setCode, set);
        rows[i++] = catalogued(k.getCode, get);
    }
    return rows;
}

constexpr auto kCommands = makeCommands();

}  // namespace

std::span<const CommandSpec> policyCommands() { return kCommands; }

}  // namespace oxmgrd

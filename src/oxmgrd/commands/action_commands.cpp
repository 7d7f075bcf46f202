// The action family: action groups ("primary" always exists) and their one-letter actions, which
// permission strings name. An action that a stored ACL entry grants cannot be deleted, nor can
// the group that holds it.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/store/store.h"
#include "policy/permission_string.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

namespace {

// Longest action type (bytes); a type is a short category ("base", "application").
constexpr std::size_t kMaxTypeBytes = 64;

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// The group the request names; "primary" when it names none (actionCreate, actionDelete and
// actionListGroup without a name). nullopt with the refusal in the reply.
std::optional<std::int64_t> targetGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::string name = textOf(request, oxattr::kGroupName);
    if (name.empty()) name = kPrimaryActionGroup;
    if (!isValidActionGroupName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<std::int64_t> group = ctx.store.findActionGroup(name);
    if (!group) reply.addMsg(oxstatus::kObjectUnknown);
    return group;
}

void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> group = targetGroup(ctx, request, reply);
    if (!group) return;
    Action action;
    action.letter = textOf(request, oxattr::kActionId);
    action.description = textOf(request, oxattr::kDescription);
    action.type = textOf(request, oxattr::kActionType);
    if (!isActionLetter(action.letter)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!isValidOptionalText(action.description) || !isValidOptionalText(action.type) ||
        action.type.size() > kMaxTypeBytes)
        return reply.addMsg(oxstatus::kInvalidArgument);
    if (!ctx.store.addAction(*group, action)) reply.addMsg(oxstatus::kObjectExists);
}

void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> group = targetGroup(ctx, request, reply);
    if (!group) return;
    const std::string letter = textOf(request, oxattr::kActionId);
    if (!isActionLetter(letter)) return reply.addMsg(oxstatus::kNameInvalid);
    std::optional<std::int64_t> action = ctx.store.findAction(*group, letter);
    if (!action) return reply.addMsg(oxstatus::kObjectUnknown);
    if (ctx.store.isActionGranted(*action)) return reply.addMsg(oxstatus::kActionInUse);
    ctx.store.deleteAction(*action);
}

void createGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kGroupName);
    if (!isValidActionGroupName(name)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!ctx.store.addActionGroup(name)) reply.addMsg(oxstatus::kObjectExists);
}

void removeGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (textOf(request, oxattr::kGroupName).empty()) return reply.addMsg(oxstatus::kNameInvalid);
    std::optional<std::int64_t> group = targetGroup(ctx, request, reply);
    if (!group) return;
    if (group == ctx.store.findActionGroup(kPrimaryActionGroup)) return reply.addMsg(oxstatus::kPrimaryGroupFixed);
    if (ctx.store.isActionGroupGranted(*group)) return reply.addMsg(oxstatus::kActionInUse);
    ctx.store.deleteActionGroup(*group);
}

void listGroups(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kGroupName, ctx.store.listActionGroups());
}

// The group record: the action ids unscoped, each action's description and type under a scope
// named by its id.
void listGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> group = targetGroup(ctx, request, reply);
    if (!group) return;
    RVObject& out = reply.payload();
    for (const Action& a : ctx.store.actionsOf(*group)) {
        out.addStringValue(oxattr::kActionId, a.letter.c_str());
        out.addStringValue(oxattr::kDescription, a.description.c_str(), a.letter.c_str());
        out.addStringValue(oxattr::kActionType, a.type.c_str(), a.letter.c_str());
    }
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kActionCreate, create),
    catalogued(oxcmd::kActionDelete, remove),
    catalogued(oxcmd::kActionGroupList, listGroups),
    catalogued(oxcmd::kActionGroupCreate, createGroup),
    catalogued(oxcmd::kActionGroupDelete, removeGroup),
    catalogued(oxcmd::kActionListGroup, listGroup),
    catalogued(oxcmd::kActionCreateGroup, create),
    catalogued(oxcmd::kActionDeleteGroup, remove),
};

}  // namespace

std::span<const CommandSpec> actionCommands() { return kCommands; }

}  // namespace oxmgrd

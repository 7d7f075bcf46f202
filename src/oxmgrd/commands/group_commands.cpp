// The group family: create, import and delete groups, their description and members, read and
// list them. Names, access rules and write flags of the rows are the command catalogue's.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/commands/listing.h"
#include "oxmgrd/domain/admin_rails.h"
#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

#include <strings.h>

#include <ctime>

namespace oxmgrd {

namespace {

// Group ids compare without regard to ASCII case, as the store does.
bool isAdministratorsGroup(const Group& g) { return ::strcasecmp(g.groupId.c_str(), kAdministratorsGroup) == 0; }

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// The named group, or nullopt with kGroupUnknown (or kNameInvalid) in the reply.
std::optional<Group> targetGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string groupId = textOf(request, oxattr::kGroupId);
    if (!oxwire::isValidDirectoryName(groupId)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<Group> g = ctx.store.findGroupRecord(groupId);
    if (!g) reply.addMsg(oxstatus::kGroupUnknown);
    return g;
}

// A taken group id or DN (a group's or a registry entry's) gives kObjectExists: the catalogue has no
// code of its own for an existing group.
void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    NewGroup g;
    g.groupId = textOf(request, oxattr::kGroupId);
    g.dn = textOf(request, oxattr::kDn);
    g.cn = textOf(request, oxattr::kCn);
    g.container = textOf(request, oxattr::kGroupContainer);
    if (!oxwire::isValidDirectoryName(g.groupId) || !oxwire::isValidDirectoryName(g.dn) || !isValidOptionalText(g.cn) ||
        !isValidOptionalText(g.container))
        return reply.addMsg(oxstatus::kNameInvalid);
    if (ctx.store.findGroupRegistryEntry(g.dn) || !ctx.store.addGroup(g)) return reply.addMsg(oxstatus::kObjectExists);
}

void import(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string groupId = textOf(request, oxattr::kGroupId);
    const std::string dn = textOf(request, oxattr::kDn);
    const std::string container = textOf(request, oxattr::kGroupContainer);
    if (!oxwire::isValidDirectoryName(groupId) || !oxwire::isValidDirectoryName(dn) || !isValidOptionalText(container))
        return reply.addMsg(oxstatus::kNameInvalid);
    if (ctx.store.findGroup(groupId) || ctx.store.findGroupByDn(dn)) return reply.addMsg(oxstatus::kObjectExists);
    std::optional<std::int64_t> entry = ctx.store.findGroupRegistryEntry(dn);
    if (!entry) return reply.addMsg(oxstatus::kObjectUnknown);
    if (!ctx.store.importGroup(*entry, groupId, container)) reply.addMsg(oxstatus::kObjectExists);
}

// The administrators group decides who may administer the domain: without it nobody could.
void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Group> g = targetGroup(ctx, request, reply);
    if (!g) return;
    if (isAdministratorsGroup(*g))
        return reply.addMsg(oxstatus::kAdministratorsGroupFixed, 0,
                            ZUTF8String_6_0("it holds the domain's administrators; remove its members instead"));
    ctx.store.deleteGroup(g->id, request.booleanValue(oxattr::kRegistry));
}

void modifyDescription(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Group> g = targetGroup(ctx, request, reply);
    if (!g) return;
    const std::string description = textOf(request, oxattr::kDescription);
    if (!isValidOptionalText(description)) return reply.addMsg(oxstatus::kInvalidArgument);
    ctx.store.setGroupDescription(g->id, description);
}

// All or nothing: the first user that is unknown, already a member (add) or not a member (remove)
// fails the command, and the transaction takes back the changes before it.
template <bool Add>
void modifyMembers(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Group> g = targetGroup(ctx, request, reply);
    if (!g) return;
    const std::vector<std::string> users = textsOf(request, oxattr::kUserId);
    if (users.empty()) return reply.addMsg(oxstatus::kInvalidArgument);
    if (!Add && isAdministratorsGroup(*g)) {
        std::vector<std::int64_t> leaving;
        for (const std::string& user : users)
            if (std::optional<Principal> p = oxwire::isValidDirectoryName(user) ? ctx.store.findPrincipal(user) : std::nullopt)
                leaving.push_back(p->id);
        if (refuseLastAdministrator(ctx.store, leaving, static_cast<std::int64_t>(std::time(nullptr)), reply)) return;
    }
    for (const std::string& user : users) {
        std::optional<Principal> p = oxwire::isValidDirectoryName(user) ? ctx.store.findPrincipal(user) : std::nullopt;
        if (!p) return reply.addMsg(oxstatus::kUserUnknown);
        if (Add ? !ctx.store.addMember(g->id, p->id) : !ctx.store.removeMember(g->id, p->id))
            return reply.addMsg(Add ? oxstatus::kAlreadyMember : oxstatus::kObjectUnknown);
    }
}

void showMembers(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<Group> g = targetGroup(ctx, request, reply))
        addTexts(reply.payload(), oxattr::kUserId, ctx.store.membersOf(g->id));
}

// The record under the names the library's group handle reads.
void describe(const Group& g, RVObject& out) {
    out.addStringValue(oxattr::kGroupId, g.groupId.c_str());
    out.addStringValue(oxattr::kDn, g.dn.c_str());
    out.addStringValue(oxattr::kCn, g.cn.c_str());
    out.addStringValue(oxattr::kDescription, g.description.c_str());
    out.addStringValue(oxattr::kGroupContainer, g.container.c_str());
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<Group> g = targetGroup(ctx, request, reply)) describe(*g, reply.payload());
}

void showByDn(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string dn = textOf(request, oxattr::kDn);
    if (!oxwire::isValidDirectoryName(dn)) return reply.addMsg(oxstatus::kNameInvalid);
    std::optional<Group> g = ctx.store.findGroupByDn(dn);
    if (!g) return reply.addMsg(oxstatus::kGroupUnknown);
    describe(*g, reply.payload());
}

template <ListBy By>
void list(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    answerListing(
        ctx, request, By == ListBy::Id ? oxattr::kGroupId : oxattr::kDn,
        [&](const std::string& like, std::uint32_t limit, const std::string& after) {
            return ctx.store.listGroups(like, By, limit, after);
        },
        reply);
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kGroupCreate, create),
    catalogued(oxcmd::kGroupImport, import),
    catalogued(oxcmd::kGroupModDesc, modifyDescription),
    catalogued(oxcmd::kGroupModRemove, modifyMembers<false>),
    catalogued(oxcmd::kGroupDelete, remove),
    catalogued(oxcmd::kGroupShow, show),
    catalogued(oxcmd::kGroupShowDn, showByDn),
    catalogued(oxcmd::kGroupList, list<ListBy::Id>),
    catalogued(oxcmd::kGroupListDn, list<ListBy::Dn>),
    catalogued(oxcmd::kGroupShowMemb, showMembers),
    catalogued(oxcmd::kGroupModAdd, modifyMembers<true>),
};

}  // namespace

std::span<const CommandSpec> groupCommands() { return kCommands; }

}  // namespace oxmgrd

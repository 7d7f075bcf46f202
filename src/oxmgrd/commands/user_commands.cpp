// The user family: create, import and delete users, change their attributes, read them and list
// them. Names, access rules and write flags of the rows are the command catalogue's.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/commands/listing.h"
#include "oxmgrd/domain/admin_rails.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"
#include "wire/directory_names.h"

#include <ctime>

namespace oxmgrd {

namespace {

// A password travels as at most this many bytes (as the command line accepts).
constexpr std::size_t kMaxPasswordBytes = 1024;

constexpr const char* kAuthMechs[] = {"DCE", "LDAP"};

// The named user, or nullopt with kUserUnknown (or kNameInvalid) in the reply.
std::optional<Principal> targetUser(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string loginId = textOf(request, oxattr::kLoginId);
    if (!oxwire::isValidDirectoryName(loginId)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<Principal> p = ctx.store.findPrincipal(loginId);
    if (!p) reply.addMsg(oxstatus::kUserUnknown);
    return p;
}

// Optional texts (cn, sn, description) may be empty; otherwise they follow the name rules.
bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// 0, or why password may not be set for principalId (0: a user still to be made, global rules).
std::uint32_t admitPassword(Store& store, const std::string& password, std::int64_t principalId, bool applyPolicy) {
    if (password.empty() || password.size() > kMaxPasswordBytes) return oxstatus::kInvalidArgument;
    return applyPolicy ? checkPassword(password, passwordRules(store, principalId)) : 0;
}

// The groups named, or nullopt with kGroupUnknown in the reply.
std::optional<std::vector<std::int64_t>> findGroups(Store& store, const std::vector<std::string>& ids,
                                                    NamesResponse& reply) {
    std::vector<std::int64_t> refs;
    for (const std::string& id : ids) {
        if (id.empty()) continue;
        std::optional<std::int64_t> ref = store.findGroup(id);
        if (!ref) {
            reply.addMsg(oxstatus::kGroupUnknown);
            return std::nullopt;
        }
        refs.push_back(*ref);
    }
    return refs;
}

// The hash of a password that may be set: made before the transaction (a password hash costs
// a tenth of a second or more by design, and would hold every other write back).
void preparePassword(Store&, const RVObject& request, const ServerIdentity& server, Prepared& out) {
    std::string password = textOf(request, oxattr::kPwd);
    if (!password.empty() && password.size() <= kMaxPasswordBytes)
        out.passwordHash = hashPassword(password, server.passwordHash);
    oxrt::wipe(password);
}

// The request's password hashed: the prepared hash, or made now when there is none.
std::string hashOf(const CommandContext& ctx, const std::string& password) {
    if (ctx.prepared && !ctx.prepared->passwordHash.empty()) return ctx.prepared->passwordHash;
    return hashPassword(password, ctx.server.passwordHash);
}

void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    NewPrincipal p;
    p.loginId = textOf(request, oxattr::kLoginId);
    p.dn = textOf(request, oxattr::kDn);
    p.cn = textOf(request, oxattr::kCn);
    p.sn = textOf(request, oxattr::kSn);
    if (!oxwire::isValidDirectoryName(p.loginId) || !oxwire::isValidDirectoryName(p.dn) || !isValidOptionalText(p.cn) ||
        !isValidOptionalText(p.sn))
        return reply.addMsg(oxstatus::kNameInvalid);
    if (ctx.store.findPrincipal(p.loginId)) return reply.addMsg(oxstatus::kUserExists);
    if (ctx.store.findPrincipalByDn(p.dn) || ctx.store.findUserRegistryEntry(p.dn))
        return reply.addMsg(oxstatus::kObjectExists);
    std::optional<std::vector<std::int64_t>> groups = findGroups(ctx.store, textsOf(request, oxattr::kGroupId), reply);
    if (!groups) return;

    std::string password = textOf(request, oxattr::kPwd);
    const bool applyPolicy = !request.booleanValue(oxattr::kNoPwdPolicy);
    if (std::uint32_t refused = admitPassword(ctx.store, password, 0, applyPolicy)) {
        oxrt::wipe(password);
        return reply.addMsg(refused);
    }
    p.passwordHash = hashOf(ctx, password);
    oxrt::wipe(password);
    if (p.passwordHash.empty()) return reply.addMsg(oxstatus::kKeyOperationFailed);
    p.flags = kAccountValid | kPasswordValid | (request.booleanValue(oxattr::kGsoUser) ? kSsoUser : 0u);

    std::optional<std::int64_t> id = ctx.store.addPrincipal(p);
    if (!id) return reply.addMsg(oxstatus::kUserExists);
    for (std::int64_t group : *groups) ctx.store.addMember(group, *id);
}

// Makes a registry entry that is not a user (one a delete without its registry entry left) a
// user again. Its password hash, names and description are kept.
void import(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string loginId = textOf(request, oxattr::kLoginId);
    const std::string dn = textOf(request, oxattr::kDn);
    if (!oxwire::isValidDirectoryName(loginId) || !oxwire::isValidDirectoryName(dn)) return reply.addMsg(oxstatus::kNameInvalid);
    if (ctx.store.findPrincipal(loginId) || ctx.store.findPrincipalByDn(dn)) return reply.addMsg(oxstatus::kUserExists);
    std::optional<std::int64_t> entry = ctx.store.findUserRegistryEntry(dn);
    if (!entry) return reply.addMsg(oxstatus::kObjectUnknown);
    std::optional<std::vector<std::int64_t>> groups = findGroups(ctx.store, {textOf(request, oxattr::kGroupId)}, reply);
    if (!groups) return;
    const std::uint32_t flags =
        kAccountValid | kPasswordValid | (request.booleanValue(oxattr::kGsoUser) ? kSsoUser : 0u);
    if (!ctx.store.importPrincipal(*entry, loginId, flags)) return reply.addMsg(oxstatus::kUserExists);
    for (std::int64_t group : *groups) ctx.store.addMember(group, *entry);
}

// True (refused, in reply) when the user is the last administrator who can log in.
bool isLastAdministrator(CommandContext& ctx, const Principal& p, NamesResponse& reply) {
    const std::int64_t leaving[] = {p.id};
    return refuseLastAdministrator(ctx.store, leaving, static_cast<std::int64_t>(std::time(nullptr)), reply);
}

void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Principal> p = targetUser(ctx, request, reply);
    if (!p || isLastAdministrator(ctx, *p, reply)) return;
    ctx.store.deletePrincipal(p->id, request.booleanValue(oxattr::kRegistry));
}

void modifyDescription(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Principal> p = targetUser(ctx, request, reply);
    if (!p) return;
    const std::string description = textOf(request, oxattr::kDescription);
    if (!isValidOptionalText(description)) return reply.addMsg(oxstatus::kInvalidArgument);
    ctx.store.setDescription(p->id, description);
}

// The password rules in force for the user apply to every change, an administrator's included.
void modifyPassword(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Principal> p = targetUser(ctx, request, reply);
    if (!p) return;
    std::string password = textOf(request, oxattr::kPwd);
    std::uint32_t refused = admitPassword(ctx.store, password, p->id, true);
    const std::string hash = refused ? std::string() : hashOf(ctx, password);
    oxrt::wipe(password);
    if (!refused && hash.empty()) refused = oxstatus::kKeyOperationFailed;
    if (refused) return reply.addMsg(refused);
    ctx.store.setPasswordHash(p->id, hash);
}

void modifyAuthMech(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Principal> p = targetUser(ctx, request, reply);
    if (!p) return;
    const std::string mech = textOf(request, oxattr::kAuthMech);
    for (const char* known : kAuthMechs)
        if (mech == known) return ctx.store.setAuthMech(p->id, mech);
    reply.addMsg(oxstatus::kInvalidArgument);
}

template <std::uint32_t Flag>
void modifyFlag(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    static_assert(Flag == kAccountValid || Flag == kPasswordValid || Flag == kSsoUser);
    const char* attribute = Flag == kAccountValid    ? oxattr::kAccountValid
                            : Flag == kPasswordValid ? oxattr::kPasswordValid
                                                     : oxattr::kGsoUser;
    std::optional<Principal> p = targetUser(ctx, request, reply);
    if (!p) return;
    const bool on = request.booleanValue(attribute);
    // Disabling the account or marking the password expired keeps the user from logging in.
    if (Flag != kSsoUser && !on && isLastAdministrator(ctx, *p, reply)) return;
    ctx.store.setFlag(p->id, Flag, on);
}

void showGroups(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<Principal> p = targetUser(ctx, request, reply))
        addTexts(reply.payload(), oxattr::kGroupId, ctx.store.groupsOf(p->id));
}

// The record under the names the library's user handle reads.
void describe(const Principal& p, RVObject& out) {
    out.addStringValue(oxattr::kLoginId, p.loginId.c_str());
    out.addStringValue(oxattr::kDn, p.dn.c_str());
    out.addStringValue(oxattr::kCn, p.cn.c_str());
    out.addStringValue(oxattr::kSn, p.sn.c_str());
    out.addStringValue(oxattr::kDescription, p.description.c_str());
    out.addBooleanValue(oxattr::kAccountValid, (p.flags & kAccountValid) != 0);
    out.addBooleanValue(oxattr::kPasswordValid, (p.flags & kPasswordValid) != 0);
    out.addBooleanValue(oxattr::kGsoUser, (p.flags & kSsoUser) != 0);
    out.addStringValue(oxattr::kAuthMech, p.authMech.c_str());
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<Principal> p = targetUser(ctx, request, reply)) describe(*p, reply.payload());
}

void showByDn(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string dn = textOf(request, oxattr::kDn);
    if (!oxwire::isValidDirectoryName(dn)) return reply.addMsg(oxstatus::kNameInvalid);
    std::optional<Principal> p = ctx.store.findPrincipalByDn(dn);
    if (!p) return reply.addMsg(oxstatus::kUserUnknown);
    describe(*p, reply.payload());
}

template <ListBy By>
void list(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    answerListing(
        ctx, request, By == ListBy::Id ? oxattr::kLoginId : oxattr::kDn,
        [&](const std::string& like, std::uint32_t limit, const std::string& after) {
            return ctx.store.listPrincipals(like, By, limit, after);
        },
        reply);
}

constexpr CommandSpec kCommands[] = {
    withPrepare(catalogued(oxcmd::kUserCreate, create), preparePassword),
    catalogued(oxcmd::kUserImport, import),
    catalogued(oxcmd::kUserModDesc, modifyDescription),
    withPrepare(catalogued(oxcmd::kUserModPwd, modifyPassword), preparePassword),
    catalogued(oxcmd::kUserModAuthMech, modifyAuthMech),
    catalogued(oxcmd::kUserModAccValid, modifyFlag<kAccountValid>),
    catalogued(oxcmd::kUserModPwdValid, modifyFlag<kPasswordValid>),
    catalogued(oxcmd::kUserDelete, remove),
    catalogued(oxcmd::kUserShowGroups, showGroups),
    catalogued(oxcmd::kUserShow, show),
    catalogued(oxcmd::kUserShowDn, showByDn),
    catalogued(oxcmd::kUserList, list<ListBy::Id>),
    catalogued(oxcmd::kUserListDn, list<ListBy::Dn>),
    catalogued(oxcmd::kUserModGsoUser, modifyFlag<kSsoUser>),
};

}  // namespace

std::span<const CommandSpec> userCommands() { return kCommands; }

}  // namespace oxmgrd

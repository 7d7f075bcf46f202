// The single sign-on family: web resources, resource groups and their members, and users'
// credentials for a resource or a group. A credential's back-end password is sealed with the
// master key (sso_cipher.h) before it reaches the store and opened only to answer a show or list;
// it is never logged or traced. Names, access rules and write flags of the rows are the command
// catalogue's.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/domain/sso_cipher.h"
#include "oxmgrd/domain/trace.h"
#include "oxmgrd/store/sso_store.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"
#include "wire/directory_names.h"

namespace oxmgrd {

namespace {

// Longest back-end password accepted (bytes), as for login passwords.
constexpr std::size_t kMaxPasswordBytes = 1024;

const char* idAttribute(SsoKind kind) { return kind == SsoKind::Group ? oxattr::kResourceGroupId : oxattr::kResourceId; }
const char* typeText(SsoKind kind) { return kind == SsoKind::Group ? oxsso::kResourceGroup : oxsso::kWebResource; }
std::uint32_t unknownStatus(SsoKind kind) { return kind == SsoKind::Group ? oxstatus::kSsoGroupUnknown : oxstatus::kSsoResourceUnknown; }

std::optional<SsoKind> kindOfType(const std::string& type) {
    if (type == oxsso::kWebResource) return SsoKind::WebResource;
    if (type == oxsso::kResourceGroup) return SsoKind::Group;
    return std::nullopt;
}

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// The resource of kind named by the request's attribute, or nullopt with the refusal in reply.
std::optional<SsoResource> namedResource(CommandContext& ctx, const RVObject& request, const char* attribute,
                                         SsoKind kind, NamesResponse& reply) {
    const std::string name = textOf(request, attribute);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<SsoResource> r = ctx.store.sso().findResource(kind, name);
    if (!r) reply.addMsg(unknownStatus(kind));
    return r;
}

// resourceCreate carries the type text "Web Resource"; an absent type means the same.
template <SsoKind Kind>
void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if constexpr (Kind == SsoKind::WebResource) {
        const std::string type = textOf(request, oxattr::kResourceType);
        if (!type.empty() && type != oxsso::kWebResource) return reply.addMsg(oxstatus::kSsoTypeInvalid);
    }
    const std::string name = textOf(request, idAttribute(Kind));
    const std::string description = textOf(request, oxattr::kDescription);
    if (!oxwire::isValidDirectoryName(name)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!isValidOptionalText(description)) return reply.addMsg(oxstatus::kInvalidArgument);
    if (!ctx.store.sso().addResource(Kind, name, description))
        reply.addMsg(Kind == SsoKind::Group ? oxstatus::kSsoGroupExists : oxstatus::kSsoResourceExists);
}

// Takes the record's group memberships (or members) and every credential kept for it along.
template <SsoKind Kind>
void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<SsoResource> r = namedResource(ctx, request, idAttribute(Kind), Kind, reply))
        ctx.store.sso().deleteResource(r->id);
}

template <SsoKind Kind>
void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), idAttribute(Kind), ctx.store.sso().listResources(Kind));
}

void showResource(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<SsoResource> r = namedResource(ctx, request, oxattr::kResourceId, SsoKind::WebResource, reply);
    if (!r) return;
    reply.payload().addStringValue(oxattr::kResourceId, r->name.c_str());
    reply.payload().addStringValue(oxattr::kDescription, r->description.c_str());
}

// The members travel as the multi-valued resourceid, in name order.
void showGroup(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<SsoResource> g = namedResource(ctx, request, oxattr::kResourceGroupId, SsoKind::Group, reply);
    if (!g) return;
    RVObject& out = reply.payload();
    out.addStringValue(oxattr::kResourceGroupId, g->name.c_str());
    out.addStringValue(oxattr::kDescription, g->description.c_str());
    addTexts(out, oxattr::kResourceId, ctx.store.sso().membersOf(g->id));
}

template <bool Add>
void modifyMembers(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<SsoResource> g = namedResource(ctx, request, oxattr::kResourceGroupId, SsoKind::Group, reply);
    if (!g) return;
    std::optional<SsoResource> r = namedResource(ctx, request, oxattr::kResourceId, SsoKind::WebResource, reply);
    if (!r) return;
    SsoStore& sso = ctx.store.sso();
    if (Add ? !sso.addMember(g->id, r->id) : !sso.removeMember(g->id, r->id))
        reply.addMsg(Add ? oxstatus::kSsoAlreadyMember : oxstatus::kSsoNotMember);
}

// --- credentials ---

struct CredentialTarget {
    Principal user;
    SsoResource resource;
};

// The user (userid) and the resource or group (resourceid, of the kind resourcetype names) of a
// credential command, checked in that order after the type.
std::optional<CredentialTarget> credentialTarget(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<SsoKind> kind = kindOfType(textOf(request, oxattr::kResourceType));
    if (!kind) {
        reply.addMsg(oxstatus::kSsoTypeInvalid);
        return std::nullopt;
    }
    const std::string userId = textOf(request, oxattr::kUserId);
    if (!oxwire::isValidDirectoryName(userId)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<Principal> user = ctx.store.findPrincipal(userId);
    if (!user) {
        reply.addMsg(oxstatus::kUserUnknown);
        return std::nullopt;
    }
    std::optional<SsoResource> resource = namedResource(ctx, request, oxattr::kResourceId, *kind, reply);
    if (!resource) return std::nullopt;
    return CredentialTarget{std::move(*user), std::move(*resource)};
}

// The credential's back-end user id: the empty text and the library's marker for "none" both
// mean that there is none.
std::optional<std::string> backEndUser(const RVObject& request) {
    std::string user = textOf(request, oxattr::kResourceUserId);
    if (user.empty() || user == oxsso::kNoResourceUser) return std::nullopt;
    return user;
}

void traceCredential(const char* what, const CredentialTarget& t, const std::optional<std::string>& user) {
    RV_TRACE(oxmgrd_svc_handle, kTraceSub, 9,
             "sso credential %s: user=%s resource=%s type=%s resourceuserid=%s resourcepassword=***", what,
             printable(t.user.loginId).c_str(), printable(t.resource.name).c_str(), typeText(t.resource.kind),
             user ? printable(*user).c_str() : "(none)");
}

// resourceCredCreate and resourceCredModify: both set the back-end user id and password whole
// (an empty password is kept as such). Only a user with the single sign-on flag may hold one.
template <bool Create>
void writeCredential(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<CredentialTarget> t = credentialTarget(ctx, request, reply);
    if (!t) return;
    if (!(t->user.flags & kSsoUser)) return reply.addMsg(oxstatus::kNotSsoUser);
    std::optional<std::string> user = backEndUser(request);
    std::string password = textOf(request, oxattr::kResourcePassword);
    const bool valid = (!user || oxwire::isValidDirectoryName(*user)) && password.size() <= kMaxPasswordBytes;
    if (!valid) {
        oxrt::wipe(password);
        return reply.addMsg(oxstatus::kInvalidArgument);
    }
    if (!ctx.server.masterKey) {
        oxrt::wipe(password);
        return reply.addMsg(oxstatus::kMasterKeyUnusable);
    }
    const SsoCipher cipher(*ctx.server.masterKey);
    std::optional<std::string> sealed = cipher.seal(password, SsoCipher::context(t->user.id, t->resource.id));
    oxrt::wipe(password);
    if (!sealed) return reply.addMsg(oxstatus::kKeyOperationFailed);

    SsoStore& sso = ctx.store.sso();
    const SsoCredential credential{t->user.id, t->resource.id, t->resource.kind, t->resource.name, user, *sealed};
    if (Create ? !sso.addCredential(credential) : !sso.replaceCredential(credential))
        return reply.addMsg(Create ? oxstatus::kSsoCredentialExists : oxstatus::kSsoCredentialUnknown);
    traceCredential(Create ? "create" : "modify", *t, user);
}

void deleteCredential(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<CredentialTarget> t = credentialTarget(ctx, request, reply);
    if (!t) return;
    if (!ctx.store.sso().deleteCredential(t->user.id, t->resource.id)) return reply.addMsg(oxstatus::kSsoCredentialUnknown);
    traceCredential("delete", *t, std::nullopt);
}

// The cipher of the server's master key; nullopt when the server has none.
std::optional<SsoCipher> cipherOf(const CommandContext& ctx) {
    if (!ctx.server.masterKey) return std::nullopt;
    return std::optional<SsoCipher>(std::in_place, *ctx.server.masterKey);
}

// The stored password in clear, or nullopt with the refusal (naming the resource) in reply.
std::optional<std::string> openPassword(const std::optional<SsoCipher>& cipher, const SsoCredential& c,
                                        NamesResponse& reply) {
    std::optional<std::string> password;
    if (cipher) password = cipher->open(c.sealedPassword, SsoCipher::context(c.principalRef, c.resourceRef));
    if (!password) refuse(reply, oxstatus::kSsoPasswordUnreadable, std::string(typeText(c.kind)) + " " + c.resourceName);
    return password;
}

void showCredential(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<CredentialTarget> t = credentialTarget(ctx, request, reply);
    if (!t) return;
    std::optional<SsoCredential> c = ctx.store.sso().findCredential(t->user.id, t->resource.id);
    if (!c) return reply.addMsg(oxstatus::kSsoCredentialUnknown);
    std::optional<std::string> password = openPassword(cipherOf(ctx), *c, reply);
    if (!password) return;
    RVObject& out = reply.payload();
    out.addStringValue(oxattr::kResourceId, c->resourceName.c_str());
    out.addStringValue(oxattr::kResourceType, typeText(c->kind));
    out.addStringValue(oxattr::kUserId, t->user.loginId.c_str());
    out.addStringValue(oxattr::kResourceUserId, c->resourceUser.value_or("").c_str());
    out.addStringValue(oxattr::kResourcePassword, password->c_str());
    oxrt::wipe(*password);
}

// Parallel multi-valued attributes, one index per credential: web resources first, then groups.
void listCredentials(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string userId = textOf(request, oxattr::kUserId);
    if (!oxwire::isValidDirectoryName(userId)) return reply.addMsg(oxstatus::kNameInvalid);
    std::optional<Principal> user = ctx.store.findPrincipal(userId);
    if (!user) return reply.addMsg(oxstatus::kUserUnknown);
    const std::optional<SsoCipher> cipher = cipherOf(ctx);
    RVObject& out = reply.payload();
    for (const SsoCredential& c : ctx.store.sso().credentialsOf(user->id)) {
        std::optional<std::string> password = openPassword(cipher, c, reply);
        if (!password) {
            out.clear();
            return;
        }
        out.addStringValue(oxattr::kResourceId, c.resourceName.c_str());
        out.addStringValue(oxattr::kResourceType, typeText(c.kind));
        out.addStringValue(oxattr::kResourceUserId, c.resourceUser.value_or("").c_str());
        out.addStringValue(oxattr::kResourcePassword, password->c_str());
        oxrt::wipe(*password);
    }
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kResourceCreate, create<SsoKind::WebResource>),
    catalogued(oxcmd::kResourceDelete, remove<SsoKind::WebResource>),
    catalogued(oxcmd::kResourceList, list<SsoKind::WebResource>),
    catalogued(oxcmd::kResourceShow, showResource),
    catalogued(oxcmd::kResourceCredCreate, writeCredential<true>),
    catalogued(oxcmd::kResourceCredDelete, deleteCredential),
    catalogued(oxcmd::kResourceCredModify, writeCredential<false>),
    catalogued(oxcmd::kResourceCredList, listCredentials),
    catalogued(oxcmd::kResourceCredShow, showCredential),
    catalogued(oxcmd::kResourceGroupCreate, create<SsoKind::Group>),
    catalogued(oxcmd::kResourceGroupDelete, remove<SsoKind::Group>),
    catalogued(oxcmd::kResourceGroupModifyAddRes, modifyMembers<true>),
    catalogued(oxcmd::kResourceGroupModifyRemoveRes, modifyMembers<false>),
    catalogued(oxcmd::kResourceGroupList, list<SsoKind::Group>),
    catalogued(oxcmd::kResourceGroupShow, showGroup),
};

}  // namespace

std::span<const CommandSpec> ssoCommands() { return kCommands; }

}  // namespace oxmgrd

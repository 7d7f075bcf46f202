// The secure domain family: create a domain with its first administrator, delete it (removing or
// keeping its registry data), change its description, read it and list the domains. Every row is
// for administrators of the management domain (the catalogue's access rule), so ctx.store is the
// management store and ctx.server names the management domain.
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"
#include "wire/directory_names.h"

namespace oxmgrd {

namespace {

// A password travels as at most this many bytes (as a user's does).
constexpr std::size_t kMaxPasswordBytes = 1024;

// The management domain's own description, in its store's settings (it has no row of its own).
constexpr const char* kDescriptionSetting = "description";

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// The server's domains, or nullptr with a refusal: a dispatcher without them (a tool, a test)
// cannot make or dispose of stores.
DomainRegistry* registryOf(CommandContext& ctx, NamesResponse& reply) {
    if (!ctx.server.domains) reply.addMsg(oxstatus::kStoreFailure);
    return ctx.server.domains;
}

// Names the management domain as a bind would (ignoring ASCII case).
bool isManagement(const CommandContext& ctx, const std::string& name) { return isOwnDomain(name, ctx.server.domain); }

void audit(const CommandContext& ctx, const char* event, const std::string& name) {
    if (ctx.server.log)
        ctx.server.log->write("%s name=%s by=%s", event, printable(name).c_str(),
                              printable(ctx.principal.loginId).c_str());
}

void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    SecureDomain domain;
    domain.name = textOf(request, oxattr::kName);
    domain.description = textOf(request, oxattr::kDescription);
    const std::string admin = textOf(request, oxattr::kUserId);
    // The first administrator's password, wiped however the handler leaves.
    const oxrt::SecretString password(textOf(request, oxattr::kPassword));
    if (!isValidDomainName(domain.name)) return reply.addMsg(oxstatus::kDomainNameInvalid);
    if (!oxwire::isValidDirectoryName(admin)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!isValidOptionalText(domain.description) || password.text().empty() ||
        password.text().size() > kMaxPasswordBytes)
        return reply.addMsg(oxstatus::kInvalidArgument);
    DomainRegistry* domains = registryOf(ctx, reply);
    if (!domains) return;
    if (isManagement(ctx, domain.name) || ctx.store.findDomain(domain.name)) return reply.addMsg(oxstatus::kDomainNameTaken);

    domain.storeFile = DomainRegistry::newStoreFile(domain.name);
    if (domain.storeFile.empty()) return reply.addMsg(oxstatus::kKeyOperationFailed);
    if (std::uint32_t status = domains->makeStore(domain.storeFile, domain.name, admin, password.text()))
        return reply.addMsg(status);
    // Listed last: until the row is committed no bind finds the store, and a store no row names
    // is removed here or, should the commit itself fail, left unused.
    try {
        if (!ctx.store.addDomain(domain)) {
            domains->removeStore(domain.storeFile);
            return reply.addMsg(oxstatus::kDomainNameTaken);
        }
    } catch (...) {
        domains->removeStore(domain.storeFile);
        throw;
    }
    audit(ctx, "domain created", domain.name);
}

void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kName);
    if (!isValidDomainName(name)) return reply.addMsg(oxstatus::kDomainNameInvalid);
    if (isManagement(ctx, name)) return reply.addMsg(oxstatus::kManagementDomainFixed);
    DomainRegistry* domains = registryOf(ctx, reply);
    if (!domains) return;
    std::optional<SecureDomain> domain = ctx.store.findDomain(name);
    if (!domain) return reply.addMsg(oxstatus::kDomainUnknown);
    ctx.store.deleteDomain(domain->id);
    // The files are the last step: nothing after it can fail but the commit.
    const bool removeData = request.booleanValue(oxattr::kRegistry);
    if (std::uint32_t status = domains->retire(*domain, removeData)) return reply.addMsg(status);
    audit(ctx, removeData ? "domain deleted with registry" : "domain deleted", domain->name);
}

void modifyDescription(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kName);
    const std::string description = textOf(request, oxattr::kDescription);
    if (!isValidDomainName(name)) return reply.addMsg(oxstatus::kDomainNameInvalid);
    if (!isValidOptionalText(description)) return reply.addMsg(oxstatus::kInvalidArgument);
    if (isManagement(ctx, name)) return ctx.store.setSetting(kDescriptionSetting, description);
    std::optional<SecureDomain> domain = ctx.store.findDomain(name);
    if (!domain) return reply.addMsg(oxstatus::kDomainUnknown);
    ctx.store.setDomainDescription(domain->id, description);
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kName);
    if (!isValidDomainName(name)) return reply.addMsg(oxstatus::kDomainNameInvalid);
    SecureDomain domain;
    if (isManagement(ctx, name)) {
        domain.name = ctx.server.domain;
        domain.description = ctx.store.setting(kDescriptionSetting).value_or("");
    } else if (std::optional<SecureDomain> found = ctx.store.findDomain(name)) {
        domain = std::move(*found);
    } else {
        return reply.addMsg(oxstatus::kDomainUnknown);
    }
    reply.payload().addStringValue(oxattr::kPobjId, domain.name.c_str());
    reply.payload().addStringValue(oxattr::kPobjDesc, domain.description.c_str());
}

// The secure domains; the management domain is not one of them.
void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kName, ctx.store.listDomains());
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kDomainCreate, create),
    catalogued(oxcmd::kDomainDelete, remove),
    catalogued(oxcmd::kDomainModDesc, modifyDescription),
    catalogued(oxcmd::kDomainShow, show),
    catalogued(oxcmd::kDomainList, list),
};

}  // namespace

std::span<const CommandSpec> domainCommands() { return kCommands; }

}  // namespace oxmgrd

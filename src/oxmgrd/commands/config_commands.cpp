// The configuration query family: what the server is and which user registry it runs.
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/store/store.h"

namespace oxmgrd {

namespace {

// The registry flags the client reads ("TRUE" exactly marks the registry in use). The built-in
// registry names users by DN, so it answers as an LDAP directory.
void showConfiguration(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    RVObject& out = reply.payload();
    out.addStringValue(oxattr::kRegistryLdap, "TRUE");
    out.addStringValue(oxattr::kRegistryActiveDirectory, "FALSE");
    out.addStringValue(oxattr::kRegistryActiveDirectoryMultidomain, "FALSE");
    out.addStringValue(oxattr::kRegistryKeystone, "FALSE");
    out.addStringValue("domain", ctx.server.domain.c_str());
    out.addStringValue("version", ctx.server.version.c_str());
    out.addStringValue("principal", ctx.principal.loginId.c_str());
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kAdminShowConf, showConfiguration),
};

}  // namespace

std::span<const CommandSpec> configurationCommands() { return kCommands; }

}  // namespace oxmgrd

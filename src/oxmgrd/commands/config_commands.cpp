// The configuration query family: what the server is and which user registry it runs.
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/store/store.h"

namespace oxmgrd {

namespace {

constexpr std::uint32_t kShowConfiguration = 13400;

// The registry flags the client reads ("TRUE" exactly marks the registry in use). The built-in
// registry names users by DN, so it answers as an LDAP directory.
void showConfiguration(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    RVObject& out = reply.payload();
    out.addStringValue("LDAP", "TRUE");
    out.addStringValue("active_directory", "FALSE");
    out.addStringValue("active_directory_multidomain", "FALSE");
    out.addStringValue("Keystone", "FALSE");
    out.addStringValue("domain", ctx.server.domain.c_str());
    out.addStringValue("version", ctx.server.version.c_str());
    out.addStringValue("principal", ctx.principal.loginId.c_str());
}

constexpr CommandSpec kCommands[] = {
    {kShowConfiguration, "adminShowConf", Access::AnyPrincipal, false, showConfiguration},
};

}  // namespace

std::span<const CommandSpec> configurationCommands() { return kCommands; }

}  // namespace oxmgrd

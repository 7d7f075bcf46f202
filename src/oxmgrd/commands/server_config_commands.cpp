// Configuring application servers into the domain. Configuration registers the server under
// "<application>-<host>" (its azn server name) together with an account of the same login id
// that the server logs in as, joins that account to the groups asked for, and signs the
// server's certificate request with the domain CA. The reply carries what the server's key
// database and configuration file need: the account's DN, the CA certificate and the signed
// certificate (Base64 DER), and the server and account names.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/domain/admin_rails.h"
#include "oxmgrd/domain/domain_pki.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/domain/server_config.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/domain/server_registry.h"
#include "oxmgrd/store/store.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"
#include "wire/directory_names.h"

#include <ctime>

namespace oxmgrd {

namespace {

constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::uint32_t kMaxPort = 65535;

// The name a configured server is registered and logs in under; empty when either part is not
// a valid directory name.
std::string configuredName(const RVObject& request) {
    const std::string appl = textOf(request, oxattr::kServerName);
    const std::string host = textOf(request, oxattr::kHostName);
    if (!oxwire::isValidDirectoryName(appl) || !oxwire::isValidDirectoryName(host)) return {};
    const std::string name = appl + "-" + host;
    return oxwire::isValidDirectoryName(name) ? name : "";
}

// The registered name of the request, or empty with the refusal in reply.
std::string targetName(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = configuredName(request);
    if (name.empty()) {
        reply.addMsg(oxstatus::kNameInvalid);
    } else if (isThisServer(ctx.server, name)) {
        reply.addMsg(oxstatus::kServerIsSelf);
        return {};
    }
    return name;
}

// Signs the request's certificate request for name on host into out (signed_certreq, CA_cert);
// false with the refusal in reply.
bool signInto(CommandContext& ctx, const RVObject& request, const std::string& name, const std::string& host,
              bool listens, RVObject& out, NamesResponse& reply) {
    if (!ctx.server.ca) {
        reply.addMsg(oxstatus::kNoIssuingCa);
        return false;
    }
    std::vector<std::uint8_t> der;
    oxikm::CertPtr cert;
    if (oxikm::fromB64(textOf(request, oxattr::kCertRequestIn), der))
        cert = ctx.server.ca->signServerRequest(der, name, listens, host);
    if (!cert) {
        reply.addMsg(oxstatus::kCertRequestInvalid);
        return false;
    }
    out.addStringValue(oxattr::kSignedCertReq, oxikm::toB64(oxikm::certToDer(cert.get())).c_str());
    out.addStringValue(oxattr::kCaCert, oxikm::toB64(oxikm::certToDer(ctx.server.ca->certificate())).c_str());
    return true;
}

// The groups named, or nullopt with kGroupUnknown in the reply.
std::optional<std::vector<std::int64_t>> groupRefs(Store& store, const std::vector<std::string>& ids,
                                                   NamesResponse& reply) {
    std::vector<std::int64_t> refs;
    for (const std::string& id : ids) {
        std::optional<std::int64_t> ref = oxwire::isValidDirectoryName(id) ? store.findGroup(id) : std::nullopt;
        if (!ref) {
            refuse(reply, oxstatus::kGroupUnknown, printable(id));
            return std::nullopt;
        }
        refs.push_back(*ref);
    }
    return refs;
}

void configure(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = targetName(ctx, request, reply);
    if (name.empty()) return;
    const std::string description = textOf(request, oxattr::kDescription);
    const std::uint32_t port = request.integerValue(oxattr::kPort);
    if ((!description.empty() && !oxwire::isValidDirectoryName(description)) || port > kMaxPort)
        return reply.addMsg(oxstatus::kInvalidArgument);

    NewPrincipal account;
    account.loginId = name;
    account.dn = "cn=" + name + ",o=" + ctx.server.domain;
    account.cn = textOf(request, oxattr::kServerName);
    account.sn = textOf(request, oxattr::kHostName);
    account.description = description;
    if (findServer(ctx.store, name) || ctx.store.findPrincipal(name) || ctx.store.findPrincipalByDn(account.dn) ||
        ctx.store.findUserRegistryEntry(account.dn) || !oxwire::isValidDirectoryName(account.dn))
        return refuse(reply, oxstatus::kServerConfigured, printable(name));
    std::optional<std::vector<std::int64_t>> groups =
        groupRefs(ctx.store, textsOf(request, oxattr::kGroupList), reply);
    if (!groups) return;

    // The library always sends the password it stores for the server; the server's account
    // follows the password policy like any other.
    std::string password = textOf(request, oxattr::kServerPwd);
    std::uint32_t refused = password.empty() || password.size() > kMaxPasswordBytes
                                ? oxstatus::kInvalidArgument
                                : checkPassword(password, passwordRules(ctx.store, 0));
    if (refused == 0) account.passwordHash = hashPassword(password);
    oxrt::wipe(password);
    if (refused) return reply.addMsg(refused);
    if (account.passwordHash.empty()) return reply.addMsg(oxstatus::kKeyOperationFailed);

    const bool listens = request.booleanValue(oxattr::kListen);
    RVObject& out = reply.payload();
    if (!signInto(ctx, request, name, account.sn, listens && port != 0, out, reply)) return;

    std::optional<std::int64_t> id = ctx.store.addPrincipal(account);
    if (!id) return refuse(reply, oxstatus::kServerConfigured, printable(name));
    for (std::int64_t group : *groups) ctx.store.addMember(group, *id);
    ServerRecord record;
    record.name = name;
    record.description = description;
    record.principal = name;
    record.host = account.sn;
    record.port = port;
    record.mode = request.booleanValue(oxattr::kLocal) ? 1 : 2;
    record.version = request.integerValue(oxattr::kVersion);
    record.listen = listens;
    restoreServer(ctx.store, record, static_cast<std::int64_t>(std::time(nullptr)));

    out.addStringValue(oxattr::kServerDn, account.dn.c_str());
    out.addStringValue(oxattr::kAznServerName, name.c_str());
    out.addStringValue(oxattr::kRvServerName, name.c_str());
}

// Forgets the server and deletes its account (with its registry entry).
void unconfigure(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = targetName(ctx, request, reply);
    if (name.empty()) return;
    std::optional<ServerRecord> record = findServer(ctx.store, name);
    if (!record) return refuse(reply, oxstatus::kServerUnknown, printable(name));
    // Only the account configuration made: one an administrator restored under another
    // principal is left alone.
    if (std::optional<Principal> account = ctx.store.findPrincipal(record->principal);
        account && record->principal == name) {
        const std::int64_t leaving[] = {account->id};
        if (refuseLastAdministrator(ctx.store, leaving, static_cast<std::int64_t>(std::time(nullptr)), reply)) return;
        ctx.store.deletePrincipal(account->id, true);
    }
    deleteServer(ctx.store, name);
}

void renew(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = targetName(ctx, request, reply);
    if (name.empty()) return;
    std::optional<ServerRecord> record = findServer(ctx.store, name);
    if (!record) return refuse(reply, oxstatus::kServerUnknown, printable(name));
    signInto(ctx, request, name, record->host, record->listen && record->port != 0, reply.payload(), reply);
}

// cfgRemoveValue sent here edits this server's own configuration file, whatever file name the
// client sent (a client names the file as it knows it); the change takes effect at the next start.
void removeValue(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::uint32_t status = removeServerConfigValue(ctx.server.configFile, textOf(request, oxattr::kStanza),
                                                       textOf(request, oxattr::kKey),
                                                       textsOf(request, oxattr::kValue)))
        reply.addMsg(status);
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kCfgConfigureServer, configure),
    catalogued(oxcmd::kCfgRemoveValue, removeValue),
    catalogued(oxcmd::kCfgUnconfigureServer, unconfigure),
    catalogued(oxcmd::kCfgRenewCertificate, renew),
};

}  // namespace

std::span<const CommandSpec> serverConfigCommands() { return kCommands; }

}  // namespace oxmgrd

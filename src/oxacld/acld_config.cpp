/*
 * Reads oxacld's stanza file into a Config. The upstream settings are read first by the replica's
 * reader, then the listening port (0–65535), wait-seconds (1–60) and workers (0–256), and finally
 * the listen address. The first failure returns its status, with why filled by the reader that
 * failed.
 */
#include "oxacld/acld_config.h"

#include "runtime/svc/statuses.h"
#include "runtime/zutil/stanza_settings.h"

namespace oxacld {

std::uint32_t readConfig(const std::string& file, Config& out, std::string& why) {
    StanzaSettings settings;
    if (!settings.load(file, why)) return oxstatus::kDecisionConfigInvalid;
    if (std::uint32_t status = oxreplica::readUpstreamConfig(settings, out.upstream, why)) return status;
    // The locals start from out's current values, which are the struct's defaults for a fresh
    // Config.
    long port = 0, wait = out.waitSeconds, workers = out.workers;
    if (!settings.number("ssl", "ssl-listening-port", 0, 65535, port, why) ||
        !settings.number("oxacld", "wait-seconds", 1, 60, wait, why) ||
        !settings.number("oxacld", "workers", 0, 256, workers, why))
        return oxstatus::kDecisionConfigInvalid;
    // A port written as 0 becomes kDefaultPort 7136, the same as leaving the key out.
    out.port = port == 0 ? kDefaultPort : static_cast<std::uint16_t>(port);
    out.waitSeconds = static_cast<int>(wait);
    out.workers = static_cast<int>(workers);
    const std::string address = settings.text("oxacld", "listen-address");
    // An empty or absent listen-address keeps the loopback default.
    if (!address.empty()) out.listenAddress = address;
    return 0;
}

}  // namespace oxacld

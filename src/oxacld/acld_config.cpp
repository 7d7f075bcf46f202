#include "oxacld/acld_config.h"

#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <charconv>

namespace oxacld {

namespace {

// A whole decimal number within [low, high] into out; an absent key keeps out.
bool number(const ZStanzaFileProperties_6_0& cfg, const char* stanza, const char* key, long low, long high,
            long& out) {
    const std::string text = cfg.getValue(stanza, key).str();
    if (text.empty()) return true;
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::uint32_t readConfig(const std::string& file, Config& out, std::string& why) {
    if (std::uint32_t status = oxreplica::readUpstreamConfig(file, out.upstream, why)) return status;
    try {
        ZStanzaFileProperties_6_0 cfg;
        cfg.load(file.c_str());
        long port = 0, wait = out.waitSeconds, workers = out.workers;
        struct Range {
            const char* stanza;
            const char* key;
            long low, high;
            long* into;
        };
        const Range ranges[] = {{"ssl", "ssl-listening-port", 0, 65535, &port},
                                {"oxacld", "wait-seconds", 1, 60, &wait},
                                {"oxacld", "workers", 0, 256, &workers}};
        for (const Range& r : ranges)
            if (!number(cfg, r.stanza, r.key, r.low, r.high, *r.into)) {
                why = std::string("[") + r.stanza + "] " + r.key + " must be a number from " + std::to_string(r.low) +
                      " to " + std::to_string(r.high) + " in " + file;
                return oxstatus::kDecisionConfigInvalid;
            }
        out.port = port == 0 ? kDefaultPort : static_cast<std::uint16_t>(port);
        out.waitSeconds = static_cast<int>(wait);
        out.workers = static_cast<int>(workers);
        const std::string address = cfg.getValue("oxacld", "listen-address").str();
        if (!address.empty()) out.listenAddress = address;
        return 0;
    } catch (const ZException_6_0&) {
        why = "cannot read " + file;
        return oxstatus::kDecisionConfigInvalid;
    }
}

}  // namespace oxacld

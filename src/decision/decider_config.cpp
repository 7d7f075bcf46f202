#include "decision/decider_config.h"

#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"
#include "wire/replica_entry.h"

#include <oxadmin/config.h>

#include <algorithm>
#include <charconv>

namespace oxdecision {

namespace {

constexpr const char* kDecision = "decision";

}  // namespace

std::uint32_t readConfig(const std::string& file, Config& out, std::string& why) {
    auto invalid = [&](std::string text) {
        why = std::move(text) + " in " + file;
        return oxstatus::kDecisionConfigInvalid;
    };
    try {
        ZStanzaFileProperties_6_0 cfg;
        cfg.load(file.c_str());
        auto value = [&](const char* stanza, const char* key) { return cfg.getValue(stanza, key).str(); };

        struct Required {
            const char* stanza;
            const char* key;
            std::string* into;
        };
        const Required required[] = {{"ssl", "ssl-keyfile", &out.keyFile}, {"ssl", "ssl-local-domain", &out.domain}};
        for (const Required& r : required) {
            *r.into = value(r.stanza, r.key);
            if (r.into->empty()) return invalid(std::string("[") + r.stanza + "] " + r.key + " is missing or empty");
        }
        out.keyFile = rv_get_path(out.keyFile.c_str());
        out.stashFile = value("ssl", "ssl-keyfile-stash");
        if (!out.stashFile.empty()) out.stashFile = rv_get_path(out.stashFile.c_str());

        out.replicas.clear();
        for (ZStanzaValueIterator_6_0 it = cfg.getValues("manager", "replica"); it.hasNext();) {
            const std::string entry = it.next().str();
            oxwire::ReplicaEntry parsed;
            if (!oxwire::parseReplicaEntry(entry, static_cast<std::uint16_t>(REPLICA_DEFAULT_PORT),
                                           static_cast<std::uint32_t>(REPLICA_DEFAULT_RANK), parsed))
                return invalid("[manager] replica \"" + entry + "\" is not host:port:rank:");
            out.replicas.push_back({parsed.host, parsed.port, parsed.rank});
        }
        if (out.replicas.empty()) return invalid("[manager] replica lists no authorization server");
        std::stable_sort(out.replicas.begin(), out.replicas.end(),
                         [](const ReplicaAddress& a, const ReplicaAddress& b) { return a.rank < b.rank; });

        struct Range {
            const char* key;
            int low, high;
            int* into;
        };
        const Range ranges[] = {{"deadline-seconds", 1, 60, &out.deadlineSeconds},
                                {"retry-seconds", 1, 3600, &out.retrySeconds}};
        for (const Range& r : ranges) {
            const std::string text = value(kDecision, r.key);
            if (text.empty()) continue;
            int number = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (ec != std::errc() || end != text.data() + text.size() || number < r.low || number > r.high)
                return invalid(std::string("[decision] ") + r.key + " must be a number from " + std::to_string(r.low) +
                               " to " + std::to_string(r.high));
            *r.into = number;
        }
        return 0;
    } catch (const ZException_6_0&) {
        why = "cannot read " + file;
        return oxstatus::kDecisionConfigInvalid;
    }
}

}  // namespace oxdecision

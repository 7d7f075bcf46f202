/*
 * Reads a decider's settings from a stanza file into a Config and stops at the first problem,
 * returning kDecisionConfigInvalid with why naming it. It requires the key file and domain in
 * [ssl], collects every [manager] replica entry and orders them by rank, then reads the deadline
 * and retry times from [decision] within their bounds. A return of 0 means out is complete.
 */
#include "decision/decider_config.h"

#include "runtime/svc/statuses.h"
#include "runtime/zutil/stanza_settings.h"
#include "wire/replica_entry.h"

#include <oxadmin/config.h>

#include <algorithm>

namespace oxdecision {

namespace {

constexpr const char* kDecision = "decision";

}  // namespace

std::uint32_t readConfig(const std::string& file, Config& out, std::string& why) {
    StanzaSettings settings;
    if (!settings.load(file, why)) return oxstatus::kDecisionConfigInvalid;
    std::string ignored;
    // The key file entry is only checked for presence here; its value comes from settings.path
    // below, so the read string is discarded.
    if (!settings.required("ssl", "ssl-keyfile", ignored, why) ||
        !settings.required("ssl", "ssl-local-domain", out.domain, why))
        return oxstatus::kDecisionConfigInvalid;
    out.keyFile = settings.path("ssl", "ssl-keyfile");
    // The stash is not required, unlike the key file.
    out.stashFile = settings.path("ssl", "ssl-keyfile-stash");

    // Cleared so that entries from an earlier use of out do not mix with this file's.
    out.replicas.clear();
    for (ZStanzaValueIterator_6_0 it = settings.properties().getValues("manager", "replica"); it.hasNext();) {
        const std::string entry = it.next().str();
        oxwire::ReplicaEntry parsed;
        // The default port and rank are passed to the parser for entries that leave those fields
        // empty.
        if (!oxwire::parseReplicaEntry(entry, static_cast<std::uint16_t>(REPLICA_DEFAULT_PORT),
                                       static_cast<std::uint32_t>(REPLICA_DEFAULT_RANK), parsed)) {
            why = "[manager] replica \"" + entry + "\" is not host:port:rank: in " + file;
            return oxstatus::kDecisionConfigInvalid;
        }
        out.replicas.push_back({parsed.host, parsed.port, parsed.rank});
    }
    if (out.replicas.empty()) {
        why = "[manager] replica lists no authorization server in " + file;
        return oxstatus::kDecisionConfigInvalid;
    }
    // A stable sort keeps file order among equal ranks: acl1 at rank 5, acl2 at 10 and acl3 at 5
    // become acl1, acl3, acl2.
    std::stable_sort(out.replicas.begin(), out.replicas.end(),
                     [](const ReplicaAddress& a, const ReplicaAddress& b) { return a.rank < b.rank; });

    // The reads start from out's current values, the Config defaults of 2 and 30 for a fresh
    // Config.
    long deadline = out.deadlineSeconds, retry = out.retrySeconds;
    if (!settings.number(kDecision, "deadline-seconds", 1, 60, deadline, why) ||
        !settings.number(kDecision, "retry-seconds", 1, 3600, retry, why))
        return oxstatus::kDecisionConfigInvalid;
    // The 1..60 and 1..3600 bounds checked above keep both values within int.
    out.deadlineSeconds = static_cast<int>(deadline);
    out.retrySeconds = static_cast<int>(retry);
    return 0;
}

}  // namespace oxdecision

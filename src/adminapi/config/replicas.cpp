// The replica list of a configuration file.
#include <oxadmin/config.h>

#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_registry.h"
#include "wire/replica_entry.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kManager = "manager";
constexpr const char* kReplica = "replica";

}  // namespace

// Compares host with the part of the entry before its first colon, needing equal length and bytes.
// For entry "acl1:7136:5:", host "acl1" gives 1 and "acl" gives 0; a null entry or host gives 0.
int entryMatch(const char* entry, const char* host) {
    if (!entry || !host) return 0;
    const char* colon = std::strchr(entry, ':');
    const std::size_t length = colon ? static_cast<std::size_t>(colon - entry) : std::strlen(entry);
    return std::strlen(host) == length && std::strncmp(entry, host, length) == 0 ? 1 : 0;
}

// fields hold host, port, rank and the fourth part of an entry. A zero port or rank keeps the
// current value. Only when something changed is a new entry returned, allocated with strdup for
// the caller to free; otherwise null. With fields {"a","7136","5",""}, port 7137 and rank 0 give
// "a:7137:5:".
char* changeReplicaParms(ZLCString_6_0 fields[4], int port, int rank) {
    bool changed = false;
    auto put = [&](ZLCString_6_0& field, int value) {
        if (value == 0) return;
        const std::string text = std::to_string(value);
        if (text == field.str()) return;
        field = ZLCString_6_0(text.c_str());
        changed = true;
    };
    put(fields[1], port);
    put(fields[2], rank);
    if (!changed) return nullptr;
    const std::string entry =
        fields[0].str() + ":" + fields[1].str() + ":" + fields[2].str() + ":" + fields[3].str();
    return strdup(entry.c_str());
}

// The file must be open and writable. The first [manager] replica whose host matches is the one
// acted on. Adding a listed host returns kReplicaListed and changing an unlisted one
// kReplicaNotListed; any other op removes the match and returns 0 even when nothing matched. Edits
// stay in the properties object until the file is stored.
int cfgReplica(int op, sslCfgFile& cfg, const char* host, int port, int rank) {
    if (!cfg.props_) {
        RV_TRACE(bca_svc_handle, 7, 9, "%s Exception thrown. \n", "ZInvalidParameterException");
        throw ZInvalidParameterException_6_0("cfgReplica: the configuration file is not open");
    }
    if (cfg.mode() != CFG_READ_WRITE && cfg.mode() != CFG_CREATE) {
        RV_TRACE(bca_svc_handle, 7, 9, "%s Exception thrown. \n", "CfgFileInvalidState");
        throw CfgFileInvalidState(cfg.fileName());
    }
    RVStanzaFileProperties& props = *cfg.props_;
    std::string match;
    bool found = false;
    for (ZStanzaValueIterator_6_0 it = props.getValues(kManager, kReplica); it.hasNext();) {
        const ZUTF8String_6_0 value = it.next();
        if (entryMatch(value.getChars(), host)) {
            match = value.str();
            found = true;
            break;
        }
    }
    if (op == REPLICA_ADD) {
        if (found) return static_cast<int>(oxstatus::kReplicaListed);
        // A zero port or rank takes the defaults; host "acl1" with port 0 and rank 0 gives "acl1:"
        // plus REPLICA_DEFAULT_PORT, ":", REPLICA_DEFAULT_RANK and a trailing ":".
        const std::string entry = std::string(host ? host : "") + ":" +
                                  std::to_string(port == 0 ? REPLICA_DEFAULT_PORT : port) + ":" +
                                  std::to_string(rank == 0 ? REPLICA_DEFAULT_RANK : rank) + ":";
        props.addValue(kManager, kReplica, entry.c_str());
    } else if (op == REPLICA_CHANGE) {
        if (!found) return static_cast<int>(oxstatus::kReplicaNotListed);
        const std::array<std::string, 4> split = oxwire::splitReplicaEntry(match);
        ZLCString_6_0 fields[4];
        for (std::size_t i = 0; i < split.size(); ++i) fields[i] = ZLCString_6_0(split[i].c_str());
        // A null result means port and rank already hold the asked values, so the file is left
        // unmodified.
        if (char* entry = changeReplicaParms(fields, port, rank)) {
            props.replaceValue(kManager, kReplica, match.c_str(), entry);
            std::free(entry);
        }
    } else if (found) {
        props.deleteValue(kManager, kReplica, match.c_str());
    }
    return 0;
}

// Removes every replica value of the manager stanza; deleteEntry throws when the file is not
// writable, otherwise the result is always 0.
int deleteAllReplicaEntries(sslCfgFile& cfg) {
    cfg.deleteEntry(kManager, kReplica);
    return 0;
}

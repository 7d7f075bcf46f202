// The authorization servers a configuration file lists: the multi-valued key "replica" of stanza
// "manager", one "host:port:rank:" entry each. The library's configuration functions write the
// entries (a fourth field, which they never write, follows the third colon and is kept as it
// is); the decision API reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace oxwire {

// The four fields of an entry: the text before its first, second and third colon and the rest
// after the third; fields the entry does not reach are empty.
std::array<std::string, 4> splitReplicaEntry(std::string_view entry);

struct ReplicaEntry {
    std::string host;
    std::uint16_t port = 0;
    std::uint32_t rank = 0;
};

// The entry read: the host must not be empty, the port is empty or 0..65535 (empty or 0 gives
// defaultPort), the rank empty (defaultRank) or 0..2147483647. false for anything else.
bool parseReplicaEntry(std::string_view entry, std::uint16_t defaultPort, std::uint32_t defaultRank,
                       ReplicaEntry& out);

}  // namespace oxwire

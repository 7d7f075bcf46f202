// oxacld's configuration file (oxacld.conf): the stanza file `oxadmin config configure` writes
// for a configured server (its account, key database and management server, replica.h's
// UpstreamConfig), and the settings of its own in [oxacld]:
//
//   [ssl]
//   ssl-listening-port = 7136     # where applications ask; 0 or none: 7136
//   [oxacld]
//   listen-address = 127.0.0.1    # loopback unless told otherwise
//   wait-seconds = 10             # how long one request for changes may wait on the management server
//   workers = 0                   # decisions computed at once; 0: one per core
#pragma once

#include "replica/upstream.h"

#include <cstdint>
#include <string>

namespace oxacld {

inline constexpr std::uint16_t kDefaultPort = 7136;

struct Config {
    oxreplica::UpstreamConfig upstream;
    std::string listenAddress = "127.0.0.1";
    std::uint16_t port = kDefaultPort;
    int waitSeconds = 10;
    int workers = 0;
};

// 0, or kDecisionConfigInvalid with the key at fault in why.
std::uint32_t readConfig(const std::string& file, Config& out, std::string& why);

}  // namespace oxacld

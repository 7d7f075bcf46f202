// What a decider reads from the application server's configuration file (the stanza file
// `oxadmin config configure` wrote for it):
//
//   [ssl]
//   ssl-keyfile = /opt/Ravelin/keytabs/web.kdb      # the server's key database (required)
//   ssl-keyfile-stash = /opt/Ravelin/keytabs/web.sth # its stash; none: the database's name with .sth
//   ssl-local-domain = Default                       # the domain (required)
//   [manager]
//   replica = acl1:7136:5:                           # the authorization servers, host:port:rank:
//   replica = acl2::10:                              # (at least one; port empty or 0: 7136, rank empty: 10)
//   [decision]
//   deadline-seconds = 2                             # 1..60: a server that does not answer within it is skipped
//   retry-seconds = 30                               # 1..3600: how long a skipped server is left alone
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxdecision {

inline constexpr int kDefaultDeadlineSeconds = 2;
inline constexpr int kDefaultRetrySeconds = 30;

struct ReplicaAddress {
    std::string host;
    std::uint16_t port = 0;
    std::uint32_t rank = 0;
};

struct Config {
    std::string keyFile, stashFile;  // mapped to this installation (rv_get_path)
    std::string domain;
    std::vector<ReplicaAddress> replicas;  // by rank, lowest first; equal ranks in file order
    int deadlineSeconds = kDefaultDeadlineSeconds;
    int retrySeconds = kDefaultRetrySeconds;
};

// Reads file into out: 0, or kDecisionConfigInvalid with the key at fault named in why.
std::uint32_t readConfig(const std::string& file, Config& out, std::string& why);

}  // namespace oxdecision

// oxmgrd.conf, the server's stanza file:
//
//   [oxmgrd]
//   domain = Default
//   listen-address = 127.0.0.1
//   port = 7135
//   log-file = oxmgrd.log
//   worker-threads = 8
//   read-timeout = 300
//   credential-lifetime = 3600
//
// log-file: a relative name is taken within the data directory. read-timeout: seconds an idle
// connection is kept. credential-lifetime: the default lifetime, in seconds, of the credentials
// `oxmgrd credential` mints.
// Values not in the file keep their defaults; a value out of range refuses the whole file.
#pragma once

#include <cstdint>
#include <string>

namespace oxmgrd {

struct ServerConfig {
    std::string domain = "Default";
    std::string listenAddress = "127.0.0.1";
    std::uint16_t port = 7135;
    std::string logFile = "oxmgrd.log";
    int workerThreads = 8;
    int readTimeoutSec = 300;
    std::uint32_t credentialLifetimeSec = 3600;
};

// 0 or kConfigInvalid; error names the file and the key at fault.
std::uint32_t loadServerConfig(const std::string& path, ServerConfig& out, std::string& error);
// 0 or kFileNotWritten.
std::uint32_t writeServerConfig(const std::string& path, const ServerConfig& config);

}  // namespace oxmgrd

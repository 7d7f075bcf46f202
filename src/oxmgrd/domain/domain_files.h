// What the offline tools (adduser, credential) share with the server: the data directory, its
// configuration and its log.
#pragma once

#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/server_config.h"
#include "oxmgrd/domain/server_log.h"

#include <cstdint>
#include <string>

namespace oxmgrd {

struct DomainFiles {
    DataDir dir;
    ServerConfig config;
    ServerLog log;
    explicit DomainFiles(const std::string& root) : dir(root) {}

    // Reads the configuration and opens the log (the tools work without one); 0 or a status.
    std::uint32_t load(std::string& detail) {
        if (std::uint32_t status = loadServerConfig(dir.config(), config, detail)) return status;
        dir.useStore(managementStore(dir, config));
        log.open(dir.resolve(config.logFile));
        return 0;
    }

    // The store of the domain named (empty: the management domain; secure domains by their
    // name, ignoring ASCII case) and its name as made; 0, or kDomainUnknown / a store status
    // with detail. After load().
    std::uint32_t findStore(const std::string& domain, std::string& path, std::string& name, std::string& detail);
};

}  // namespace oxmgrd

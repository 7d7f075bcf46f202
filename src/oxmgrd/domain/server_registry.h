// The servers registered in the domain (schema version 5), by name (ignoring ASCII case). The
// management server registers itself when it starts, under its host's name; serverRestore
// registers others.
#pragma once

#include "oxmgrd/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oxmgrd {

// Adds the record, or replaces the one of that name; registeredAt in seconds since 1970.
void restoreServer(Store& store, const ServerRecord& record, std::int64_t registeredAt);
// Adds or refreshes this server's own record: its address, version and mode; a description or
// principal an administrator restored are kept.
void registerSelf(Store& store, const ServerRecord& record, std::int64_t registeredAt);
std::optional<ServerRecord> findServer(Store& store, const std::string& name);
// Removes the record of that name; false when there was none.
bool deleteServer(Store& store, const std::string& name);
std::vector<std::string> listServers(Store& store);  // in name order

// The name the management server registers under: "oxmgrd-" and the host name up to its first
// dot ("oxmgrd-localhost" when the host has no usable name).
std::string ownServerName(std::string_view hostName);
// "major.minor.patch" as major * 10000 + minor * 100 + patch (parts past 99 are capped).
std::uint32_t versionNumber(std::string_view text);

}  // namespace oxmgrd

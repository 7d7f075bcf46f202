/*
 * Store wrappers for server records, plus two pure helpers: one derives this server's registration
 * name from a host name, and one packs a dotted version string into a single number.
 */
#include "oxmgrd/domain/server_registry.h"

#include "wire/directory_names.h"

#include <algorithm>
#include <string>

namespace oxmgrd {

void restoreServer(Store& store, const ServerRecord& r, std::int64_t registeredAt) {
    // This differs from registerSelf only in the last argument to putServer: false here, true
    // there.
    store.putServer(r, registeredAt, false);
}

// A restart keeps what an administrator set (description, principal) and refreshes the rest.
void registerSelf(Store& store, const ServerRecord& r, std::int64_t registeredAt) {
    store.putServer(r, registeredAt, true);
}

std::optional<ServerRecord> findServer(Store& store, const std::string& name) { return store.findServer(name); }

bool deleteServer(Store& store, const std::string& name) { return store.deleteServer(name); }

std::vector<std::string> listServers(Store& store) { return store.listServers(); }

std::string ownServerName(std::string_view hostName) {
    // When there is no dot, substr takes the whole name. Example: "db1.example.org" gives
    // "oxmgrd-db1". An empty host or one starting with '.' gives just "oxmgrd-" (7 characters),
    // which the size test rejects.
    std::string name = "oxmgrd-" + std::string(hostName.substr(0, hostName.find('.')));
    return name.size() > 7 && oxwire::isValidDirectoryName(name) && name.find(' ') == std::string::npos ? name
                                                                                                 : "oxmgrd-localhost";
}

std::uint32_t versionNumber(std::string_view text) {
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t i = 0;
    for (char c : text) {
        if (c == '.') {
            if (++i == 3) break;
        } else if (c >= '0' && c <= '9') {
            // Each part is capped at 99 after every digit, so it never exceeds 999 before the cap
            // and cannot overflow. Example: "1.150" gives minor 99.
            parts[i] = std::min<std::uint32_t>(parts[i] * 10 + static_cast<std::uint32_t>(c - '0'), 99);
        } else {
            break;
        }
    }
    // Example: "2.14.3-rc" stops at '-' and gives 21403. Missing parts count as 0, and a fourth
    // part is ignored.
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}  // namespace oxmgrd

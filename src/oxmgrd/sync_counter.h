// Counts the syncs the store asks of the file system, so that "durable" is shown rather than
// assumed: a thin VFS over SQLite's default one that forwards every call and counts xSync. Every
// store connection oxmgrd opens goes through it (Database).
#pragma once

#include <cstdint>

namespace oxmgrd {

// The name of the counting VFS, registered on first use (never the default VFS of the process).
const char* syncCountingVfs();

// Syncs of store files (database, WAL) since the process started.
std::uint64_t storeSyncs();

}  // namespace oxmgrd

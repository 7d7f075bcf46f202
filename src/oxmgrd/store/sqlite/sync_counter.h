// Counts the syncs the store asks of the file system, so that "durable" is shown rather than
// assumed: a thin VFS over SQLite's default one that forwards every call and counts xSync. Every
// store connection oxmgrd opens goes through it (Database); storeSyncs() (store.h) reads the count.
#pragma once

namespace oxmgrd::sqlite {

// The name of the counting VFS, registered on first use (never the default VFS of the process).
const char* syncCountingVfs();

}  // namespace oxmgrd::sqlite

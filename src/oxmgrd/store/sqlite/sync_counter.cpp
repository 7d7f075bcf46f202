#include "oxmgrd/store/sqlite/sync_counter.h"

#include "oxmgrd/store/store.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace oxmgrd::sqlite {

namespace {

std::atomic<std::uint64_t> syncs{0};
sqlite3_vfs* inner = nullptr;  // the default VFS, which does the work

// Our file: the inner VFS's file follows this header in the same allocation (szOsFile).
struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f)->real; }
const sqlite3_io_methods& io(sqlite3_file* f) { return *real(f)->pMethods; }

int xClose(sqlite3_file* f) { return io(f).xClose(real(f)); }
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return io(f).xRead(real(f), buf, n, off); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) { return io(f).xWrite(real(f), buf, n, off); }
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return io(f).xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) {
    const int rc = io(f).xSync(real(f), flags);
    if (rc == SQLITE_OK) syncs.fetch_add(1, std::memory_order_relaxed);
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return io(f).xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return io(f).xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return io(f).xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return io(f).xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return io(f).xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return io(f).xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { io(f).xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f).xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) { return io(f).xFetch(real(f), off, n, out); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return io(f).xUnfetch(real(f), off, p); }

// The methods of a given version (at most 3): those the inner file's version lacks are left out.
sqlite3_io_methods methodsFor(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    if (m.iVersion >= 2) {
        m.xShmMap = xShmMap;
        m.xShmLock = xShmLock;
        m.xShmBarrier = xShmBarrier;
        m.xShmUnmap = xShmUnmap;
    }
    if (m.iVersion >= 3) {
        m.xFetch = xFetch;
        m.xUnfetch = xUnfetch;
    }
    return m;
}

// One methods table per inner version (the default VFS uses one or two).
const sqlite3_io_methods* wrapped(const sqlite3_io_methods& in) {
    static const sqlite3_io_methods v1 = methodsFor(1);
    static const sqlite3_io_methods v2 = methodsFor(2);
    static const sqlite3_io_methods v3 = methodsFor(3);
    return in.iVersion <= 1 ? &v1 : in.iVersion == 2 ? &v2 : &v3;
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<CountedFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = inner->xOpen(inner, name, file->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set; the inner file's methods say whether it is open.
    if (file->real->pMethods) file->base.pMethods = wrapped(*file->real->pMethods);
    return rc;
}

// The calls that name a file by path go to the inner VFS as themselves.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return inner->xDelete(inner, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return inner->xAccess(inner, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return inner->xFullPathname(inner, name, n, out);
}

sqlite3_vfs counting;

void registerVfs() {
    inner = sqlite3_vfs_find(nullptr);
    if (!inner) throw std::runtime_error("SQLite has no default VFS");
    counting = *inner;
    counting.zName = "oxmgrd-counting";
    counting.szOsFile = static_cast<int>(sizeof(CountedFile)) + inner->szOsFile;
    counting.pNext = nullptr;
    counting.xOpen = xOpen;
    counting.xDelete = xDelete;
    counting.xAccess = xAccess;
    counting.xFullPathname = xFullPathname;
    // The rest (randomness, sleep, time, libraries) touch no file: the inner VFS's own calls,
    // with its pAppData, serve as they are.
    if (sqlite3_vfs_register(&counting, 0) != SQLITE_OK) throw std::runtime_error("the counting VFS cannot be registered");
}

}  // namespace

const char* syncCountingVfs() {
    static std::once_flag once;
    std::call_once(once, registerVfs);
    return counting.zName;
}

}  // namespace oxmgrd::sqlite

std::uint64_t oxmgrd::storeSyncs() { return oxmgrd::sqlite::syncs.load(std::memory_order_relaxed); }

/*
 * Reads the 32-byte protection key from its file, and creates that file first when nothing is at
 * the path. readOrCreateProtectionKey checks with lstat whether the path exists. When it does not,
 * createKeyFile writes fresh random bytes to a temporary file beside it and hard-links that into
 * place. Both cases then go through readProtectionKey, which opens without following links, checks
 * the open file's type, owner and mode, and reads exactly the key length. Every failure goes
 * through fail, which throws ZPropertiesIOException_6_0 naming the path and, when given, the
 * system error.
 */
#include "runtime/zutil/stanza_key_file.h"

#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_io.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oxrt::stanza {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int err = 0) {
    std::string msg = "protection key file " + path + ": " + what;
    if (err) msg += std::string(": ") + std::strerror(err);
    throw ZPropertiesIOException_6_0(msg);
}

// Short reads are allowed and EINTR is retried; end of file or an error before n bytes gives
// false. The last one-byte read must then hit end of file, so a 33-byte file is refused just like
// a 31-byte one.
bool readExactly(int fd, unsigned char* out, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

// Writes a new key to a private file beside path and links it into place; if another process got
// there first, its key stays.
void createKeyFile(const std::string& path) {
    std::string tempPath;
    UniqueFd fd(createTempBeside(path, tempPath));
    if (fd.get() < 0) fail(path, "cannot create", errno);
    TempFile temp(tempPath);
    ProtectionKey fresh;
    if (RAND_bytes(fresh.data(), kProtectionKeyBytes) != 1) fail(path, "no random bytes for a key");
    if (!writeAll(fd.get(), fresh.data(), kProtectionKeyBytes) || ::fsync(fd.get()) != 0)
        fail(path, "cannot write", errno);
    // link never replaces an existing file, unlike rename. EEXIST means another process created
    // the path first, so its key stays, and the caller's following read returns that key.
    if (::link(temp.path().c_str(), path.c_str()) != 0 && errno != EEXIST) fail(path, "cannot create", errno);
}

}  // namespace

void readProtectionKey(const std::string& path, ProtectionKey& key) {
    // O_NOFOLLOW makes open fail on a symbolic link. The checks below use fstat on this
    // descriptor, so they apply to the very file that is read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) fail(path, "cannot open", errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(path, "cannot stat", errno);
    if (!S_ISREG(st.st_mode)) fail(path, "not a regular file");
    if (st.st_uid != ::geteuid() && st.st_uid != 0) fail(path, "owned by another user");
    // Any group or other bit is refused: 0640 and 0604 fail, while 0600 and 0400 pass.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) fail(path, "readable or writable by group or others (must be 0600)");
    if (!readExactly(fd.get(), key.data(), kProtectionKeyBytes)) fail(path, "not a 32-byte key");
}

void readOrCreateProtectionKey(const std::string& path, ProtectionKey& key) {
    struct stat st {};
    // lstat sees a dangling symbolic link as existing, so no key is created through it; the
    // O_NOFOLLOW open then refuses it.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) fail(path, "cannot stat", errno);
        createKeyFile(path);
    }
    readProtectionKey(path, key);
}

}  // namespace oxrt::stanza

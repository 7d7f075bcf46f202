/*
 * Creates or loads the key file, which holds the magic followed by the key bytes, and keeps the
 * key in the object. create and load set loaded only on full success, and each buffer that held
 * key bytes is cleansed before returning.
 */
#include "oxmgrd/domain/master_key.h"

#include "runtime/svc/statuses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

namespace oxmgrd {

namespace {

constexpr char kMagic[8] = {'O', 'X', 'M', 'K', 'E', 'Y', '0', '1'};
constexpr std::size_t kFileSize = sizeof kMagic + MasterKey::kSize;

// Loops over short writes and EINTR; a write of zero bytes or any other error gives false.
bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

MasterKey::~MasterKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

std::uint32_t MasterKey::create(const std::string& path) {
    std::uint8_t file[kFileSize];
    std::memcpy(file, kMagic, sizeof kMagic);
    if (RAND_priv_bytes(file + sizeof kMagic, static_cast<int>(kSize)) != 1) return oxstatus::kMasterKeyUnusable;
    // O_EXCL makes an existing path fail rather than be overwritten, and O_NOFOLLOW refuses a
    // symbolic link.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0 && writeAll(fd, file, sizeof file) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    // On failure the file this call created is removed, so no partial key file is left behind.
    if (ok) {
        std::memcpy(bytes_.data(), file + sizeof kMagic, kSize);
        loaded_ = true;
    } else if (fd >= 0) {
        ::unlink(path.c_str());
    }
    OPENSSL_cleanse(file, sizeof file);
    return ok ? 0 : oxstatus::kMasterKeyUnusable;
}

std::uint32_t MasterKey::load(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return oxstatus::kMasterKeyUnusable;
    struct stat st {};
    // The buffer is one byte larger than the format, so a longer file reads more than kFileSize
    // and is refused.
    std::uint8_t file[kFileSize + 1];
    ssize_t n = -1;
    // Only a regular file with no group or other permission bits is read; otherwise n stays -1.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0) {
        do n = ::read(fd, file, sizeof file);
        while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    bool ok = n == static_cast<ssize_t>(kFileSize) && std::memcmp(file, kMagic, sizeof kMagic) == 0;
    if (ok) {
        std::memcpy(bytes_.data(), file + sizeof kMagic, kSize);
        loaded_ = true;
    }
    OPENSSL_cleanse(file, sizeof file);
    return ok ? 0 : oxstatus::kMasterKeyUnusable;
}

void MasterKey::setForTesting(const std::array<std::uint8_t, kSize>& bytes) {
    bytes_ = bytes;
    loaded_ = true;
}

}  // namespace oxmgrd

/*
 * Encodes and decodes the stash format described in stash.h: magic, a little-endian length, then a
 * random mask and the password XORed with it. readStash reads through readKeyFile with a size
 * bound, refuses a file open to group or others, and checks the length against the file size
 * before unmasking.
 */
#include "runtime/ikm/stash.h"

#include "runtime/ikm/key_files.h"
#include "runtime/ikm/keydb.h"
#include "runtime/ikm/status.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/secret.h"

#include <openssl/rand.h>

#include <cstring>
#include <vector>

namespace oxikm {

namespace {

constexpr char kMagic[8] = {'R', 'V', 'S', 'T', 'A', 'S', 'H', '1'};
constexpr std::size_t kHeader = sizeof kMagic + 2;
constexpr std::size_t kMaxPassword = 1024;

}  // namespace

// Example: "keys/a.kdb" gives "keys/a.sth", while "a.db" gives "a.db.sth".
std::string stashFileFor(const std::string& kdbPath) {
    constexpr std::string_view ext = ".kdb";
    if (kdbPath.size() >= ext.size() && kdbPath.compare(kdbPath.size() - ext.size(), ext.size(), ext) == 0)
        return kdbPath.substr(0, kdbPath.size() - ext.size()) + ".sth";
    return kdbPath + ".sth";
}

std::string encodeStash(const std::string& password) {
    const std::size_t n = password.size();
    if (n == 0 || n > kMaxPassword) return {};
    std::string out(kHeader + 2 * n, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    // Length low byte first: n = 300 (0x12C) stores 0x2C then 0x01.
    out[8] = static_cast<char>(n & 0xFF);
    out[9] = static_cast<char>(n >> 8);
    auto* mask = reinterpret_cast<unsigned char*>(out.data() + kHeader);
    if (RAND_bytes(mask, static_cast<int>(n)) != 1) return {};
    for (std::size_t i = 0; i < n; ++i) out[kHeader + n + i] = static_cast<char>(password[i] ^ static_cast<char>(mask[i]));
    return out;
}

std::uint32_t readStash(const std::string& path, std::string& password) {
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    // The bound is the largest valid file, 10 + 2 * 1024 = 2058 bytes, so a longer file fails
    // before any allocation.
    if (!detail::readKeyFile(path, kHeader + 2 * kMaxPassword, bytes, st)) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 4, "stash file %s cannot be read", path.c_str());
        return kStashInvalid;
    }
    std::uint32_t status = 0;
    // The mode is judged before the contents, so an exposed stash is refused even when well
    // formed, and password is then left unchanged.
    if (st.st_mode & 077) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "stash file %s refused: group or others have access (mode %o)",
                 path.c_str(), static_cast<unsigned>(st.st_mode & 0777));
        status = kStashExposed;
    } else if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        status = kStashInvalid;
    } else {
        std::size_t n = bytes[8] | (static_cast<std::size_t>(bytes[9]) << 8);
        // The stored length must match the file exactly: n = 4 needs 10 + 8 = 18 bytes.
        if (n == 0 || n > kMaxPassword || bytes.size() != kHeader + 2 * n) {
            status = kStashInvalid;
        } else {
            password.assign(n, '\0');
            for (std::size_t i = 0; i < n; ++i)
                password[i] = static_cast<char>(bytes[kHeader + i] ^ bytes[kHeader + n + i]);
        }
    }
    if (status == kStashInvalid) RV_TRACE(rv_ras_svc_handle, kTraceSub, 4, "stash file %s is not valid", path.c_str());
    oxrt::wipe(bytes);
    return status;
}

}  // namespace oxikm

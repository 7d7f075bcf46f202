/*
 * Reads and replaces stanza files through POSIX descriptors, with UniqueFd and TempFile releasing
 * descriptors and temporary files on every way out, exceptions included. readStanzaFile reads a
 * regular file in chunks and stops at the size limit. replaceFile resolves a symbolic link, writes
 * a temporary file beside the target, copies the old mode and owner, flushes it and renames it
 * over the target.
 */
#include "runtime/zutil/stanza_file_io.h"

#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_document.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace oxrt::stanza {
namespace {

// Every I/O failure throws with the path, what was attempted and strerror's text for err.
[[noreturn]] void fail(const std::string& path, const char* what, int err) {
    throw ZPropertiesIOException_6_0(path + ": " + what + ": " + std::strerror(err));
}

// "a" gives ".", "/a" gives "/", and "x/y/z" gives "x/y".
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; a failure here leaves a correct file, so it is not reported.
void syncDirectory(const std::string& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// The file a write to path must replace: the target of a symbolic link, else path itself.
std::string writeTarget(const std::string& path) {
    std::error_code ec;
    // A path that is not a link, or whose status cannot be read, is used as it is.
    if (!std::filesystem::is_symlink(path, ec)) return path;
    // canonical follows the whole chain of links, so a link to a link resolves to the final file.
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) fail(path, "cannot resolve symbolic link", ec.value());
    return target.string();
}

}  // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

bool UniqueFd::close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

TempFile::~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

int createTempBeside(const std::string& path, std::string& tempPath) {
    // For "/etc/app.conf" the template is "/etc/.app.conf.XXXXXX"; mkostemp replaces the Xs in
    // tempPath itself.
    std::string base = path.substr(path.rfind('/') + 1);  // npos + 1 == 0
    tempPath = directoryOf(path) + "/." + base + ".XXXXXX";
    return ::mkostemp(tempPath.data(), O_CLOEXEC);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, p, size);
        // A write interrupted by a signal is retried, and a short write continues where it
        // stopped.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string readStanzaFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(path, "cannot open", errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(path, "cannot stat", errno);
    // Directories and other non-regular files are refused before any read, with EISDIR or EINVAL
    // as the reason.
    if (!S_ISREG(st.st_mode)) fail(path, "cannot read", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    std::string text;
    char buf[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd.get(), buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(path, "cannot read", errno);
        if (got == 0) return text;
        // Checked before appending, so no more than the limit is ever held.
        if (text.size() + static_cast<std::size_t>(got) > kMaxDocumentBytes)
            throw ZPropertiesInvalidDataException_6_0(path + ": larger than the 16 MiB a stanza file may hold");
        text.append(buf, static_cast<std::size_t>(got));
    }
}

void replaceFile(const std::string& path, std::string_view content) {
    const std::string target = writeTarget(path);
    std::string tempPath;
    UniqueFd fd(createTempBeside(target, tempPath));
    if (fd.get() < 0) fail(path, "cannot create a file in its directory", errno);
    // From here on any throw removes the temporary file.
    TempFile temp(tempPath);

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // Permission bits including setuid, setgid and sticky are copied; without an old file the
        // temporary keeps the 0600 it was created with.
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) fail(path, "cannot set mode", errno);
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Not allowed to give the file away: it stays ours, with the old mode.
        }
    }
    if (!writeAll(fd.get(), content.data(), content.size())) fail(path, "cannot write", errno);
    // The data reaches disk before the rename, so a crash after the rename cannot leave an empty
    // or partial file under the target's name.
    if (::fsync(fd.get()) != 0) fail(path, "cannot write", errno);
    if (!fd.close()) fail(path, "cannot write", errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) fail(path, "cannot replace", errno);
    // After the rename the temporary name no longer exists, so the guard must not unlink it.
    temp.release();
    syncDirectory(directoryOf(target));
}

std::string canonicalFileName(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    // Falls back to a lexically normalized absolute path, and to the path unchanged if even that
    // fails.
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return ec ? path : p.string();
}

}  // namespace oxrt::stanza

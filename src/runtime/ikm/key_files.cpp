/*
 * Reads key files with a size bound and replaces files through temporary files written beside
 * them. readKeyFile opens the path without following a final symbolic link and reads a regular
 * file in full. PendingFile writes a mkstemp file, syncs it, and renames it over its target on
 * commit; otherwise its destructor unlinks it. replacePair changes two files together by making a
 * commit record durable between the writes and the renames. recoverPair, run before a pair is read
 * or written, finishes the renames a durable record names, or removes temporaries a save left
 * before its record.
 */
#include "runtime/ikm/key_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace oxikm::detail {

namespace {

// Owns a descriptor and closes it when it leaves scope, so each early return in this file releases
// it; -1 means none.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The directory part of path, opened to fsync a rename: "x/y/z" gives "x/y", "/z" gives "/", and a
// bare "z" gives ".".
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool readKeyFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, struct stat& st) {
    Fd f;
    // O_NOFOLLOW makes open fail when the last component is a symbolic link; fstat on the open
    // descriptor then checks the same file that is read.
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return false;
    out.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(f.fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

PendingFile::~PendingFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool PendingFile::write(const std::string& target, const std::uint8_t* data, std::size_t size) {
    std::string name = target + ".XXXXXX";
    Fd f;
    f.fd = ::mkstemp(name.data());  // creates the file with mode 0600
    if (f.fd < 0) return false;
    // The temporary name is recorded before any data goes in, so the destructor unlinks it if a
    // later write, fchmod or fsync fails.
    temp_ = name;
    target_ = target;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(f.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fchmod(f.fd, 0600) == 0 && ::fsync(f.fd) == 0;
}

int g_replacePairStopsAfter = 0;

namespace {

void syncDirectory(const std::string& path) {
    Fd dir;
    dir.fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) ::fsync(dir.fd);
}

std::string commitRecordOf(const std::string& target) { return target + ".commit"; }

// A pending file of target is named target + "." + six characters (mkstemp's), beside it.
bool isPendingOf(const std::string& target, const std::string& path) {
    // Example: target "a.kdb" (5 characters) matches "a.kdb.Xy12Zq" (12 = 5 + 7, no '/' after the
    // prefix), but not the commit record "a.kdb.commit" and not "a.kdb.old/x1".
    return path.size() == target.size() + 7 && path.compare(0, target.size() + 1, target + ".") == 0 &&
           path.find('/', target.size()) == std::string::npos && path.compare(target.size() + 1, 6, "commit") != 0;
}

// Removes the pending files of target (left by a save that did not reach its switch).
void removePending(const std::string& target) {
    const std::string dir = directoryOf(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (isPendingOf(base, name)) ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(d);
}

}  // namespace

bool replacePair(PendingFile& first, PendingFile& second) {
    if (first.temp().empty() || second.temp().empty()) return false;
    if (g_replacePairStopsAfter == 1) {
        first.keep();
        second.keep();
        return false;
    }
    // The switch: once this record is durable, the new pair is the one that counts.
    PendingFile record;
    // The record holds temp and target of each file, one per line, in the order recoverPair reads
    // them back.
    const std::string text =
        first.temp() + "\n" + first.target() + "\n" + second.temp() + "\n" + second.target() + "\n";
    if (!record.write(commitRecordOf(first.target()), reinterpret_cast<const std::uint8_t*>(text.data()),
                      text.size()) ||
        !record.commit())
        return false;
    // The names are copied first because keep() clears them; after keep() the destructors no
    // longer unlink temporaries that the durable record now names.
    const std::string firstTemp = first.temp(), secondTemp = second.temp();
    first.keep();
    second.keep();
    if (g_replacePairStopsAfter == 2) return false;
    const bool firstMoved = std::rename(firstTemp.c_str(), first.target().c_str()) == 0;
    if (g_replacePairStopsAfter == 3) return false;
    const bool secondMoved = std::rename(secondTemp.c_str(), second.target().c_str()) == 0;
    syncDirectory(first.target());
    syncDirectory(second.target());
    // A rename that failed is retried from the record at the next load.
    if (!firstMoved || !secondMoved) return false;
    ::unlink(commitRecordOf(first.target()).c_str());
    syncDirectory(first.target());
    return true;
}

void recoverPair(const std::string& target, const std::string& secondTarget) {
    std::ifstream in(commitRecordOf(target));
    if (in) {
        std::string lines[4];
        for (std::string& line : lines) std::getline(in, line);
        // Only a record this code wrote is followed: each temporary file is a pending file of its
        // target, and the targets are the pair asked for.
        const bool valid = lines[1] == target && lines[3] == secondTarget && isPendingOf(target, lines[0]) &&
                           isPendingOf(secondTarget, lines[2]);
        if (valid) {
            // A temporary that no longer exists was renamed before the crash, so only the renames
            // not yet done are repeated, first file before second.
            for (int i : {0, 2})
                if (::access(lines[i].c_str(), F_OK) == 0) std::rename(lines[i].c_str(), lines[i + 1].c_str());
            syncDirectory(target);
            syncDirectory(secondTarget);
        }
        ::unlink(commitRecordOf(target).c_str());
        syncDirectory(target);
    }
    removePending(target);
    removePending(secondTarget);
}

bool PendingFile::commit() {
    if (temp_.empty() || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    // Cleared once the rename succeeded, so the destructor does not unlink a name that no longer
    // holds the pending file.
    temp_.clear();
    // Make the rename itself durable.
    Fd dir;
    dir.fd = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

}  // namespace oxikm::detail

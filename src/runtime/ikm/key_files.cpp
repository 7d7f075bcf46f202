#include "runtime/ikm/key_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace oxikm::detail {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool readKeyFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, struct stat& st) {
    Fd f;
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

bool PendingFile::commit() {
    if (temp_.empty() || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    // Make the rename itself durable.
    Fd dir;
    dir.fd = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

}  // namespace oxikm::detail

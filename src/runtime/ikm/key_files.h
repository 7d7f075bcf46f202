// File handling shared by the key database and its stash: bounded reads and replacement through
// a temporary file, so a reader never sees half a key file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oxikm::detail {

// Reads a regular file of at most maxBytes; st receives its status. False on any failure.
bool readKeyFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, struct stat& st);

// A file written beside its target (mode 0600, flushed to disk) that replaces the target only
// on commit(); dropped when not committed. Two of them let a database and its stash be written
// fully before either is replaced.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    bool write(const std::string& target, const std::uint8_t* data, std::size_t size);
    bool commit();

private:
    std::string target_;
    std::string temp_;
};

}  // namespace oxikm::detail

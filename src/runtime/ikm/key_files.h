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

    const std::string& target() const { return target_; }
    const std::string& temp() const { return temp_; }
    // The temporary file is no longer this object's to drop (a commit record names it).
    void keep() { temp_.clear(); }

private:
    std::string target_;
    std::string temp_;
};

// Replaces two files together or not at all (a key database and its stash). Both are written
// and synced as pending files; then a commit record "<first target>.commit" naming both is made
// durable (the switch); then both are renamed into place and the record goes. A crash before the
// switch leaves the old pair (and recoverPair removes the pending files); after it, recoverPair
// finishes the renames. 0, or false when something failed before the switch (nothing replaced).
bool replacePair(PendingFile& first, PendingFile& second);

// Brings the pair whose first file is target to one consistent state after a crash: finishes a
// switch that a commit record shows was made, else removes pending files left beside the targets.
// secondTarget is the other file of the pair.
void recoverPair(const std::string& target, const std::string& secondTarget);

// For tests: replacePair stops (as a crash would) after this step, 0 never: 1 the pending files
// written, 2 the commit record made, 3 the first rename done.
extern int g_replacePairStopsAfter;

}  // namespace oxikm::detail

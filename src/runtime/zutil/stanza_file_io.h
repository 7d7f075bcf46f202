// File handling of stanza files: bounded reads, and writes that replace a file in one step.
// Failures throw ZPropertiesIOException_6_0 naming the file and the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace oxrt::stanza {

// Closes a descriptor when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return fd_; }
    // Closes now; false (errno set) when the close reports an error, such as a failed write-back.
    bool close();

private:
    int fd_;
};

// Removes a file when it goes out of scope, unless released.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

// Creates a file of mode 0600 beside path (same directory, so a rename can replace path) and
// returns its descriptor; its name goes to tempPath.
int createTempBeside(const std::string& path, std::string& tempPath);

bool writeAll(int fd, const void* data, std::size_t size);

// The whole file. A file over kMaxDocumentBytes throws ZPropertiesInvalidDataException_6_0.
std::string readStanzaFile(const std::string& path);

// Writes content to a new file in path's directory and renames it over path, so that readers and
// a crash see the old file or the new one, never a part. The new file keeps the old one's mode
// (and owner, where allowed); a new file gets mode 0600. A symbolic link at path stays and the
// file it points to is replaced.
void replaceFile(const std::string& path, std::string_view content);

// An absolute, normalized form of path with symbolic links resolved as far as the path exists:
// two spellings of one file give the same text.
std::string canonicalFileName(const std::string& path);

}  // namespace oxrt::stanza

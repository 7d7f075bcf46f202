// kdbFileSet: the names of a server's key files, and the checks and clean-up that go with them.
// A set is checked as a whole before anything in it is deleted.
#include <oxadmin/config.h>

#include "adminapi/config/kdb_paths.h"

#include "runtime/ikm/keydb.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Trace subcomponent that raise uses when it reports a thrown kdbFileSetError.
constexpr unsigned kTraceSub = 7;

// Traces the throw, then throws an error built from code and name; being [[noreturn]] lets
// deleteFile end after the call without a return.
[[noreturn]] void raise(std::uint32_t code, const char* name) {
    RV_TRACE(bca_svc_handle, kTraceSub, 9, "%s Exception thrown. \n", "kdbFileSetError");
    throw kdbFileSetError(code, name);
}

char* dup(const std::string& s) { return ::strdup(s.c_str()); }

// True only for a non-null path that stat can reach; a null path is never passed to stat.
bool present(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0;
}

}  // namespace

// The message is formatted once from code and name (an empty name when null) and owned by the
// error, so copies duplicate it rather than share it.
kdbFileSetError::kdbFileSetError(std::uint32_t c, const char* name)
    : msg(::strdup(rv_sprintf_utf8(c, name ? name : "").c_str())), code(c) {}
kdbFileSetError::kdbFileSetError(const kdbFileSetError& other)
    : msg(other.msg ? ::strdup(other.msg) : nullptr), code(other.code) {}
// The self check matters: without it msg would be freed and then read back as the source.
kdbFileSetError& kdbFileSetError::operator=(const kdbFileSetError& other) {
    if (this != &other) {
        std::free(msg);
        msg = other.msg ? ::strdup(other.msg) : nullptr;
        code = other.code;
    }
    return *this;
}
kdbFileSetError::~kdbFileSetError() { std::free(msg); }

// Copies path and cuts the copy at its last slash, so "keys/srv.kdb" gives "keys".
char* getDirName(const char* path) {
    if (!path) return nullptr;
    char* copy = ::strdup(path);
    // "/" never occurs inside a UTF-8 multibyte character, so a byte search finds the last one.
    if (char* slash = copy ? std::strrchr(copy, '/') : nullptr) *slash = '\0';
    return copy;
}

int canWriteDir(const char* dir) {
    struct stat st {};
    // The owner's bits decide, whoever the caller is (the superuser too).
    if (!dir || ::stat(dir, &st) != 0 || (st.st_mode & (S_IFDIR | S_IWUSR | S_IXUSR)) != (S_IFDIR | S_IWUSR | S_IXUSR) ||
        !S_ISDIR(st.st_mode))
        raise(oxstatus::kKeyPathNotWritable, dir);
    return 1;
}

kdbFileSet::kdbFileSet() = default;

// A null kdbFile leaves every name as the default constructor does; the stash name is derived from
// the key database name by oxikm::stashFileFor.
kdbFileSet::kdbFileSet(const char* kdbFile) {
    if (!kdbFile) return;
    kdbf = ::strdup(kdbFile);
    sthf = dup(oxikm::stashFileFor(kdbFile));
    dir = getDirName(kdbFile);
}

// Builds the names from one stem: prefix "k/" and base "srv" give "k/srv.kdb", "k/srv.sth",
// "k/srv.rdb", "k/srv.crl" and dir "k". The certificate name is set only when certFile is given,
// and it gets the prefix but no extension.
kdbFileSet::kdbFileSet(const char* prefix, const char* base, const char* certFile) {
    const std::string stem = std::string(prefix ? prefix : "") + (base ? base : "");
    kdbf = dup(stem + ".kdb");
    sthf = dup(stem + ".sth");
    rdbf = dup(stem + ".rdb");
    crlf = dup(stem + ".crl");
    dir = getDirName(kdbf);
    if (certFile) certf = dup(std::string(prefix ? prefix : "") + certFile);
}

kdbFileSet::kdbFileSet(sslCfgFile& cfg, int checkWrite) {
    ZUTF8String_6_0 name;
    cfg.getKdbFileName(name);
    // Both of these checks run before any name is allocated, so nothing needs freeing when they
    // throw.
    if (!*name.getChars()) raise(oxstatus::kNoKeyFile, cfg.fileName());
    if (!present(name.getChars())) raise(oxstatus::kKeyFileMissing, name.getChars());
    dir = getDirName(name.getChars());
    kdbf = ::strdup(name.getChars());
    sthf = dup(oxikm::stashFileFor(name.getChars()));
    if (!dir || !kdbf || !sthf) return;
    try {
        // The stash must exist as well; with checkWrite the directory and both files are tested
        // before the constructor returns.
        if (!present(sthf)) raise(oxstatus::kKeyFileMissing, sthf);
        if (checkWrite) {
            canWriteDir(dir);
            canWrite(kdbf);
            canWrite(sthf);
        }
    } catch (...) {
        // A constructor that throws runs no destructor: the names go here.
        for (char* p : {dir, kdbf, sthf}) std::free(p);
        throw;
    }
}

kdbFileSet::~kdbFileSet() {
    for (char* p : {dir, kdbf, sthf, rdbf, crlf, certf}) std::free(p);
}

int kdbFileSet::canWrite(const char* file) {
    // A file that does not exist yet passes here, since the directory check covers creating it.
    if (!present(file)) return 1;
    // access tests with the real user and group IDs and open with the effective ones, so both must
    // allow writing. The descriptor is only a probe and is closed at once.
    if (::access(file, W_OK) != 0) raise(oxstatus::kKeyPathNotWritable, file);
    const int fd = ::open(file, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) raise(oxstatus::kKeyFileCannotOpen, file);
    ::close(fd);
    return 1;
}

int kdbFileSet::canWrite() {
    canWriteDir(dir);
    // Null names pass, because present rejects them before any test.
    for (const char* f : {kdbf, sthf, rdbf, crlf, certf}) canWrite(f);
    return 1;
}

int kdbFileSet::deleteFile(const char* file) {
    // A null name or a file that is already gone counts as deleted; errno is read only when unlink
    // failed.
    if (!file || ::unlink(file) == 0 || errno == ENOENT) return 1;
    raise(oxstatus::kKeyPathNotWritable, file);
}

int kdbFileSet::cleanFiles() {
    // A failed check throws before the first unlink, so a set that fails the check loses no file.
    canWrite();
    for (const char* f : {kdbf, sthf, rdbf, crlf, certf}) deleteFile(f);
    return 0;
}

int kdbFileSet::chmodAll() {
    // The names are set to owner read and write only; a failed chmod is ignored.
    for (const char* f : {kdbf, certf, sthf})
        if (f) (void)::chmod(f, S_IRUSR | S_IWUSR);
    // The .rdb and .crl files are removed; a failure is traced and swallowed, and the call still
    // returns 0.
    try {
        deleteFile(rdbf);
        deleteFile(crlf);
    } catch (const kdbFileSetError&) {
        RV_TRACE(bca_svc_handle, kTraceSub, 9, "%s Exception caught. \n", "kdbFileSetError");
    }
    return 0;
}

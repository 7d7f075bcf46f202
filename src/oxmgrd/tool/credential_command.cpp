// oxmgrd credential: the operator mints a delegated credential with the server's master key. Only
// whoever can read the data directory can do this; there is no over-the-wire way to get one.
#include "oxmgrd/domain/credentials.h"
#include "oxmgrd/domain/domain_files.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"
#include "runtime/zutil/utc_time.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>

namespace oxmgrd {

namespace {

// Writes bytes to path (mode 0600), replacing it through a temporary file.
bool writePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary name is fixed beside path. O_EXCL makes the open fail when a file of that name
    // already exists, and O_NOFOLLOW refuses a link there.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // A short write counts as failure. The bytes are synced before the rename, so the file that
    // replaces path is complete.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    // close runs even after a failed write so the descriptor is released, and a failing close also
    // fails the write.
    ok = ::close(fd) == 0 && ok;
    // The rename replaces path in one step, so a reader sees either the old file or the new one.
    // On any failure the temporary file is unlinked.
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

int runCredential(const Options& o) {
    const std::string user = o.get("user");
    if (user.empty()) return reportUsage("--user NAME is required");
    DomainFiles domain(o.get("data"));
    std::string detail;
    if (std::uint32_t status = domain.load(detail)) return reportFailure(status, detail);
    // The lifetime defaults to the configuration's value, and --lifetime overrides it within 1 to
    // kMaxCredentialLifetime seconds.
    std::uint64_t lifetime = domain.config.credentialLifetimeSec;
    if (o.has("lifetime")) {
        std::optional<std::uint64_t> n = parseNumber(o.get("lifetime"), 1, kMaxCredentialLifetime);
        if (!n) return reportUsage("--lifetime: 1 to " + std::to_string(kMaxCredentialLifetime) + " seconds");
        lifetime = *n;
    }

    MasterKey key;
    if (std::uint32_t status = key.load(domain.dir.masterKey())) return reportFailure(status, domain.dir.masterKey());
    std::string principal;
    try {
        std::unique_ptr<Store> store = Store::open(domain.dir.store(), Store::Mode::Existing);
        Transaction tx(*store, false);
        std::optional<Principal> p = store->findPrincipal(user);
        // A missing principal and one without kAccountValid get the same kUserUnknown answer; the
        // name given is passed through printable() for the message.
        if (!p || !(p->flags & kAccountValid)) return reportFailure(oxstatus::kUserUnknown, printable(user));
        // The credential and the messages use the loginId the store holds, not the text given in
        // --user.
        principal = p->loginId;
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }

    const std::uint64_t now = static_cast<std::uint64_t>(std::time(nullptr));
    std::vector<std::uint8_t> credential = issueCredential(key, principal, now, lifetime);
    if (credential.empty()) return reportFailure(oxstatus::kKeyOperationFailed, "the credential could not be made");
    const std::string expires = oxrt::utcTime(now + lifetime);
    if (o.has("out")) {
        const std::string out = o.get("out");
        bool ok = writePrivateFile(out, credential);
        oxrt::wipe(credential);
        if (!ok) return reportFailure(oxstatus::kFileNotWritten, out);
        std::printf("oxmgrd: credential for \"%s\", valid until %s, written to %s\n", principal.c_str(),
                    expires.c_str(), out.c_str());
    } else {
        // Base64 on standard output, for a pipe; the note goes to standard error.
        std::string text(4 * ((credential.size() + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), credential.data(),
                                static_cast<int>(credential.size()));
        oxrt::wipe(credential);
        // EVP_EncodeBlock returns the length without the NUL, and resize drops the NUL. A
        // non-positive result leaves the text empty.
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        std::printf("%s\n", text.c_str());
        // stdout is flushed before the text is wiped, and before the note goes to standard error.
        std::fflush(stdout);
        oxrt::wipe(text);
        std::fprintf(stderr, "oxmgrd: credential for \"%s\", valid until %s\n", principal.c_str(), expires.c_str());
    }
    // The log records the user, lifetime and expiry, never the credential bytes.
    domain.log.write("credential issued user=%s lifetime=%llus expires=%s", principal.c_str(),
                     static_cast<unsigned long long>(lifetime), expires.c_str());
    return 0;
}

}  // namespace oxmgrd

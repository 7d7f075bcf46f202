/*
 * Loads the client configuration from a stanza file into an MTSEnvironment, all or nothing. The
 * file is parsed first, then each known key is read through a Reader into a copy of the current
 * values. The Reader stops reading after the first invalid value, and only a fully valid copy
 * replaces the object. Keys absent from the file leave the copied default or earlier value in
 * place.
 */
#include "runtime/mts/environment.h"

#include "runtime/ikm/trace_sub.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <charconv>

namespace {

using oxikm::kTraceSub;  // ras: configuration files and key databases

// Inclusive bounds, compared against the parsed 64-bit value before it is narrowed to the field's
// type.
struct Range {
    std::uint64_t min, max;
};
constexpr Range kPortRange{1, 65535};
constexpr Range kConnectTimeoutRange{1, 3600};
constexpr Range kReadTimeoutRange{1, 86400};
// 1u << 30 is 1073741824 bytes; every maximum here fits the int or uint32 field it is stored in.
constexpr Range kMessageSizeRange{1024, 1u << 30};

// The file's values, checked; the first invalid one is named (never shown: it could be a secret).
class Reader {
public:
    Reader(const ZStanzaFileProperties_6_0& file, const char* path) : file_(file), path_(path) {}

    bool ok() const { return ok_; }

    // An absent key leaves out untouched. Once one value has failed, later calls do nothing, so
    // only the first invalid key is traced.
    void text(const char* stanza, const char* key, std::string& out, bool mayBeEmpty = true) {
        if (!ok_ || !file_.exists(stanza, key)) return;
        std::string value = file_.getValue(stanza, key).str();
        if (value.empty() && !mayBeEmpty) return fail(stanza, key);
        out = std::move(value);
    }

    void path(const char* stanza, const char* key, std::string& out) {
        if (!ok_ || !file_.exists(stanza, key)) return;
        std::string value;
        // Reuses text with mayBeEmpty false, so an empty file name fails; only a valid name is
        // mapped by rv_get_path.
        text(stanza, key, value, false);
        if (ok_) out = rv_get_path(value.c_str());
    }

    template <typename T>
    void number(const char* stanza, const char* key, Range range, T& out) {
        if (!ok_ || !file_.exists(stanza, key)) return;
        std::string value = file_.getValue(stanza, key).str();
        std::uint64_t n = 0;
        // from_chars accepts only decimal digits, with no sign or spaces, and a value too big for
        // 64 bits sets ec. For example, "7135" parses to 7135 and passes 1..65535, while "70000"
        // or "60s" fails.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < range.min || n > range.max)
            return fail(stanza, key);
        out = static_cast<T>(n);
    }

private:
    void fail(const char* stanza, const char* key) {
        ok_ = false;
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "%s: [%s] %s is not valid", path_, stanza, key);
    }

    const ZStanzaFileProperties_6_0& file_;
    const char* path_;
    bool ok_ = true;
};

}  // namespace

std::uint32_t MTSEnvironment::load(const char* path) {
    if (!path || !*path) return oxstatus::kClientConfigUnreadable;
    ZStanzaFileProperties_6_0 file;
    try {
        file.load(path);
    } catch (const ZPropertiesInvalidDataException_6_0& e) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "client configuration: %s", e.what());
        return oxstatus::kClientConfigNotStanza;
    } catch (const ZException_6_0& e) {
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "client configuration: %s", e.what());
        return oxstatus::kClientConfigUnreadable;
    }

    // Work on a copy: an invalid value returns before the assignment at the end, so a failed load
    // changes nothing.
    MTSEnvironment next = *this;
    try {
        Reader r(file, path);
        r.text("manager", "master-host", next.server_, false);
        r.number("manager", "master-port", kPortRange, next.port_);
        r.text("manager", "management-domain", next.mgmtDomain_);
        r.text("manager", "local-domain", next.localDomain_);
        r.path("ssl", "ssl-keyfile", next.keyringFile_);
        r.path("ssl", "ssl-keyfile-stash", next.keyringStash_);
        r.number("transport", "connect-timeout", kConnectTimeoutRange, next.connectTimeoutSec_);
        r.number("transport", "read-timeout", kReadTimeoutRange, next.readTimeoutSec_);
        r.number("transport", "max-message-size", kMessageSizeRange, next.maxMessage_);
        if (!r.ok()) return oxstatus::kClientConfigValueInvalid;
    } catch (const ZException_6_0& e) {
        // A protected value that cannot be decrypted; the message names the key, not the value.
        RV_TRACE(rv_ras_svc_handle, kTraceSub, 1, "client configuration: %s", e.what());
        return oxstatus::kClientConfigValueInvalid;
    }
    *this = std::move(next);
    return 0;
}

/*
 * Reads and writes the protected-object record that pobj.h declares, and packs diagnostic codes.
 * Encoding writes the version byte and then the fields in a fixed order through wire::Writer.
 * Decoding reads them back in that same order through wire::Reader, checks each field, and only
 * then builds the result.
 */
#include "runtime/azn/pobj.h"

#include "runtime/names/wire.h"
#include "runtime/svc/statuses.h"

#include <new>

namespace {

bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace

std::string rvAsnEncodeObj(const RvPobj& pobj) {
    std::vector<std::uint8_t> out;
    // reserve only sets the vector's starting capacity; the writer still appends past it as
    // needed.
    out.reserve(1 + 4 + pobj.name.size() + 4 + 4 + pobj.description.size() + 1);
    wire::Writer w(out);
    w.u8(kPobjVersion);
    w.text(pobj.name);
    w.i32(pobj.type);
    w.text(pobj.description);
    w.u8(pobj.is_policy_attachable ? 1 : 0);
    return std::string(out.begin(), out.end());
}

std::uint32_t rvAsnDecodeObj(const void* bytes, std::size_t len, RvPobj& out) {
    // A null pointer with a nonzero length is reported as invalid, and a null pointer with zero
    // length as truncated.
    if (!bytes) return len ? oxstatus::kDecodeInvalid : oxstatus::kDecodeTruncated;
    // The size limit is checked before any byte is read.
    if (len > kMaxPobjBytes) return oxstatus::kDecodeTooLarge;
    wire::Reader r(static_cast<const std::uint8_t*>(bytes), len);
    std::uint8_t version = r.u8();
    // The version is compared only while the reader is still ok, so a short input reports the
    // reader's own status at finish instead of a version mismatch.
    if (r.ok() && version != kPobjVersion) return oxstatus::kDecodeBadVersion;
    std::string_view name = r.text();
    std::int32_t type = r.i32();
    std::string_view description = r.text();
    std::uint8_t attachable = r.u8();
    // attachable must be exactly 0 or 1, and neither text may hold a NUL byte.
    if (r.ok() && (attachable > 1 || hasNul(name) || hasNul(description))) r.fail(oxstatus::kDecodeInvalid);
    if (!r.finish()) return r.status();
    // The strings are built from the views, and out is assigned only after that succeeds, so a
    // failure at any step leaves out untouched.
    try {
        RvPobj p{std::string(name), type, std::string(description), attachable == 1};
        out = std::move(p);
    } catch (const std::bad_alloc&) {
        return oxstatus::kDecodeTooLarge;
    }
    return 0;
}

std::uint64_t errcode(int reason, unsigned status) {
    // reason goes through uint32 first so that a negative value cannot sign-extend over the top
    // half; errcode(1, 5) is (1 << 32) | 5 = 4294967301.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(reason)) << 32) | status;
}

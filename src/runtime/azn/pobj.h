// The protected-object value of an attribute list (type AZN_TYPE_POBJ): a small encoded record of
// the object's name, type, description and whether a policy may be attached to it. The encoding is
// described in docs/wire-protocol.md ("Protected-object values").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RvPobj {
    std::string name;
    std::int32_t type = 0;
    std::string description;
    bool is_policy_attachable = false;

    friend bool operator==(const RvPobj&, const RvPobj&) = default;
};

inline constexpr std::uint8_t kPobjVersion = 1;
inline constexpr std::size_t kMaxPobjBytes = std::size_t{1} << 20;

std::string rvAsnEncodeObj(const RvPobj& pobj);
// Decodes len bytes into out: 0, or a codec status (kDecodeTruncated, kDecodeTooLarge, kDecodeBadVersion,
// kDecodeInvalid). Never reads past len; out is unchanged on failure.
std::uint32_t rvAsnDecodeObj(const void* bytes, std::size_t len, RvPobj& out);

// A diagnostic error code: a reason (0 none, 1 decoding failed with status, 60 the value is not a
// protected object) and a status, in one number that is 0 exactly when both are 0.
enum : int { kErrReasonNone = 0, kErrReasonDecode = 1, kErrReasonNotPobj = 60 };
std::uint64_t errcode(int reason, unsigned status);
inline int errcode_reason(std::uint64_t code) { return static_cast<int>(code >> 32); }
inline unsigned errcode_status(std::uint64_t code) { return static_cast<unsigned>(code & 0xffffffffu); }

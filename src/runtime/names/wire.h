// Little-endian byte reading and writing shared by the command codec and the protected-object
// record. The reader never reads past its end: every read is checked against the bytes left, and
// the first failure is kept (later reads give zeros), so decoders can be written straight down and
// test ok() where it matters (before a loop, before allocating).
#pragma once

#include "runtime/svc/statuses.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Host order to little-endian and back (the same swap both ways).
template <typename T>
inline T to_le(T v) {
    if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        return __builtin_bswap16(v);
    } else if constexpr (sizeof(T) == 4) {
        return __builtin_bswap32(v);
    } else {
        return __builtin_bswap64(v);
    }
}

template <typename T>
inline T load_le(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return to_le(v);
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    // Where the next read starts (for taking the bytes of a value just passed over).
    const std::uint8_t* position() const { return p_; }
    bool ok() const { return status_ == 0; }
    std::uint32_t status() const { return status_; }

    // Keeps the first failure and stops all further reading.
    void fail(std::uint32_t status) {
        if (status_ == 0) status_ = status;
        p_ = end_;
    }

    std::uint8_t u8() { return fixed<std::uint8_t>(); }
    std::uint16_t u16() { return fixed<std::uint16_t>(); }
    std::uint32_t u32() { return fixed<std::uint32_t>(); }
    std::uint64_t u64() { return fixed<std::uint64_t>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(fixed<std::uint32_t>()); }

    // n raw bytes, or an empty view (and kDecodeTruncated) when fewer are left.
    std::string_view bytes(std::size_t n) {
        if (n > left()) {
            fail(oxstatus::kDecodeTruncated);
            return {};
        }
        std::string_view v(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return v;
    }

    // A u32 length and that many bytes.
    std::string_view text() { return bytes(u32()); }

    // A u32 element count whose elements take at least minBytes each: a count the bytes left
    // cannot hold fails here, before anyone sizes a container by it.
    std::uint32_t count(std::size_t minBytes) {
        std::uint32_t n = u32();
        if (ok() && static_cast<std::uint64_t>(n) * minBytes > left()) {
            fail(oxstatus::kDecodeTruncated);
            return 0;
        }
        return n;
    }

    // Fails with kDecodeInvalid when bytes are left over.
    bool finish() {
        if (ok() && left() != 0) fail(oxstatus::kDecodeInvalid);
        return ok();
    }

private:
    template <typename T>
    T fixed() {
        if (sizeof(T) > left()) {
            fail(oxstatus::kDecodeTruncated);
            return 0;
        }
        T v = load_le<T>(p_);
        p_ += sizeof(T);
        return v;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint32_t status_ = 0;
};

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { fixed(v); }
    void u32(std::uint32_t v) { fixed(v); }
    void u64(std::uint64_t v) { fixed(v); }
    void i32(std::int32_t v) { fixed(static_cast<std::uint32_t>(v)); }
    void bytes(std::string_view v) { out_.insert(out_.end(), v.begin(), v.end()); }
    // A u32 length and the bytes; callers keep texts under 4 GiB (the size limits do).
    void text(std::string_view v) {
        u32(static_cast<std::uint32_t>(v.size()));
        bytes(v);
    }
    // Overwrites a u32 written earlier at offset (a length known only afterwards).
    void patch32(std::size_t offset, std::uint32_t v) { store(out_.data() + offset, v); }
    std::size_t size() const { return out_.size(); }

private:
    template <typename T>
    static void store(std::uint8_t* p, T v) {
        v = to_le(v);
        std::memcpy(p, &v, sizeof v);
    }
    template <typename T>
    void fixed(T v) {
        std::size_t at = out_.size();
        out_.resize(at + sizeof(T));
        store(out_.data() + at, v);
    }

    std::vector<std::uint8_t>& out_;
};

// Runs an encoder or decoder: a failed allocation is a message too large, any other exception one
// not valid; nothing escapes. fn returns its status.
template <typename Fn>
std::uint32_t guarded(Fn fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return oxstatus::kDecodeTooLarge;
    } catch (...) {
        return oxstatus::kDecodeInvalid;
    }
}

}  // namespace wire

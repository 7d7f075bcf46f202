// Every block handed to a caller comes from soxadmin_memory::new2 and goes back through
// oxadmin_free. A header in front of the caller's bytes records the class id, which tells
// delete2 what to destroy before the block is released. The one other thing oxadmin_free takes
// is a text kept in the reply that carried it (reply_texts.h), told apart by its class id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

enum soxadmin_class : std::uint32_t {
    OX_CLASS_PLAIN = 0,
    OX_CLASS_CONTEXT = 1,
    OX_CLASS_RESPONSE = 2,
    OX_CLASS_USER = 3,
    OX_CLASS_GROUP = 4,
    OX_CLASS_PROTOBJ = 5,
    OX_CLASS_ACL = 6,
    OX_CLASS_ACTION = 7,
    OX_CLASS_SSOWEB = 8,
    OX_CLASS_SSOGROUP = 9,
    OX_CLASS_SSOCRED = 10,
    OX_CLASS_POP = 11,
    OX_CLASS_DOMAIN = 12,
    OX_CLASS_AUTHZRULE = 13,
    OX_CLASS_ACCESS_OUTDATA = 14,
    OX_CLASS_DECIDER = 15,
    OX_CLASS_DECISIONS = 16,
};

struct soxadmin_memory {
    // The header: a reserved word (0) and the class id, right before the caller's bytes.
    struct Header {
        std::uint32_t reserved;
        std::uint32_t classid;
    };
    // Where the caller's bytes start in the block. A plain block (a string, an array of pointers
    // or of handles) needs no more than the header's own alignment, and a list of ten thousand
    // names is ten thousand of them: the header alone. An object handle is padded to the
    // platform's fundamental alignment.
    static constexpr std::size_t kPlainOffset = sizeof(Header);
    static constexpr std::size_t kObjectOffset =
        alignof(std::max_align_t) > sizeof(Header) ? alignof(std::max_align_t) : sizeof(Header);
    static constexpr std::size_t offsetOf(std::uint32_t classid) {
        return classid == OX_CLASS_PLAIN ? kPlainOffset : kObjectOffset;
    }
    static_assert(kPlainOffset % alignof(void*) == 0 && kPlainOffset % alignof(std::uint64_t) == 0);

    // NULL for size 0 or when out of memory; the bytes are not cleared. A plain block's bytes are
    // aligned to 8 (pointers, 64-bit integers), an object's to alignof(std::max_align_t).
    static void* new2(std::size_t size, std::uint32_t classid);
    // Destroys what the class id says, then releases the block. NULL is ignored.
    static void delete2(void* pointer);
    static std::uint32_t classOf(const void* pointer);
    // Releases a block without destroying anything in it.
    static void releaseRaw(void* pointer);
};

// Constructs a T inside a new block of class classid; NULL when out of memory or when the
// constructor throws.
template <class T, class... Args>
T* oxNewObject(std::uint32_t classid, Args&&... args) noexcept {
    void* p = soxadmin_memory::new2(sizeof(T), classid);
    if (!p) return nullptr;
    try {
        return new (p) T(std::forward<Args>(args)...);
    } catch (...) {
        soxadmin_memory::releaseRaw(p);  // nothing was constructed: destroy nothing
        return nullptr;
    }
}

// A caller-owned copy of a NUL-terminated text (class 0); NULL when out of memory.
char* oxNewString(const char* text, std::size_t length);

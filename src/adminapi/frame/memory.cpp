/*
 * Hands out caller blocks with a class-id header in front, and frees any pointer by reading that
 * id back. new2 places the header right before the caller's bytes, at an offset chosen by class.
 * delete2 reads the id, runs the destructor that the id names, and then releaseRaw frees the block
 * from the same offset. An id above 255 marks a text kept inside a reply, and that goes to the
 * reply-text release instead.
 */
#include "adminapi/frame/memory.h"

#include "adminapi/frame/context.h"
#include "adminapi/frame/handle.h"
#include "adminapi/frame/reply_texts.h"
#include "adminapi/frame/response.h"

#include <cstdlib>
#include <cstring>
#include <oxadmin/oxadmin.h>

namespace {
char* bytesOf(const void* p) { return static_cast<char*>(const_cast<void*>(p)); }

// The header is the last 8 bytes before the caller's bytes; for an object block, the padding lies
// before it.
soxadmin_memory::Header* headerOf(const void* p) {
    return reinterpret_cast<soxadmin_memory::Header*>(bytesOf(p) - sizeof(soxadmin_memory::Header));
}

// The class id alone, read as bytes: a text kept in its reply (reply_texts.h) has no header of its
// own, only these four bytes, at no particular alignment.
std::uint32_t classIdOf(const void* p) { return oxWordBefore(p); }
}  // namespace

void* soxadmin_memory::new2(std::size_t size, std::uint32_t classid) {
    const std::size_t offset = offsetOf(classid);
    // Also rejects sizes where offset + size would overflow.
    if (size == 0 || size > SIZE_MAX - offset) return nullptr;
    char* block = static_cast<char*>(std::malloc(offset + size));
    if (!block) return nullptr;
    char* bytes = block + offset;
    auto* h = headerOf(bytes);
    h->reserved = 0;
    h->classid = classid;
    return bytes;
}

std::uint32_t soxadmin_memory::classOf(const void* pointer) {
    if (!pointer) return 0;
    const std::uint32_t classid = classIdOf(pointer);
    // A kept reply text reports as a plain block.
    return oxIsReplyText(classid) ? OX_CLASS_PLAIN : classid;
}

void soxadmin_memory::releaseRaw(void* pointer) {
    if (!pointer) return;
    const std::uint32_t classid = classIdOf(pointer);
    if (oxIsReplyText(classid)) return oxReleaseReplyText(bytesOf(pointer));
    // The block's start is found from the class id through offsetOf, as new2 placed it, so the id
    // must stay as new2 wrote it.
    std::free(bytesOf(pointer) - offsetOf(classid));
}

void soxadmin_memory::delete2(void* pointer) {
    if (!pointer) return;
    const std::uint32_t cls = classIdOf(pointer);
    // Only contexts, responses and handles (classes 3 to 16) have destructors run; handles go
    // through the base's virtual destructor. Plain blocks are only released.
    if (cls == OX_CLASS_CONTEXT) {
        static_cast<soxadmin_context*>(pointer)->~soxadmin_context();
    } else if (cls == OX_CLASS_RESPONSE) {
        static_cast<soxadmin_response*>(pointer)->~soxadmin_response();
    } else if (cls >= OX_CLASS_USER && cls <= OX_CLASS_DECISIONS) {
        static_cast<soxadmin_handle*>(pointer)->~soxadmin_handle();
    }
    releaseRaw(pointer);
}

char* oxNewString(const char* text, std::size_t length) {
    // length + 1 makes room for the NUL, so length 0 still gets a 1-byte block holding "".
    auto* s = static_cast<char*>(soxadmin_memory::new2(length + 1, OX_CLASS_PLAIN));
    if (!s) return nullptr;
    if (length) std::memcpy(s, text, length);
    s[length] = '\0';
    return s;
}

OXADMIN_API void oxadmin_free(void* pointer) { soxadmin_memory::delete2(pointer); }

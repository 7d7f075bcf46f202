/*
 * Builds trace text for command responses and string lists. A response is written into a caller's
 * buffer that is never overrun; a list comes back as a malloc'd string that the caller frees.
 */
#include "adminapi/frame/dumps.h"

#include "runtime/names/cmd_response.h"

#include <oxadmin/oxadmin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void oxAppendBounded(char* dst, std::size_t size, const char* src) {
    if (!dst || size == 0 || !src) return;
    // strnlen bounds the scan when dst has no NUL within size. room is what is left before the
    // last byte: with size 10 and 6 used, room is 3, and at most 3 characters of src are copied.
    std::size_t used = strnlen(dst, size - 1);
    std::size_t room = size - 1 - used;
    std::size_t n = strnlen(src, room);
    std::memcpy(dst + used, src, n);
    dst[used + n] = '\0';
}

OXADMIN_API char* oxadmin_rsp_dump_trace(char* buffer, int size, OXCmdResponse* rsp) {
    if (!buffer || size <= 0) return buffer;
    const auto cap = static_cast<std::size_t>(size);
    buffer[0] = '\0';
    if (!rsp) return buffer;
    // The messages are read from a copy, so rsp itself is not touched.
    const OXCmdResponse copy(*rsp);
    static constexpr std::size_t kScratch = 8192;
    char scratch[kScratch];
    for (std::size_t i = 0; i < copy.getMsgCount(); ++i) {
        const OXMessage* m = copy.getMsg(i);
        // Each message becomes "[ 0X<status> <text> <modifier> ] ". snprintf cuts a piece at 8191
        // characters, and once buffer is full, later pieces are dropped silently.
        std::snprintf(scratch, kScratch, "[ 0X%08x %s %i ] ", m->getStatus(), m->getText().getChars(),
                      m->getModifier());
        oxAppendBounded(buffer, cap, scratch);
    }
    return buffer;
}

OXADMIN_API char* oxadmin_list_dump_trace(const char** strings, int count) {
    // Even an empty list returns a malloc'd "", so a non-NULL result always needs freeing; NULL
    // means out of memory.
    if (count <= 0 || !strings) {
        char* empty = static_cast<char*>(std::malloc(1));
        if (empty) empty[0] = '\0';
        return empty;
    }
    std::size_t total = 1;
    // Each entry counts its length plus one for a blank, a NULL entry counts 4 for "NULL", and the
    // initial 1 is for the NUL. For {"ab", NULL} this gives 1+3+5 = 9 bytes for the 8 of "ab NULL"
    // and its NUL.
    for (int i = 0; i < count; ++i) total += (strings[i] ? std::strlen(strings[i]) : 4) + 1;
    char* out = static_cast<char*>(std::malloc(total));
    if (!out) return nullptr;
    char* p = out;
    for (int i = 0; i < count; ++i) {
        const char* s = strings[i] ? strings[i] : "NULL";
        if (i > 0) *p++ = ' ';
        std::size_t n = std::strlen(s);
        std::memcpy(p, s, n);
        p += n;
    }
    *p = '\0';
    return out;
}

/*
 * Formats catalogue messages with their arguments and writes each one as a line to a stream. vshow
 * does the formatting and writing. The error form adds a second line giving the message id, and
 * only when the first line was written.
 */
#include "adminapi/frame/console.h"

#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"

#include <atomic>
#include <cstdarg>

namespace {
std::atomic<bool> g_msgInit{false};
constexpr std::size_t kMaxMessage = 4096;  // longer messages are cut

int vshow(std::FILE* out, std::uint32_t msgid, const char* argfmt, va_list args) {
    // The flag is a relaxed atomic that msg_init only sets, so concurrent first calls may each
    // call it without harm.
    if (!g_msgInit.load(std::memory_order_relaxed)) msg_init();
    try {
        std::string text = ox_i18n_vformat(msgid, argfmt, args);
        // Keeps at most 4095 characters: the room of a 4096-byte buffer with its NUL.
        if (text.size() > kMaxMessage - 1) text.resize(kMaxMessage - 1);
        std::fprintf(out, "%s\n", text.c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
}  // namespace

void msg_init() { g_msgInit.store(true, std::memory_order_relaxed); }

int oxConsoleShow(std::FILE* out, std::uint32_t msgid, const char* argfmt, ...) {
    va_list args;
    va_start(args, argfmt);
    vshow(out, msgid, argfmt, args);
    va_end(args);
    return 0;
}

int oxConsoleShowError(std::uint32_t msgid, const char* argfmt, ...) {
    va_list args;
    va_start(args, argfmt);
    int rc = vshow(stderr, msgid, argfmt, args);
    va_end(args);
    // When the message itself failed, the id line is skipped and 0 is returned.
    if (rc != 0) return 0;
    oxConsoleShow(stderr, oxstatus::kMsgMessageId, "%u", static_cast<unsigned>(msgid));
    return 1;
}

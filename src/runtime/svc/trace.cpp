/*
 * Keeps per-component, per-sub-component trace levels in four static handles and writes enabled
 * lines to one shared sink. A level starts as kUnfilled, and the first check of it calls
 * rv_svc__debug_fillin2. That reads the [trace] stanza once under the sink mutex and stores the
 * resolved level, after which checks are a single relaxed load. The same mutex guards the output
 * stream, the parsed levels and the flag that stops configuration from replacing a file chosen
 * through rv_svc_set_file. rv_svc_reload marks every level unfilled again so the next check
 * rereads the file.
 */
#include "runtime/svc/trace.h"

#include "runtime/svc/catalog.h"
#include "runtime/svc/paths.h"
#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Expands the index pack only to repeat kUnfilled once per sub-component, so each of the kSubs
// atomics starts as not-read-yet at static initialisation.
template <std::size_t... I>
constexpr rv_svc_handle_t makeHandle(const char* name, std::index_sequence<I...>) {
    return rv_svc_handle_t{name, {((void)I, rv_svc_handle_t::kUnfilled)...}};
}
rv_svc_handle_t g_bca = makeHandle("bca", std::make_index_sequence<rv_svc_handle_t::kSubs>{});
rv_svc_handle_t g_ras = makeHandle("ras", std::make_index_sequence<rv_svc_handle_t::kSubs>{});
rv_svc_handle_t g_oxmgrd = makeHandle("oxmgrd", std::make_index_sequence<rv_svc_handle_t::kSubs>{});
rv_svc_handle_t g_rvc = makeHandle("rvc", std::make_index_sequence<rv_svc_handle_t::kSubs>{});
// These are the handles rv_svc_reload resets; a handle left out of this array would keep its old
// levels after a reload.
rv_svc_handle_t* const kHandles[] = {&g_bca, &g_ras, &g_oxmgrd, &g_rvc};

// All members are read and written only with mu held, and the keys of levels are lower-cased by
// readConfig.
struct Sink {
    std::mutex mu;
    FILE* out = nullptr;        // NULL: standard error
    bool configRead = false;
    bool fileSetByApi = false;
    std::map<std::string, int> levels;  // "bca" or "bca.1" -> level
};
Sink& sink() {
    static Sink s;
    return s;
}

// Reads [trace] of the configuration file; called with the sink lock held. A missing or
// unreadable file means "nothing traced".
void readConfig(Sink& s) {
    // Set before loading so that a missing or broken file is not retried on every fill-in; only
    // rv_svc_reload clears it.
    s.configRead = true;
    s.levels.clear();
    ZStanzaFileProperties_6_0 conf;
    try {
        conf.load(rv_get_path("/opt/Ravelin/etc/oxtrace.conf").c_str());
    } catch (const ZException_6_0&) {
        return;
    }
    for (const ZUTF8String_6_0& key : conf.getKeys("trace")) {
        std::string value = conf.getValue("trace", key.getChars()).str();
        if (key.compareIgnoreCase("file") == 0) {
            // A file set through rv_svc_set_file wins over the configuration, and the old stream
            // is closed only after the new one opens, so a bad path keeps the current output.
            if (!s.fileSetByApi && !value.empty()) {
                if (FILE* f = std::fopen(value.c_str(), "ae")) {
                    if (s.out) std::fclose(s.out);
                    s.out = f;
                }
            }
            continue;
        }
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        // Accepts only a whole value from 0 to 9: "4" stores 4, while "10", "4x" or "-1" leave the
        // key unset, so lookups fall back to the component entry or to 0.
        if (end != value.c_str() && *end == '\0' && v >= 0 && v <= 9) s.levels[key.toLower().str()] = static_cast<int>(v);
    }
}

}  // namespace

rv_svc_handle_t* const bca_svc_handle = &g_bca;
rv_svc_handle_t* const rv_ras_svc_handle = &g_ras;
rv_svc_handle_t* const oxmgrd_svc_handle = &g_oxmgrd;
rv_svc_handle_t* const rvc_svc_handle = &g_rvc;

int rv_svc__debug_fillin2(rv_svc_handle_t* h, unsigned sub) {
    // Same folding as rv_svc_enabled: sub 33 reads slot 1 and looks up the key "bca.1".
    sub %= rv_svc_handle_t::kSubs;
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mu);
    int cur = h->level[sub].load(std::memory_order_relaxed);
    // The caller's unlocked load may be stale, and rechecking under the lock stops two threads
    // from both parsing the configuration.
    if (cur != rv_svc_handle_t::kUnfilled) return cur;  // another thread filled it in
    if (!s.configRead) readConfig(s);
    int level = 0;
    if (auto it = s.levels.find(h->component); it != s.levels.end()) level = it->second;
    // The sub-component key overrides the component key: with bca = 4 and bca.1 = 9, sub 1 gets 9
    // and sub 2 gets 4, and with neither entry the level is 0.
    if (auto it = s.levels.find(std::string(h->component) + "." + std::to_string(sub)); it != s.levels.end())
        level = it->second;
    h->level[sub].store(level, std::memory_order_relaxed);
    return level;
}

void rv_svc_set_level(rv_svc_handle_t* h, int sub, int level) {
    if (!h) return;
    for (int i = 0; i < rv_svc_handle_t::kSubs; ++i)
        if (sub < 0 || sub == i) h->level[i].store(level, std::memory_order_relaxed);
}

bool rv_svc_set_file(const char* path) {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mu);
    FILE* f = nullptr;
    if (path && *path) {
        f = std::fopen(path, "ae");
        if (!f) return false;
    }
    // A NULL or empty path closes any open file and clears fileSetByApi, so a later configuration
    // read may choose a file again.
    if (s.out) std::fclose(s.out);
    s.out = f;
    s.fileSetByApi = f != nullptr;
    return true;
}

void rv_svc_reload() {
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mu);
    // Leaves the current output stream open; the readConfig of the next fill-in may replace it.
    s.configRead = false;
    for (rv_svc_handle_t* h : kHandles)
        for (auto& l : h->level) l.store(rv_svc_handle_t::kUnfilled, std::memory_order_relaxed);
}

namespace {

void writeLine(rv_svc_handle_t* h, unsigned sub, int level, const char* text, std::size_t len) {
    timespec ts{};
    // The stamp and thread id are built before taking the lock, which keeps the locked section
    // short; the time is UTC with microseconds.
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%06ldZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000);
    long tid = static_cast<long>(syscall(SYS_gettid));
    // A newline is added only when the text does not already end with one, so text ending in a
    // newline is not doubled.
    bool newline = len > 0 && text[len - 1] == '\n';
    Sink& s = sink();
    std::lock_guard<std::mutex> lock(s.mu);
    FILE* out = s.out ? s.out : stderr;
    std::fprintf(out, "%s [%ld] %s.%u:%d %.*s%s", stamp, tid, h->component, sub, level, static_cast<int>(len), text,
                 newline ? "" : "\n");
    std::fflush(out);
}

}  // namespace

void rv_svc__vdebug_utf8_withfile(rv_svc_handle_t* h, const char*, int, unsigned sub, int level, const char* fmt,
                                  va_list args) {
    if (!h || !fmt) return;
    char small[1024];
    va_list copy;
    // vsnprintf consumes a va_list, so the first pass uses a copy and leaves the original usable
    // for the second pass.
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    // n is the full length without the terminator: a 1500-character message gives n = 1500, fails
    // this test, and is formatted again into a 1501-byte string.
    if (static_cast<std::size_t>(n) < sizeof small) {
        writeLine(h, sub, level, small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, args);
#pragma GCC diagnostic pop
    writeLine(h, sub, level, big.data(), static_cast<std::size_t>(n));
}

void rv_svc__debug_utf8_withfile(rv_svc_handle_t* h, const char* file, int line, unsigned sub, int level,
                                 const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    rv_svc__vdebug_utf8_withfile(h, file, line, sub, level, fmt, args);
    va_end(args);
}

void rv_svc_printf_cs_withfile(rv_svc_handle_t* h, int, const char* file, int line, const char*, int, int,
                               unsigned long msgcode, ...) {
    if (!h) return;
    std::string fmt = ox_i18n_msg_utf8(static_cast<std::uint32_t>(msgcode));
    va_list args;
    va_start(args, msgcode);
    // Sub-component 0 and level 0 are passed without any rv_svc_enabled test, so catalogue
    // messages are written whatever the configured levels.
    rv_svc__vdebug_utf8_withfile(h, file, line, 0, 0, fmt.c_str(), args);
    va_end(args);
}

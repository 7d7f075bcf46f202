// The trace facility: four handles, per-sub-component levels, one sink.
//
// A line is written only when the handle's level for its sub-component is at least the line's
// level. The test is one relaxed load and one comparison; levels are read from the trace
// configuration on first use ("fill-in"), so nothing is built for a line that is off.
//
// Configuration: <root>/etc/oxtrace.conf (see rv_get_path), a stanza file:
//   [trace]
//   file = /var/log/oxadmin.trace    # default: standard error
//   bca = 4                          # every sub-component of a component
//   bca.1 = 9                        # one sub-component
// Components: bca (the library), ras (configuration files), oxmgrd, rvc (configuration error log).
#pragma once

#include <atomic>
#include <climits>
#include <cstdarg>
#include <string>

struct rv_svc_handle_t {
    static constexpr int kSubs = 32;
    static constexpr int kUnfilled = INT_MAX;  // "not read yet": passes the first test once
    const char* component;
    std::atomic<int> level[kSubs];
};

extern rv_svc_handle_t* const bca_svc_handle;
extern rv_svc_handle_t* const rv_ras_svc_handle;
extern rv_svc_handle_t* const oxmgrd_svc_handle;
extern rv_svc_handle_t* const rvc_svc_handle;

// The code-set argument of rv_svc_printf_cs_withfile.
constexpr int rv_svc_utf8_cs = 1;

// Reads the configured level of one sub-component (once per process, or after a reload) and
// returns it.
int rv_svc__debug_fillin2(rv_svc_handle_t* h, unsigned sub);

inline bool rv_svc_enabled(rv_svc_handle_t* h, unsigned sub, int level) {
    int cur = h->level[sub % rv_svc_handle_t::kSubs].load(std::memory_order_relaxed);
    if (cur < level) return false;
    if (cur == rv_svc_handle_t::kUnfilled) return rv_svc__debug_fillin2(h, sub) >= level;
    return true;
}

// Writes one line (printf format, UTF-8). Callers test rv_svc_enabled first; RV_TRACE does both.
void rv_svc__debug_utf8_withfile(rv_svc_handle_t* h, const char* file, int line, unsigned sub, int level,
                                 const char* fmt, ...) __attribute__((format(printf, 6, 7)));
void rv_svc__vdebug_utf8_withfile(rv_svc_handle_t* h, const char* file, int line, unsigned sub, int level,
                                  const char* fmt, va_list args);

// Writes the catalogue message msgcode, formatted with the arguments that argfmt describes
// ("%s", "%s%lx", ...), to the log of h's component, whatever the trace levels.
void rv_svc_printf_cs_withfile(rv_svc_handle_t* h, int cs, const char* file, int line, const char* argfmt,
                               int reserved, int flags, unsigned long msgcode, ...);

#define RV_TRACE(h, sub, level, ...)                                                          \
    do {                                                                                      \
        if (rv_svc_enabled((h), (sub), (level)))                                              \
            rv_svc__debug_utf8_withfile((h), __FILE__, __LINE__, (sub), (level), __VA_ARGS__); \
    } while (0)

// The small control API used by tests, the CLI's trace option and oxmgrd.
// sub < 0 sets every sub-component of the handle.
void rv_svc_set_level(rv_svc_handle_t* h, int sub, int level);
// Sends lines to path (appending); NULL or "" sends them to standard error. False when the file
// cannot be opened (the sink is then unchanged).
bool rv_svc_set_file(const char* path);
// Forgets every level so that the configuration file is read again on next use.
void rv_svc_reload();

/*
 * Reads what the kernel reports under /proc for one process: CPU time from /proc/PID/stat and one
 * kB field from /proc/PID/status. Each call opens, reads and closes its file and keeps no state,
 * so a process that has exited simply gives 0 or -1.
 */
#include "support/process_stats.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace oxbench {

double cpuMilliseconds(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // Searching from the last ')' skips the command name, which may itself hold ')' or blanks;
    // after it come a blank and then the state letter.
    const char* after = read ? std::strrchr(line, ')') : nullptr;  // the name may hold spaces
    unsigned long user = 0, system = 0;
    // Skipping the state and ten numbers reaches utime and stime, both counted in clock ticks.
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    // Ticks become milliseconds, e.g. 250 ticks at 100 per second gives 2500.
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long statusKiB(pid_t pid, const char* field) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return -1;
    const std::size_t n = std::strlen(field);
    long kib = -1;
    char line[256];
    while (kib < 0 && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') std::sscanf(line + n + 1, "%ld", &kib);
    std::fclose(f);
    return kib;
}

}  // namespace oxbench

// What /proc says of a server process the benchmark started: its CPU time, to show a server's
// share of a call that its client's wall time hides, and its memory.
#pragma once

#include <sys/types.h>

namespace oxbench {

// CPU time (user + system) pid has used so far, in milliseconds; 0 when it cannot be read.
double cpuMilliseconds(pid_t pid);

// A "kB" line of /proc/PID/status (field "VmRSS", "VmHWM", ...), in KiB; -1 when it is missing.
long statusKiB(pid_t pid, const char* field);

}  // namespace oxbench

// Trace sub-component of rv_ras_svc_handle for configuration files and key databases. The
// key-database layer's statuses are in runtime/svc/statuses.h.
#pragma once

namespace oxikm {

inline constexpr unsigned kTraceSub = 3;

}  // namespace oxikm

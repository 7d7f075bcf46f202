// Trace sub-components of the transport: bca for the client side, oxmgrd for the listener. The
// transport's statuses are in runtime/svc/statuses.h.
#pragma once

namespace oxmts {

inline constexpr unsigned kClientTraceSub = 0;
inline constexpr unsigned kServerTraceSub = 1;

}  // namespace oxmts

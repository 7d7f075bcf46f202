// oxmgrd's trace sub-components (of oxmgrd_svc_handle).
#pragma once

namespace oxmgrd {

// Sessions, commands and the store; the listener uses 1.
inline constexpr unsigned kTraceSub = 2;

}  // namespace oxmgrd

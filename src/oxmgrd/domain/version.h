/*
 * Server version text from OXMGRD_VERSION at build time, "0.0.0" otherwise.
 */
#pragma once

namespace oxmgrd {

#ifdef OXMGRD_VERSION
inline constexpr const char* kServerVersion = OXMGRD_VERSION;
#else
inline constexpr const char* kServerVersion = "0.0.0";
#endif

}  // namespace oxmgrd

// What a bind names besides its user and password.
#pragma once

namespace oxwire {

// The domain the client library sends when it was given none: the server then binds to its
// management domain.
inline constexpr const char* kNoDomain = "ByyqKqaruEyEusakjv";

}  // namespace oxwire

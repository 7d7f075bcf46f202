// Trace text for responses and string lists. A context's (whose session it is) needs its protocol:
// protocol/context_api.cpp writes it.
#pragma once

#include <cstddef>

// Bounded concatenation: appends src to the NUL-terminated dst of capacity size, never writing
// past it (at most size-1 characters in all).
void oxAppendBounded(char* dst, std::size_t size, const char* src);

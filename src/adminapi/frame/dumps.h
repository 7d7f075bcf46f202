// Trace text for contexts, responses and string lists.
#pragma once

#include <cstddef>

// Bounded concatenation: appends src to the NUL-terminated dst of capacity size, never writing
// past it (at most size-1 characters in all).
void oxAppendBounded(char* dst, std::size_t size, const char* src);

// Texts handed to a caller where the reply that carried them lies. The reply's bytes become one
// block that every text points into, released with the last of them: a list of ten thousand names
// costs the reply and the caller's array, not a block and a copy per name.
//
// In a reply a text is its 4-byte length, then its bytes. Kept, it is three bytes that lead back
// to the block, then its bytes one place earlier, then a NUL: the same room. The three bytes are
// the top of the word right before the caller's bytes, where a block of its own keeps its class
// id (memory.h), so oxadmin_free tells a kept text by a class id above 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The 4-byte word right before p, at no particular alignment: a text's length in a reply, a kept
// text's way back, a block's class id.
inline std::uint32_t oxWordBefore(const void* p) {
    std::uint32_t word = 0;
    std::memcpy(&word, static_cast<const char*>(p) - sizeof word, sizeof word);
    return word;
}

// The largest reply whose texts can be kept: the way back to the block is held in three bytes.
inline constexpr std::size_t kReplyTextsMaxBytes = (std::size_t{1} << 24) - 1;

// Where a text begins in a reply whose texts may be kept: at least this far into it.
inline constexpr std::size_t kReplyTextsMinOffset = 16;

// True when the class id read right before a caller's bytes says they are a kept text.
constexpr bool oxIsReplyText(std::uint32_t classid) { return classid > 0xFF; }

// Keeps texts[0..count) where they lie in bytes: each points at a text's bytes right after its
// length, in the order they lie in, none overlapping. bytes is moved into the block and each
// texts[i] now points at a NUL-terminated text inside it. False, and nothing changed, when the
// texts are not laid out so, the reply is too large or the block cannot be made.
bool oxKeepReplyTexts(std::vector<std::uint8_t>& bytes, char** texts, std::size_t count);

// Frees one kept text; the block goes with the last one. A text freed twice while its block
// lives is freed once.
void oxReleaseReplyText(char* text);

#include "adminapi/frame/reply_texts.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

// The way back is the top three bytes of the class id word as memory.cpp reads it.
static_assert(std::endian::native == std::endian::little, "kept texts assume a little-endian class id");

namespace {

struct Block {
    std::atomic<std::size_t> live;
    std::vector<std::uint8_t> bytes;
};

// A freed text's way back: no text lies one byte into its block.
constexpr std::uint32_t kFreed = 1;

void setWayBack(char* text, std::uint32_t distance) {
    for (int i = 0; i < 3; ++i) text[i - 3] = static_cast<char>((distance >> (8 * i)) & 0xFF);
}

std::uint32_t wayBack(const char* text) { return oxWordBefore(text) >> 8; }

}  // namespace

bool oxKeepReplyTexts(std::vector<std::uint8_t>& bytes, char** texts, std::size_t count) {
    if (count == 0 || bytes.size() > kReplyTextsMaxBytes || bytes.size() < kReplyTextsMinOffset) return false;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    const char* end = begin + bytes.size();
    const char* free = begin + kReplyTextsMinOffset - sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
        const char* text = texts[i];
        if (text < free + sizeof(std::uint32_t) || text > end) return false;
        const std::uint32_t length = oxWordBefore(text);
        if (length > static_cast<std::size_t>(end - text)) return false;
        free = text + length;
    }
    auto* block = new (std::nothrow) Block{{count}, {}};
    if (!block) return false;
    block->bytes = std::move(bytes);  // the same storage: the texts stay where they are
    char* base = reinterpret_cast<char*>(block->bytes.data());
    std::memcpy(base, &block, sizeof block);  // over the message's header, read already
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t length = oxWordBefore(texts[i]);
        char* kept = texts[i] - 1;
        std::memmove(kept, texts[i], length);
        kept[length] = '\0';
        setWayBack(kept, static_cast<std::uint32_t>(kept - base));
        texts[i] = kept;
    }
    return true;
}

void oxReleaseReplyText(char* text) {
    const std::uint32_t distance = wayBack(text);
    if (distance == kFreed) return;
    Block* block = nullptr;
    std::memcpy(&block, text - distance, sizeof block);
    setWayBack(text, kFreed);
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

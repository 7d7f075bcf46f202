/*
 * Keeps a buffer's bytes either in owned_ or, when external_ is set, in caller memory; whether
 * external_ is null decides which one getLength, getBuffer and take use.
 */
#include "runtime/mts/buffer.h"

#include <utility>

MTSBuffer::MTSBuffer(const MTSBufferID& id, std::size_t length, const std::uint8_t* data) : id_(id) {
    if (data && length > 0) owned_.assign(data, data + length);
}

void MTSBuffer::setBufferNoCopy(const std::uint8_t* data, std::size_t length) {
    owned_.clear();
    external_ = data;
    externalLength_ = data ? length : 0;
}

void MTSBuffer::setBuffer(std::vector<std::uint8_t> bytes) {
    external_ = nullptr;
    externalLength_ = 0;
    owned_ = std::move(bytes);
}

// Owned bytes are moved out and external ones copied; both forms are cleared afterwards.
std::vector<std::uint8_t> MTSBuffer::take() {
    std::vector<std::uint8_t> bytes = external_ ? std::vector<std::uint8_t>(external_, external_ + externalLength_)
                                                : std::move(owned_);
    external_ = nullptr;
    externalLength_ = 0;
    owned_.clear();
    return bytes;
}

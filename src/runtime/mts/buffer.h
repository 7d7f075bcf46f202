// Request and reply buffers of the transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Names the service a request is for; carried in every call frame.
class MTSBufferID {
public:
    MTSBufferID(std::uint32_t service, std::uint32_t kind, std::uint32_t version)
        : service_(service), kind_(kind), version_(version) {}
    std::uint32_t service() const { return service_; }
    std::uint32_t kind() const { return kind_; }
    std::uint32_t version() const { return version_; }

private:
    std::uint32_t service_, kind_, version_;
};

class MTSBuffer {
public:
    MTSBuffer() : id_(0, 0, 0) {}
    // Copies the length bytes at data (none when data is NULL).
    MTSBuffer(const MTSBufferID& id, std::size_t length, const std::uint8_t* data);
    MTSBuffer(const MTSBuffer&) = delete;
    MTSBuffer& operator=(const MTSBuffer&) = delete;

    // Points at bytes the caller keeps alive for as long as the buffer is used.
    void setBufferNoCopy(const std::uint8_t* data, std::size_t length);
    // Takes a copy (used for replies).
    void setBuffer(std::vector<std::uint8_t> bytes);

    const MTSBufferID& getID() const { return id_; }
    std::size_t getLength() const { return external_ ? externalLength_ : owned_.size(); }
    const std::uint8_t* getBuffer() const { return external_ ? external_ : owned_.data(); }
    // The bytes, handed over (copied when the buffer only points at them); the buffer is empty after.
    std::vector<std::uint8_t> take();

private:
    MTSBufferID id_;
    const std::uint8_t* external_ = nullptr;
    std::size_t externalLength_ = 0;
    std::vector<std::uint8_t> owned_;
};

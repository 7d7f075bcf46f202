// A command for the management server: a command code and a payload record to which the command
// methods add attributes. The sender owns it.
#pragma once

#include "runtime/names/rvobject.h"

#include <cstdint>
#include <vector>

struct rv_svc_handle_t;

class NamesCmd {
public:
    explicit NamesCmd(std::uint32_t code = 0) : code_(code) {}
    NamesCmd(std::uint32_t code, const RVObject& payload) : code_(code), payload_(payload) {}

    std::uint32_t getCode() const { return code_; }
    RVObject& payload() { return payload_; }
    const RVObject& payload() const { return payload_; }

    // Replaces out with the encoded command; status 0 on success, else a codec status (and out is
    // empty). Returns status == 0.
    bool encode(std::vector<std::uint8_t>& out, std::uint32_t& status) const;
    // Fills the command from bytes (the server's side); on failure it is left unchanged.
    bool decode(const std::uint8_t* data, std::size_t size, std::uint32_t& status);
    bool decode(const std::vector<std::uint8_t>& bytes, std::uint32_t& status) {
        return decode(bytes.data(), bytes.size(), status);
    }

    // Writes the payload's attributes under header when the level is on.
    void trace(rv_svc_handle_t* handle, unsigned sub, int level, const char* header) const {
        payload_.trace(handle, sub, level, header);
    }

private:
    std::uint32_t code_;
    RVObject payload_;
};

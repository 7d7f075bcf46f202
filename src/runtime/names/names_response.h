// A reply of the management server: status messages and an ok flag (OXCmdResponse) and the
// reply's payload record.
#pragma once

#include "runtime/names/cmd_response.h"
#include "runtime/names/rvobject.h"

#include <cstdint>
#include <vector>

struct rv_svc_handle_t;

class NamesResponse : public OXCmdResponse {
public:
    NamesResponse() = default;  // no messages, ok flag set, empty payload

    RVObject& payload() { return payload_; }
    const RVObject& payload() const { return payload_; }

    // Replaces out with the encoded reply; status 0 on success, else a codec status (and out is
    // empty). Returns status == 0.
    bool encode(std::vector<std::uint8_t>& out, std::uint32_t& status) const;
    // Replaces messages, ok flag and payload with the decoded reply; on failure the reply is left
    // unchanged.
    bool decode(const std::uint8_t* data, std::size_t size, std::uint32_t& status);
    bool decode(const std::vector<std::uint8_t>& bytes, std::uint32_t& status) {
        return decode(bytes.data(), bytes.size(), status);
    }

    // Writes the payload's attributes under header when the level is on.
    void trace(rv_svc_handle_t* handle, unsigned sub, int level, const char* header) const {
        payload_.trace(handle, sub, level, header);
    }

    unsigned long hash() const override { return OXCmdResponse::hash() * 31u + payload_.hash(); }
    // Messages and ok flag first, then the payload.
    int compare(const ZObject_6_0& other) const override;
    ZObject_6_0* clone() const override { return new NamesResponse(*this); }

private:
    RVObject payload_;
};

// The binary encoding of commands, replies and records (docs/wire-protocol.md, "Command
// encoding"). Every function returns a status: 0 on success, otherwise one of kDecodeTruncated,
// kDecodeTooDeep, kDecodeTooLarge, kDecodeBadVersion or kDecodeInvalid. A decoder never reads past
// the buffer, never sizes anything by a count the remaining bytes cannot hold, never throws, and
// leaves its out-arguments untouched on failure. Encoders refuse what the decoders would refuse
// (too deep, too large).
#pragma once

#include "runtime/names/cmd_response.h"
#include "runtime/names/rvobject.h"
#include "runtime/names/wire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace names_codec {

inline constexpr std::uint16_t kVersion = 1;
// A whole encoded message, header included.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;
// The payload record is at depth 1; each nested object adds one.
inline constexpr unsigned kMaxDepth = 32;
inline constexpr std::size_t kHeaderBytes = 12;

// A command: its code and payload.
std::uint32_t encodeCommand(std::uint32_t code, const RVObject& payload, std::vector<std::uint8_t>& out);
std::uint32_t decodeCommand(const std::uint8_t* data, std::size_t size, std::uint32_t& code, RVObject& payload);

// A reply: the messages and ok flag of rsp, and the payload.
std::uint32_t encodeResponse(const OXCmdResponse& rsp, const RVObject& payload, std::vector<std::uint8_t>& out);
std::uint32_t decodeResponse(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp, RVObject& payload);

// A record on its own (for keeping one outside a message).
std::uint32_t encodeObject(const RVObject& object, std::vector<std::uint8_t>& out);
std::uint32_t decodeObject(const std::uint8_t* data, std::size_t size, RVObject& object);

}  // namespace names_codec

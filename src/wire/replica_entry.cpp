/*
 * Reads a replica entry in two steps: it cuts the entry into four fields at its first three
 * colons, then checks the host, port and rank and fills in the defaults. Numbers go through
 * from_chars, which takes no sign or spaces, and each number must use up its whole field.
 */
#include "wire/replica_entry.h"

#include <charconv>
#include <cstdint>

namespace oxwire {

namespace {

// A whole decimal number up to high; empty text is not one.
bool number(const std::string& text, std::uint32_t high, std::uint32_t& out) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports result_out_of_range past the uint32 range, and an end short of the text
    // rejects trailing characters such as "80a". The empty check rejects a zero-length field.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::array<std::string, 4> splitReplicaEntry(std::string_view entry) {
    std::array<std::string, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The last field keeps whatever follows the third colon.
        const std::size_t colon = i + 1 == fields.size() ? std::string_view::npos : entry.find(':', start);
        const std::size_t end = colon == std::string_view::npos ? entry.size() : colon;
        fields[i] = std::string(entry.substr(start, end - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return fields;
}

bool parseReplicaEntry(std::string_view entry, std::uint16_t defaultPort, std::uint32_t defaultRank,
                       ReplicaEntry& out) {
    const std::array<std::string, 4> fields = splitReplicaEntry(entry);
    // rank starts at defaultRank, so an empty rank field keeps it. port starts at 0, so an empty
    // field and an explicit "0" both end in defaultPort.
    std::uint32_t port = 0, rank = defaultRank;
    if (fields[0].empty()) return false;
    if (!fields[1].empty() && !number(fields[1], 65535, port)) return false;
    if (!fields[2].empty() && !number(fields[2], INT32_MAX, rank)) return false;
    // out is written only after every check passes, so a false return leaves it unchanged. The
    // fourth field is split off but never read here.
    out.host = fields[0];
    out.port = port == 0 ? defaultPort : static_cast<std::uint16_t>(port);
    out.rank = rank;
    return true;
}

}  // namespace oxwire

// Command, reply and record decoding of arbitrary bytes. Whatever decodes must encode back to the
// very same bytes (the encoding is canonical) and decode again to an equal value.
#include "runtime/names/codec.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool knownStatus(std::uint32_t s) {
    return s == wire::kTruncated || s == wire::kTooDeep || s == wire::kTooLarge || s == wire::kBadVersion ||
           s == wire::kInvalid;
}

void check(bool condition) {
    if (!condition) std::abort();
}

// Decodes with T, and on success checks encode/decode against the input.
template <typename T, typename Same>
void roundTrip(const std::uint8_t* data, std::size_t size, Same same) {
    T first;
    std::uint32_t status = 0;
    if (!first.decode(data, size, status)) {
        check(knownStatus(status));
        return;
    }
    std::vector<std::uint8_t> again;
    check(first.encode(again, status) && status == 0);
    check(again == std::vector<std::uint8_t>(data, data + size));
    T second;
    check(second.decode(again, status));
    check(same(first, second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    roundTrip<NamesCmd>(data, size, [](const NamesCmd& a, const NamesCmd& b) {
        return a.getCode() == b.getCode() && a.payload().equals(b.payload());
    });
    roundTrip<NamesResponse>(data, size, [](const NamesResponse& a, const NamesResponse& b) { return a.equals(b); });

    RVObject record;
    std::uint32_t status = names_codec::decodeObject(data, size, record);
    if (status == 0) {
        std::vector<std::uint8_t> again;
        check(names_codec::encodeObject(record, again) == 0);
        check(again == std::vector<std::uint8_t>(data, data + size));
    } else {
        check(knownStatus(status));
    }
    return 0;
}

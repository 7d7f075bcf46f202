// Encoding and decoding of one record (attributes, scopes, nested records, attribute lists); the
// message envelopes in codec.cpp are built on these.
#pragma once

#include "runtime/names/rvobject.h"
#include "runtime/names/wire.h"

#include <cstddef>

namespace names_codec::detail {

// Adds the encoded size of object (at nesting depth depth) to size. Stops early and returns a
// status when the record nests past the limit or the total passes limit.
std::uint32_t measureObject(const RVObject& object, unsigned depth, std::size_t limit, std::size_t& size);
void writeObject(wire::Writer& w, const RVObject& object);
// Reads one record at depth into out (which is empty); false with r's status set on failure.
bool readObject(wire::Reader& r, unsigned depth, RVObject& out);

}  // namespace names_codec::detail

/*
 * Parses, formats and compares IPv4 and IPv6 addresses, held as up to 16 bytes in network order
 * with a family tag, and builds networks by ANDing an address with a mask of the same family. A
 * membership test masks the candidate again with the stored mask and compares the result with the
 * stored masked address. Formatting goes through zinet_ntop_6_0, which maps the class's family
 * constants to the socket families.
 */
#include "runtime/net/address.h"

#include <arpa/inet.h>

#include <cstring>

OXAddress::OXAddress(const char* text) {
    if (!text) return;
    if (inet_pton(AF_INET, text, bytes_.data()) == 1)
        family_ = kIPv4;
    else if (inet_pton(AF_INET6, text, bytes_.data()) == 1)
        family_ = kIPv6;
    else
        bytes_.fill(0);
}

OXAddress::OXAddress(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || (size != 4 && size != 16)) return;
    std::memcpy(bytes_.data(), bytes, size);
    family_ = size == 4 ? kIPv4 : kIPv6;
}

std::string OXAddress::text() const {
    char buffer[INET6_ADDRSTRLEN];
    const char* t = zinet_ntop_6_0(family_, bytes_.data(), buffer, sizeof buffer);
    return t ? std::string(t) : std::string();
}

bool OXAddress::isZero() const {
    for (std::size_t i = 0; i < size(); ++i)
        if (bytes_[i] != 0) return false;
    // A kNone address has size 0, passes the loop, and still returns false.
    return valid();
}

std::uint32_t OXAddress::ipv4Value() const {
    std::uint32_t v = 0;
    if (family_ == kIPv4) std::memcpy(&v, bytes_.data(), 4);
    return v;
}

bool OXAddress::operator==(const OXAddress& other) const {
    return family_ == other.family_ && std::memcmp(bytes_.data(), other.bytes_.data(), size()) == 0;
}

OXNetwork::OXNetwork(const OXAddress& address, const OXAddress& mask) {
    if (!address.valid() || address.family() != mask.family()) return;
    std::uint8_t b[16];
    for (std::size_t i = 0; i < address.size(); ++i) b[i] = address.bytes()[i] & mask.bytes()[i];
    masked_ = OXAddress(b, address.size());
    mask_ = mask;
}

bool OXNetwork::isSameNetwork(const OXNetwork& other) const {
    return valid() && other.valid() && masked_ == other.masked_ && mask_ == other.mask_;
}

bool OXNetwork::contains(const OXAddress& address) const {
    return valid() && address.family() == masked_.family() && OXNetwork(address, mask_).masked_ == masked_;
}

const char* zinet_ntop_6_0(int af, const void* src, char* dst, std::size_t size) {
    if (!src || !dst) return nullptr;
    const int family = af == OXAddress::kIPv4 ? AF_INET : af == OXAddress::kIPv6 ? AF_INET6 : -1;
    if (family < 0) return nullptr;
    return inet_ntop(family, src, dst, static_cast<socklen_t>(size));
}

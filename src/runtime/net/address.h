// Internet addresses and masked networks, IPv4 and IPv6, for the IP tables of protected object
// policies: an address parses from its text form, a network is an address under a mask, and two
// networks are the same when they have one family, one mask and one masked address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class OXAddress {
public:
    static constexpr int kNone = 0;
    static constexpr int kIPv4 = 2;   // AF_INET
    static constexpr int kIPv6 = 10;  // AF_INET6

    OXAddress() = default;
    // IPv4 dotted decimal or IPv6 text; family() is kNone when the text is neither.
    explicit OXAddress(const char* text);
    // From raw bytes in network order: 4 for IPv4, 16 for IPv6 (otherwise family() is kNone).
    OXAddress(const std::uint8_t* bytes, std::size_t size);

    int family() const { return family_; }
    bool valid() const { return family_ != kNone; }
    // The address bytes in network order (4 or 16 of them).
    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::size_t size() const { return family_ == kIPv4 ? 4 : family_ == kIPv6 ? 16 : 0; }
    // The canonical text form ("10.1.0.0", "2001:db8::"); empty when not valid.
    std::string text() const;
    bool isZero() const;
    // The IPv4 address as the 32-bit value holding its four bytes in memory order (as in_addr
    // holds it); 0 for other families.
    std::uint32_t ipv4Value() const;

    bool operator==(const OXAddress& other) const;

private:
    int family_ = kNone;
    std::array<std::uint8_t, 16> bytes_{};
};

class OXNetwork {
public:
    // Valid when address and mask are valid and of one family.
    OXNetwork(const OXAddress& address, const OXAddress& mask);

    bool valid() const { return masked_.valid(); }
    const OXAddress& maskedAddress() const { return masked_; }
    const OXAddress& mask() const { return mask_; }
    // Same family, same mask and same masked address.
    bool isSameNetwork(const OXNetwork& other) const;
    // address lies in this network (same family and address & mask == masked address).
    bool contains(const OXAddress& address) const;

private:
    OXAddress masked_;
    OXAddress mask_;
};

// Formats an address of family af (2 or 10) from its bytes into dst as text; returns dst, or NULL
// when the family is unknown or dst is too small (size 16 suffices for IPv4, 46 for IPv6).
const char* zinet_ntop_6_0(int af, const void* src, char* dst, std::size_t size);

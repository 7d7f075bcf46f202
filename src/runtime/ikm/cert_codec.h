// Certificates and requests as bytes and text: DER, Base64 (one line, no headers) and the
// distinguished name of a certificate as a person reads it.
#pragma once

#include "runtime/ikm/keydb.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxikm {

// Base64 of bytes, without line breaks.
std::string toB64(const std::vector<std::uint8_t>& bytes);
// The bytes of Base64 text (line breaks and surrounding blanks ignored); false for anything
// that is not Base64, or longer than 1 MiB.
bool fromB64(std::string_view text, std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> certToDer(X509* cert);
// NULL unless the bytes are exactly one DER certificate.
CertPtr certFromDer(const std::vector<std::uint8_t>& der);

// The subject of a certificate in the RFC 2253 form ("CN=app,OU=domain"); empty for NULL.
std::string subjectDn(X509* cert);

}  // namespace oxikm

// Certificate requests (PKCS#10): a server makes one for its new key and the domain CA signs it.
// The CA takes only the public key from a request whose signature checks; the name and uses of
// the certificate are the CA's decision (CertRequest), never the requester's.
#pragma once

#include "runtime/ikm/keydb.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxikm {

// A distinguished name as (attribute, value) pairs, most significant first: {"O", "domain"},
// {"CN", "app"}. Attributes are short names OpenSSL knows; values are set as UTF-8 text.
using DistinguishedName = std::vector<std::pair<std::string, std::string>>;

// The DER request for key under dn, signed with it; empty on failure (an unknown attribute, an
// empty value).
std::vector<std::uint8_t> makeCertRequest(EVP_PKEY* key, const DistinguishedName& dn);

// A certificate for the key of the DER request (at most 64 KiB, its signature checked), issued
// by the CA as issueCert does for req. NULL for a request that is malformed or not signed by
// its key.
CertPtr issueForRequest(EVP_PKEY* caKey, X509* caCert, const std::vector<std::uint8_t>& requestDer,
                        const CertRequest& req);

}  // namespace oxikm

// TLS settings of both ends, made from a key database: TLS 1.2 at least (1.3 preferred), the
// database's personal key and certificate as this end's identity, and the peer's certificate
// chain verified against the database's "Ravelin CA" certificate only (never the system store).
// A server requires a client certificate.
#pragma once

#include "runtime/ikm/keydb.h"

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxmts {

inline constexpr char kCaLabel[] = "Ravelin CA";

struct SslCtxFree { void operator()(SSL_CTX* c) const { SSL_CTX_free(c); } };
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

enum class TlsRole { Client, Server };

// 0 and ctx, or kKeyDbIncomplete when the database lacks a personal key and certificate or the CA.
std::uint32_t makeTlsContext(const oxikm::KeyDatabase& db, TlsRole role, SslCtxPtr& ctx);

// The same from a key database file; an empty stashPath means oxikm::stashFileFor(kdbPath).
// Adds the statuses of KeyDatabase::load.
std::uint32_t loadTlsContext(const std::string& kdbPath, const std::string& stashPath, TlsRole role, SslCtxPtr& ctx);

}  // namespace oxmts

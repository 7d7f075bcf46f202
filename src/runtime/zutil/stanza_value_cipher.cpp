/*
 * Implements protected values with OpenSSL EVP AES-256-GCM. protectValue draws a 12-byte IV,
 * passes the stanza and key context as additional authenticated data, encrypts, appends the
 * 16-byte tag, and base64-encodes IV, ciphertext and tag behind the prefix. unprotectValue
 * reverses these steps and reports any failure, including a tag mismatch, as invalid data.
 * unbase64 accepts only strict padded base64, and checkLength refuses payloads too short to hold
 * an IV and a tag. ProtectionKey's destructor wipes the key bytes.
 */
#include "runtime/zutil/stanza_value_cipher.h"

#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/secret.h"
#include "runtime/zutil/stanza_document.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

namespace oxrt::stanza {
namespace {

constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;

using Bytes = std::vector<unsigned char>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

[[noreturn]] void invalid(const char* why) {
    throw ZPropertiesInvalidDataException_6_0(std::string("protected value: ") + why);
}

CipherCtx newContext() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string base64(const Bytes& raw) {
    // Four characters for each started group of three bytes: 33 raw bytes give 44 characters.
    std::string out(4 * ((raw.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), raw.data(), static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Strict base64: the canonical alphabet, padded, nothing else.
Bytes unbase64(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.empty() || text.size() % 4 != 0) invalid("not base64");
    // Counts the trailing '=' characters. For an all-'=' text such as "====", find_last_not_of
    // gives npos and pad works out to 4, which the next check refuses.
    std::size_t pad = text.size() - text.find_last_not_of('=') - 1;
    // Before the padding only alphabet characters may appear, so an inner '=', whitespace or the
    // URL-safe '-' and '_' are refused.
    if (pad > 2 || text.substr(0, text.size() - pad).find_first_not_of(kAlphabet) != std::string_view::npos)
        invalid("not base64");
    Bytes raw(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(raw.data(), bytesOf(text), static_cast<int>(text.size()));
    if (n < 0) invalid("not base64");
    // EVP_DecodeBlock counts each padding '=' as a decoded zero byte, so pad is subtracted: a
    // final group ending in one '=' yields 3 bytes, of which 2 are kept.
    raw.resize(static_cast<std::size_t>(n) - pad);
    return raw;
}

void checkLength(std::size_t decoded) {
    // 12 + 16 = 28 bytes at least, which is what an empty plaintext produces (40 base64
    // characters).
    if (decoded < static_cast<std::size_t>(kIvBytes + kTagBytes)) invalid("too short");
}

}  // namespace

ProtectionKey::~ProtectionKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

bool isProtectedValue(std::string_view stored) { return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix; }

std::string protectionContext(std::string_view stanza, std::string_view key) {
    // Names cannot hold line breaks, so the '\n' keeps the context unambiguous: stanza "ab" with
    // key "c" differs from "a" with "bc".
    return lowerName(stanza) + '\n' + lowerName(key);
}

std::string protectValue(std::string_view plain, const ProtectionKey& key, std::string_view context) {
    // GCM's ciphertext is as long as the plaintext, so a 5-byte value needs 12 + 5 + 16 = 33
    // bytes.
    Bytes out(kIvBytes + plain.size() + kTagBytes);
    if (RAND_bytes(out.data(), kIvBytes) != 1) throw ZPropertiesIOException_6_0("no random bytes for an IV");
    CipherCtx ctx = newContext();
    int n = 0, tail = 0;
    // The first update has no output buffer, which makes the context additional authenticated
    // data; it must come before the plaintext. Final writes no bytes for GCM but completes the
    // tag, which is stored right after the n + tail ciphertext bytes.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytesOf(context), static_cast<int>(context.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out.data() + kIvBytes, &n, bytesOf(plain), static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), out.data() + kIvBytes + n, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + kIvBytes + n + tail) == 1;
    if (!ok) throw ZPropertiesIOException_6_0("protected value: encryption failed");
    return std::string(kProtectedPrefix) + base64(out);
}

void checkProtectedForm(std::string_view stored) {
    if (!isProtectedValue(stored)) invalid("missing prefix");
    checkLength(unbase64(stored.substr(kProtectedPrefix.size())).size());
}

std::string unprotectValue(std::string_view stored, const ProtectionKey& key, std::string_view context) {
    if (!isProtectedValue(stored)) invalid("missing prefix");
    Bytes raw = unbase64(stored.substr(kProtectedPrefix.size()));
    checkLength(raw.size());
    // checkLength above guarantees this is zero or more.
    const int cipherBytes = static_cast<int>(raw.size()) - kIvBytes - kTagBytes;
    std::string plain(static_cast<std::size_t>(cipherBytes), '\0');
    auto* plainOut = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx = newContext();
    int n = 0, tail = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), raw.data()) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytesOf(context), static_cast<int>(context.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), plainOut, &n, raw.data() + kIvBytes, cipherBytes) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, raw.data() + kIvBytes + cipherBytes) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), plainOut + n, &tail) == 1;
    if (!ok) {
        // Bytes already decrypted into plain are wiped before the throw.
        oxrt::wipe(plain);
        invalid("does not decrypt with this key here (wrong key, or altered or moved value)");
    }
    return plain;
}

}  // namespace oxrt::stanza

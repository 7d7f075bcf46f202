/*
 * Derives a 32-byte AES-256-GCM key from the master key with HKDF-SHA256 and the fixed label, then
 * seals and opens passwords with it. seal puts a random IV, the ciphertext and the tag into one
 * buffer and base64-encodes it after the prefix; open reverses this after strict base64 checks.
 * The context string is fed as associated data on both sides, so open succeeds only with exactly
 * the context used to seal. Every seal and open returns nullopt when the constructor left the
 * cipher unusable.
 */
#include "oxmgrd/domain/sso_cipher.h"

#include "oxmgrd/domain/master_key.h"
#include "runtime/zutil/secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

namespace oxmgrd {

namespace {

constexpr std::string_view kPrefix = "v1:";
constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;
// Names the derived key's one use; a new use takes a new label, never this key.
constexpr std::string_view kKeyLabel = "oxmgrd single sign-on password v1";

using Bytes = std::vector<unsigned char>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string base64(const Bytes& raw) {
    // The buffer is sized 4 * ceil(n / 3) and then trimmed to the count EVP_EncodeBlock returns.
    // Example: 28 bytes give 40 characters.
    std::string out(4 * ((raw.size() + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), raw.data(), static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Strict base64: the canonical alphabet, padded, nothing else.
std::optional<Bytes> unbase64(std::string_view text) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // Counts trailing '=' characters. "QQ==" gives 4 - 1 - 1 = 2. An all-'=' text makes
    // find_last_not_of return npos, so pad wraps to the full size and is rejected below.
    const std::size_t pad = text.size() - text.find_last_not_of('=') - 1;
    // Everything before the padding must be in the alphabet, so an '=' in the middle or any
    // whitespace fails here.
    if (pad > 2 || text.substr(0, text.size() - pad).find_first_not_of(kAlphabet) != std::string_view::npos)
        return std::nullopt;
    Bytes raw(text.size() / 4 * 3);
    // EVP_DecodeBlock returns 3 bytes per 4-character group and counts padding as zero bytes.
    const int n = EVP_DecodeBlock(raw.data(), bytesOf(text), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // This is why the padding count is subtracted. Example: "QQ==" decodes to 3 bytes, minus 2,
    // leaving 1.
    raw.resize(static_cast<std::size_t>(n) - pad);
    return raw;
}

}  // namespace

SsoCipher::SsoCipher(const MasterKey& masterKey) {
    if (!masterKey.loaded()) return;
    // No salt is set. The label, passed as HKDF info, is the only input besides the master key.
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), &EVP_PKEY_CTX_free);
    std::size_t length = key_.size();
    usable_ = ctx && EVP_PKEY_derive_init(ctx.get()) == 1 &&
              EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) == 1 &&
              EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), masterKey.data(), static_cast<int>(MasterKey::kSize)) == 1 &&
              EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytesOf(kKeyLabel), static_cast<int>(kKeyLabel.size())) == 1 &&
              EVP_PKEY_derive(ctx.get(), key_.data(), &length) == 1 && length == key_.size();
    // Wipes any partial key output, so an unusable cipher holds no key material.
    if (!usable_) OPENSSL_cleanse(key_.data(), key_.size());
}

SsoCipher::~SsoCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

// Newlines separate the two ids, so distinct pairs never give the same string. Example: principal
// 5, resource 9 gives "sso-credential\n5\n9".
std::string SsoCipher::context(std::int64_t principalRef, std::int64_t resourceRef) {
    return "sso-credential\n" + std::to_string(principalRef) + "\n" + std::to_string(resourceRef);
}

std::optional<std::string> SsoCipher::seal(std::string_view password, std::string_view context) const {
    if (!usable_) return std::nullopt;
    // The layout is IV, ciphertext, tag; GCM ciphertext is as long as the plaintext. Example: a
    // 10-byte password needs 38 bytes, which become 52 base64 characters after "v1:".
    Bytes out(kIvBytes + password.size() + kTagBytes);
    if (RAND_bytes(out.data(), kIvBytes) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), out.data()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytesOf(context), static_cast<int>(context.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), out.data() + kIvBytes, &n, bytesOf(password), static_cast<int>(password.size())) ==
            1 &&
        EVP_EncryptFinal_ex(ctx.get(), out.data() + kIvBytes + n, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + kIvBytes + n + tail) == 1;
    if (!ok) return std::nullopt;
    return std::string(kPrefix) + base64(out);
}

std::optional<std::string> SsoCipher::open(std::string_view sealed, std::string_view context) const {
    if (!usable_ || sealed.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::optional<Bytes> raw = unbase64(sealed.substr(kPrefix.size()));
    // 28 bytes is exactly the size of a sealed empty password; anything shorter cannot hold an IV
    // and a tag.
    if (!raw || raw->size() < static_cast<std::size_t>(kIvBytes + kTagBytes)) return std::nullopt;
    const int cipherBytes = static_cast<int>(raw->size()) - kIvBytes - kTagBytes;
    std::string plain(static_cast<std::size_t>(cipherBytes), '\0');
    auto* plainOut = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), raw->data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytesOf(context), static_cast<int>(context.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plainOut, &n, raw->data() + kIvBytes, cipherBytes) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, raw->data() + kIvBytes + cipherBytes) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), plainOut + n, &tail) == 1;
    if (!ok) {
        // Plaintext was already written before the tag check failed, so it is wiped before it is
        // dropped.
        oxrt::wipe(plain);
        return std::nullopt;
    }
    return plain;
}

}  // namespace oxmgrd

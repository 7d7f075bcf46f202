// The file that holds the key of protected stanza values: exactly 32 random bytes, mode 0600.
//
// An existing key file is used only if it is a regular file (not a symbolic link) of exactly 32
// bytes, owned by the effective user or by root, with no permission for group or others; anything
// else is refused rather than repaired, because a key that others could have read or replaced
// protects nothing. Failures throw ZPropertiesIOException_6_0; the message never holds key bytes.
#pragma once

#include "runtime/zutil/stanza_value_cipher.h"

#include <string>

namespace oxrt::stanza {

// Reads the key; a missing file is an error (decrypting never makes a new key).
void readProtectionKey(const std::string& path, ProtectionKey& key);

// Reads the key, creating the file with a new random key when it does not exist. The file appears
// complete or not at all (written aside, then linked into place), so processes racing to create
// it all end up with the same key. The directory must exist.
void readOrCreateProtectionKey(const std::string& path, ProtectionKey& key);

}  // namespace oxrt::stanza

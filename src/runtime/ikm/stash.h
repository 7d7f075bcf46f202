// The stash file: the password of a key database, kept so that a program can open the database
// without asking anyone.
//
// Format (integers little-endian):
//   "RVSTASH1"           8 bytes, magic and version
//   u16 n                password length, 1..1024
//   mask[n]              random bytes, new for every file written
//   masked[n]            password XOR mask
//
// The mask only keeps the password out of plain sight (a search of the disk, a glance at the
// file, a backup tool that indexes text). It is NOT encryption: whoever can read the file can
// recover the password. What protects the password is the file's mode, 0600, and the stash is
// refused when its mode gives group or others any access.
#pragma once

#include <cstdint>
#include <string>

namespace oxikm {

// Reads the stashed password; 0, kStashInvalid or kStashExposed.
std::uint32_t readStash(const std::string& path, std::string& password);

// The bytes of a stash file for password (empty when the password is empty or too long, or no
// random bytes could be had). Written by KeyDatabase::save next to its database.
std::string encodeStash(const std::string& password);

}  // namespace oxikm

// The value edits of the local configuration plug-in's commands (cfgGetValue, cfgSetValue,
// cfgRemoveValue on a server's stanza file). Each works on a file held in memory and returns 0 or
// a status with a catalogue text; nothing is half done: a refused edit leaves the file as it was.
#pragma once

#include "runtime/svc/statuses.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxcfgplugin {

// The values of stanza/key (protected ones read back in clear); kStanzaEntryMissing when the key is
// absent.
std::uint32_t getValues(const ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                        std::vector<std::string>& out);
// Replaces the key's values (append: adds them after its existing ones); obfuscate stores them
// protected. At least one value.
std::uint32_t setValues(ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                        const std::vector<std::string>& values, bool append, bool obfuscate);
// Without a key: the whole stanza; with a key and no values: the key; with both: those values
// of the key (every one must be there). Values without a key are refused.
std::uint32_t removeValues(ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                           const std::vector<std::string>& values);

// The status for a stanza-file exception that escaped an edit, load or store.
std::uint32_t statusOf(const std::exception& e);

}  // namespace oxcfgplugin

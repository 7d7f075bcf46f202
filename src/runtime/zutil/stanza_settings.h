// Settings read from a stanza file for a program's own use, each refusal naming the key at fault
// and the file: what the configuration readers of the authorization server, the replica follower
// and the decision API share (they read the files `oxadmin config configure` writes).
#pragma once

#include "runtime/zutil/stanza_file_properties.h"

#include <string>

class StanzaSettings {
public:
    // Loads file; false with why ("cannot read FILE").
    bool load(const std::string& file, std::string& why);

    // The value; empty when the key is absent.
    std::string text(const char* stanza, const char* key) const;
    // The value into out, or false with why when it is absent or empty.
    bool required(const char* stanza, const char* key, std::string& out, std::string& why) const;
    // A file name, mapped to this installation (rv_get_path); empty when absent.
    std::string path(const char* stanza, const char* key) const;
    // A decimal number within [low, high] into out (left as it was when the key is absent); false
    // with why when it is not one.
    bool number(const char* stanza, const char* key, long low, long high, long& out, std::string& why) const;

    // The file itself, for multi-valued keys.
    const ZStanzaFileProperties_6_0& properties() const { return file_; }

private:
    // "[stanza] key " + what + " in FILE"
    std::string fault(const char* stanza, const char* key, const std::string& what) const;

    std::string name_;
    ZStanzaFileProperties_6_0 file_;
};

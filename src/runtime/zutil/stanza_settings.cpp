/*
 * Wraps a ZStanzaFileProperties_6_0 so callers get values as strings and refusals as ready
 * messages. text swallows every ZException_6_0 from getValue and returns empty. As a result, an
 * absent key, an empty value and a value that fails to read look the same to required, path and
 * number. fault builds messages with the name last given to load.
 */
#include "runtime/zutil/stanza_settings.h"

#include "runtime/svc/paths.h"
#include "runtime/zutil/properties_exceptions.h"

#include <charconv>

bool StanzaSettings::load(const std::string& file, std::string& why) {
    name_ = file;
    try {
        file_.load(file.c_str());
        return true;
    } catch (const ZException_6_0&) {
        // The exception's own message is dropped, so why names only the file; name_ was set even
        // though loading failed.
        why = "cannot read " + file;
        return false;
    }
}

std::string StanzaSettings::fault(const char* stanza, const char* key, const std::string& what) const {
    return std::string("[") + stanza + "] " + key + " " + what + " in " + name_;
}

std::string StanzaSettings::text(const char* stanza, const char* key) const {
    try {
        return file_.getValue(stanza, key).str();
    } catch (const ZException_6_0&) {
        return {};
    }
}

bool StanzaSettings::required(const char* stanza, const char* key, std::string& out, std::string& why) const {
    out = text(stanza, key);
    if (!out.empty()) return true;
    why = fault(stanza, key, "is missing or empty");
    return false;
}

std::string StanzaSettings::path(const char* stanza, const char* key) const {
    const std::string name = text(stanza, key);
    return name.empty() ? name : rv_get_path(name.c_str());
}

bool StanzaSettings::number(const char* stanza, const char* key, long low, long high, long& out,
                            std::string& why) const {
    const std::string value = text(stanza, key);
    // An absent or empty value succeeds and leaves out untouched, so the caller's default stands.
    if (value.empty()) return true;
    long parsed = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // from_chars takes an optional leading '-' but no '+' or spaces, and the whole text must be
    // used. With [1, 65535], "8080" gives 8080, "80x" fails because end stops at 'x', and "70000"
    // fails the range. A number too large for long fails through ec.
    if (ec != std::errc() || end != value.data() + value.size() || parsed < low || parsed > high) {
        why = fault(stanza, key, "must be a number from " + std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    out = parsed;
    return true;
}

// Parses arbitrary bytes as a stanza file. Beyond "no crash": text that parses must be written
// back byte for byte, and must still parse after edits.
#include "runtime/zutil/stanza_file_properties.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads everything; protected values fail (no key file), which is fine.
void readAll(const ZStanzaFileProperties_6_0& props) {
    for (const ZUTF8String_6_0& stanza : props.getStanzaNames()) {
        props.stanzaSize(stanza.c_str());
        for (const ZUTF8String_6_0& key : props.getKeys(stanza.c_str())) {
            try {
                props.getValues(stanza.c_str(), key.c_str());
            } catch (const ZPropertiesInvalidDataException_6_0&) {
            } catch (const ZPropertiesIOException_6_0&) {
            }
        }
    }
}

void edit(ZStanzaFileProperties_6_0& props) {
    std::vector<ZUTF8String_6_0> stanzas = props.getStanzaNames();
    try {
        if (!stanzas.empty()) {
            const char* first = stanzas.front().c_str();
            std::vector<ZUTF8String_6_0> keys = props.getKeys(first);
            if (!keys.empty()) props.setValue(first, keys.front().c_str(), "fuzz value");
            props.addValue(first, "fuzz-key", "");
            if (keys.size() > 1) props.deleteEntry(first, keys.back().c_str());
            if (stanzas.size() > 1) props.deleteStanza(stanzas.back().c_str());
        }
        props.setValue("fuzz-stanza", "k", "v");
    } catch (const ZInvalidParameterException_6_0&) {  // a parsed name the writer refuses ("\r")
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool noKeyFile = [] {
        ZStanzaFileProperties_6_0::setProtectionKeyFile("/nonexistent/stanza-fuzz.key");
        return true;
    }();
    (void)noKeyFile;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ZStanzaFileProperties_6_0 props;
    try {
        props.loadFromString(text);
    } catch (const ZPropertiesInvalidDataException_6_0&) {
        return 0;
    }
    if (props.storeToString() != text) std::abort();
    readAll(props);
    edit(props);
    ZStanzaFileProperties_6_0 again;
    try {
        again.loadFromString(props.storeToString());
    } catch (const ZPropertiesInvalidDataException_6_0&) {
        std::abort();  // the writer produced text its own parser refuses
    }
    return 0;
}

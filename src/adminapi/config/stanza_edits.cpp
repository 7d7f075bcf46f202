/*
 * Applies get, set and remove edits to a stanza file held in memory, and maps the stanza library's
 * exceptions to status codes. Each edit checks its arguments and the presence of the stanza or key
 * before it changes anything. setValues rehearses its edit on a copy of the file so that a
 * throwing addValue stops the call before the real file is touched. removeValues reuses getValues
 * to count the values present before deleting any. statusOf is meant for the caller's catch block
 * around any of these calls, or around a load or store.
 */
#include "adminapi/config/stanza_edits.h"

#include "runtime/zutil/properties_exceptions.h"

#include <algorithm>

namespace oxcfgplugin {

std::uint32_t getValues(const ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                        std::vector<std::string>& out) {
    // out is cleared before any check, so on every error return the caller sees an empty vector,
    // not stale values.
    out.clear();
    if (stanza.empty() || key.empty()) return oxstatus::kInvalidArgument;
    // A missing key is reported before the iterator is asked for, so the loop below only runs over
    // an entry that exists.
    if (!file.exists(stanza.c_str(), key.c_str())) return oxstatus::kStanzaEntryMissing;
    // Values are copied in the order the iterator yields them. A key with three values gives out a
    // size of 3.
    for (ZStanzaValueIterator_6_0 it = file.getValues(stanza.c_str(), key.c_str()); it.hasNext();)
        out.push_back(it.next().str());
    return 0;
}

std::uint32_t setValues(ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                        const std::vector<std::string>& values, bool append, bool obfuscate) {
    // An empty values list is refused here. Clearing a key belongs to removeValues.
    if (stanza.empty() || key.empty() || values.empty()) return oxstatus::kInvalidArgument;
    // Every value is checked on a copy first, so that a value the format cannot hold refuses the
    // whole command rather than leaving half of it.
    ZStanzaFileProperties_6_0 trial;
    // The copy is made by a text round trip of the whole file, so it shares no state with file and
    // is dropped at return whatever happens to it.
    trial.loadFromString(file.storeToString());
    // Without append, the old values go first. Set "k" to {x} over {a,b} leaves {x}, while append
    // gives {a,b,x}.
    if (!append) trial.deleteEntry(stanza.c_str(), key.c_str());
    for (const std::string& v : values) trial.addValue(stanza.c_str(), key.c_str(), v.c_str(), obfuscate ? 1 : 0);
    // These steps repeat those on the copy exactly, so an exception that addValue would throw on
    // these values has already left the function before this line.
    if (!append) file.deleteEntry(stanza.c_str(), key.c_str());
    for (const std::string& v : values) file.addValue(stanza.c_str(), key.c_str(), v.c_str(), obfuscate ? 1 : 0);
    return 0;
}

std::uint32_t removeValues(ZStanzaFileProperties_6_0& file, const std::string& stanza, const std::string& key,
                           const std::vector<std::string>& values) {
    // A key with no values means the whole key, and values with no key are meaningless, so only
    // that pairing is refused.
    if (stanza.empty() || (key.empty() && !values.empty())) return oxstatus::kInvalidArgument;
    // deleteStanza's boolean result decides between 0 and kStanzaEntryMissing.
    if (key.empty()) return file.deleteStanza(stanza.c_str()) ? 0 : oxstatus::kStanzaEntryMissing;
    if (!file.exists(stanza.c_str(), key.c_str())) return oxstatus::kStanzaEntryMissing;
    if (values.empty()) {
        file.deleteEntry(stanza.c_str(), key.c_str());
        return 0;
    }
    std::vector<std::string> present;
    // The return code is not needed: the existence check above makes kStanzaEntryMissing
    // impossible here.
    getValues(file, stanza, key, present);
    // Each requested value consumes one occurrence from present, so duplicates must be there as
    // often as asked. If present is {a,b,a}, then {a,a} passes and {a,a,a} fails. This happens
    // before any deletion, so a failure leaves the file unchanged.
    for (const std::string& v : values) {
        auto at = std::find(present.begin(), present.end(), v);
        if (at == present.end()) return oxstatus::kStanzaEntryMissing;
        present.erase(at);
    }
    for (const std::string& v : values) file.deleteValue(stanza.c_str(), key.c_str(), v.c_str());
    return 0;
}

// The first matching exception type decides the status. Any other exception maps to
// kStanzaFileFailed.
std::uint32_t statusOf(const std::exception& e) {
    if (dynamic_cast<const ZPropertiesInvalidDataException_6_0*>(&e)) return oxstatus::kStanzaDataInvalid;
    if (dynamic_cast<const ZPropertiesIOException_6_0*>(&e)) return oxstatus::kStanzaFileUnusable;
    if (dynamic_cast<const ZPropertiesMissingPropertyException_6_0*>(&e)) return oxstatus::kStanzaEntryMissing;
    if (dynamic_cast<const ZInvalidParameterException_6_0*>(&e)) return oxstatus::kInvalidArgument;
    return oxstatus::kStanzaFileFailed;
}

}  // namespace oxcfgplugin

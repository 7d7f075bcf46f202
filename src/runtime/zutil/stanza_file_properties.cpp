/*
 * Implements the stanza-file properties store over a Document in doc_, with every read and edit
 * holding the recursive lock_. Calls check their arguments before taking the lock, read values
 * through plainForm and write them through storedForm, which decrypt and encrypt protected values
 * with a key file whose path is one process-wide setting. Each edit that changes the text sets the
 * modified flag; a load, or a store to this object's own file, clears it. A load replaces the
 * document only after the new text has parsed.
 */
#include "runtime/zutil/stanza_file_properties.h"

#include "runtime/svc/paths.h"
#include "runtime/zutil/secret.h"
#include "runtime/zutil/stanza_file_io.h"
#include "runtime/zutil/stanza_key_file.h"
#include "runtime/zutil/stanza_value_cipher.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace st = oxrt::stanza;

namespace {

constexpr const char kDefaultKeyFile[] = "/opt/Ravelin/etc/stanza.key";

// Shared by every instance in the process; mu guards path because any thread may set or read it.
struct KeyFileSetting {
    std::mutex mu;
    std::string path;  // empty: the default
};

KeyFileSetting& keyFileSetting() {
    static KeyFileSetting setting;
    return setting;
}

[[noreturn]] void refuse(const std::string& why) { throw ZInvalidParameterException_6_0(why); }

// Returns its argument, so a check can initialize a variable, as checkEntry does.
const char* need(const char* arg, const char* what) {
    if (!arg) refuse(std::string(what) + " is NULL");
    return arg;
}

bool flagOf(int value, const char* what) {
    if (value != 0 && value != 1) refuse(std::string(what) + " must be 0 or 1");
    return value == 1;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
bool hasOuterBlank(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !s.empty() && (blank(s.front()) || blank(s.back()));
}

// What the file format can hold (stanza_document.h); the message never quotes a value.
void checkEntry(const char* stanza, const char* key, const char* value) {
    std::string_view s = need(stanza, "stanza"), k = need(key, "key"), v = need(value, "value");
    // A line break would split the line and outer blanks would be trimmed on the next load, so
    // such a name would not read back as written.
    if (s.empty() || hasLineBreak(s) || hasOuterBlank(s)) refuse("stanza name \"" + std::string(s) + "\" cannot be stored");
    // A key cannot hold '=' because parse splits at the first one, and a key starting with '#',
    // ';' or '[' would read back as a comment or a header.
    if (k.empty() || hasLineBreak(k) || hasOuterBlank(k) || k.find('=') != std::string_view::npos ||
        k.front() == '#' || k.front() == ';' || k.front() == '[')
        refuse("key \"" + std::string(k) + "\" cannot be stored");
    // Empty values are allowed; they are written as "key =" and read back empty.
    if (hasLineBreak(v) || hasOuterBlank(v))
        refuse("value of [" + std::string(s) + "] " + std::string(k) + " has a line break or surrounding blanks");
}

std::vector<ZUTF8String_6_0> toStrings(const std::vector<std::string>& names) {
    return std::vector<ZUTF8String_6_0>(names.begin(), names.end());
}

}  // namespace

ZStanzaFileProperties_6_0::ZStanzaFileProperties_6_0() = default;
// A NULL file name means no file, as with the default constructor.
ZStanzaFileProperties_6_0::ZStanzaFileProperties_6_0(const char* fileName) : fileName_(fileName ? fileName : "") {}
ZStanzaFileProperties_6_0::~ZStanzaFileProperties_6_0() = default;

void ZStanzaFileProperties_6_0::setProtectionKeyFile(const char* path) {
    KeyFileSetting& s = keyFileSetting();
    std::lock_guard<std::mutex> hold(s.mu);
    s.path = path ? path : "";
}

std::string ZStanzaFileProperties_6_0::getProtectionKeyFile() {
    KeyFileSetting& s = keyFileSetting();
    std::lock_guard<std::mutex> hold(s.mu);
    // An empty setting falls back to the default location passed through rv_get_path.
    return s.path.empty() ? rv_get_path(kDefaultKeyFile) : s.path;
}

// ---- files

void ZStanzaFileProperties_6_0::loadLocked(const std::string& fileName) {
    // Reading and parsing come first, so a missing or invalid file throws with doc_ and fileName_
    // untouched.
    st::Document fresh = st::Document::parse(st::readStanzaFile(fileName), fileName);
    doc_ = std::move(fresh);
    fileName_ = fileName;
    setModified(false);
}

void ZStanzaFileProperties_6_0::load(const char* fileName) {
    std::string name = need(fileName, "file name");
    ZResourceLock_6_0 hold(lock_);
    loadLocked(name);
}

void ZStanzaFileProperties_6_0::load() {
    std::string name = fileName_;
    if (name.empty()) refuse("no file to load");
    load(name.c_str());
}

// The check and the reload happen under one hold of the lock, so no edit can come in between and
// this never discards edits not yet stored.
bool ZStanzaFileProperties_6_0::reloadUnlessModified() {
    ZResourceLock_6_0 hold(lock_);
    if (isModified()) return false;
    loadLocked(fileName_);
    return true;
}

void ZStanzaFileProperties_6_0::store(const char* fileName) {
    std::string name = need(fileName, "file name");
    ZResourceLock_6_0 hold(lock_);
    st::replaceFile(name, doc_.serialize());
    if (fileName_.empty()) fileName_ = name;
    // Storing elsewhere, e.g. to a copy, leaves the flag set; only a store to this object's file,
    // compared after canonicalizing both names, clears it. An object without a file adopts the
    // first name it is stored to.
    if (st::canonicalFileName(name) == st::canonicalFileName(fileName_)) setModified(false);
}

void ZStanzaFileProperties_6_0::store() {
    std::string name = fileName_;
    if (name.empty()) refuse("no file to store to");
    store(name.c_str());
}

void ZStanzaFileProperties_6_0::loadFromString(std::string_view text, const char* source) {
    // Parsing touches no member, so it runs before the lock is taken; fileName_ is kept, so a
    // later store() still goes to this object's file.
    st::Document fresh = st::Document::parse(text, source ? source : "(memory)");
    ZResourceLock_6_0 hold(lock_);
    doc_ = std::move(fresh);
    setModified(false);
}

std::string ZStanzaFileProperties_6_0::storeToString() const {
    ZResourceLock_6_0 hold(lock_);
    return doc_.serialize();
}

// ---- protected values

std::string ZStanzaFileProperties_6_0::storedForm(std::string_view stanza, std::string_view key, const char* value,
                                                  bool protect) const {
    // A plain value that already looks protected is encrypted as well, so that plainForm later
    // returns it unchanged instead of trying to decrypt it.
    if (!protect && !st::isProtectedValue(value)) return value;
    st::ProtectionKey k;
    // The key file is created when absent, so a first protected write sets up the key.
    st::readOrCreateProtectionKey(getProtectionKeyFile(), k);
    return st::protectValue(value, k, st::protectionContext(stanza, key));
}

std::string ZStanzaFileProperties_6_0::plainForm(std::string_view stanza, std::string_view key,
                                                 const std::string& stored) const {
    if (!st::isProtectedValue(stored)) return stored;
    try {
        st::checkProtectedForm(stored);  // a malformed value fails before the key file is touched
        st::ProtectionKey k;
        st::readProtectionKey(getProtectionKeyFile(), k);
        return st::unprotectValue(stored, k, st::protectionContext(stanza, key));
    } catch (const ZPropertiesInvalidDataException_6_0& e) {
        throw ZPropertiesInvalidDataException_6_0(sourceName() + " [" + std::string(stanza) + "] " + std::string(key) +
                                                  ": " + e.what());
    }
}

// Returns the file-order index of the first value whose plain form equals value, or npos; each
// decrypted copy is wiped right after the comparison. A protected value that does not decrypt
// throws.
std::size_t ZStanzaFileProperties_6_0::findValue(std::string_view stanza, std::string_view key,
                                                 const char* value) const {
    std::vector<std::string> stored = doc_.values(stanza, key);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::string plain = plainForm(stanza, key, stored[i]);
        bool match = plain == value;
        oxrt::wipe(plain);
        if (match) return i;
    }
    return std::string::npos;
}

std::string ZStanzaFileProperties_6_0::sourceName() const { return fileName_.empty() ? "(memory)" : fileName_; }

// Only ever sets the flag; clearing is left to load and store.
void ZStanzaFileProperties_6_0::markIf(bool changed) {
    if (changed) setModified(true);
}

// ---- values

ZUTF8String_6_0 ZStanzaFileProperties_6_0::getValue(const char* stanza, const char* key, int required) const {
    need(stanza, "stanza");
    need(key, "key");
    // Arguments are checked before the lock, so a bad one throws without waiting for it.
    bool mustExist = flagOf(required, "required");
    ZResourceLock_6_0 hold(lock_);
    std::vector<std::string> stored = doc_.values(stanza, key);
    if (stored.empty()) {
        if (mustExist)
            throw ZPropertiesMissingPropertyException_6_0(sourceName() + ": [" + stanza + "] " + key + " is missing");
        return {};
    }
    // Only the first value of a multi-valued key is returned, decrypted; the temporary plain copy
    // is wiped once the result holds its text.
    std::string plain = plainForm(stanza, key, stored.front());
    ZUTF8String_6_0 out(plain);
    oxrt::wipe(plain);
    return out;
}

ZStanzaValueIterator_6_0 ZStanzaFileProperties_6_0::getValues(const char* stanza, const char* key) const {
    need(stanza, "stanza");
    need(key, "key");
    ZResourceLock_6_0 hold(lock_);
    std::vector<std::string> values = doc_.values(stanza, key);
    ZStanzaValueIterator_6_0 it(std::move(values));  // wipes the plain values however this ends
    // Decryption writes into the iterator's own storage, so no plain value is kept outside it.
    for (std::string& v : it.values_) v = plainForm(stanza, key, v);
    return it;
}

void ZStanzaFileProperties_6_0::setValue(const char* stanza, const char* key, const char* value, int protect) {
    checkEntry(stanza, key, value);
    // A value shaped like a protected one counts as wanting protection, matching storedForm.
    bool wantProtected = flagOf(protect, "protect") || st::isProtectedValue(value);
    ZResourceLock_6_0 hold(lock_);
    std::vector<std::string> stored = doc_.values(stanza, key);
    // Only a single value with the same protection can be left as it is; several values or a
    // change of protection must go through set.
    if (stored.size() == 1 && st::isProtectedValue(stored.front()) == wantProtected) {
        // Unchanged values leave the file unmodified (a protected one would re-encrypt differently).
        std::size_t same = std::string::npos;
        try {
            same = findValue(stanza, key, value);
        } catch (const ZException_6_0&) {
            // An old value that no longer decrypts is simply replaced.
        }
        // same == 0 means the key's only value already equals value.
        if (same == 0) return;
    }
    // set returns false for identical stored text, which keeps the flag clear when an unprotected
    // value is written again.
    markIf(doc_.set(stanza, key, storedForm(stanza, key, value, wantProtected)));
}

void ZStanzaFileProperties_6_0::addValue(const char* stanza, const char* key, const char* value, int protect) {
    checkEntry(stanza, key, value);
    bool wantProtected = flagOf(protect, "protect");
    ZResourceLock_6_0 hold(lock_);
    // Always adds a line, even when the same value is already present, so the object is always
    // marked modified.
    doc_.add(stanza, key, storedForm(stanza, key, value, wantProtected));
    markIf(true);
}

bool ZStanzaFileProperties_6_0::deleteEntry(const char* stanza, const char* key) {
    need(stanza, "stanza");
    need(key, "key");
    ZResourceLock_6_0 hold(lock_);
    bool removed = doc_.removeKey(stanza, key);
    markIf(removed);
    return removed;
}

bool ZStanzaFileProperties_6_0::deleteValue(const char* stanza, const char* key, const char* value) {
    need(stanza, "stanza");
    need(key, "key");
    need(value, "value");
    ZResourceLock_6_0 hold(lock_);
    // Only the first value equal to value is removed; further equal values stay.
    std::size_t at = findValue(stanza, key, value);
    bool removed = at != std::string::npos && doc_.removeValue(stanza, key, at);
    markIf(removed);
    return removed;
}

bool ZStanzaFileProperties_6_0::replaceValue(const char* stanza, const char* key, const char* oldValue,
                                             const char* newValue) {
    need(oldValue, "old value");
    checkEntry(stanza, key, newValue);
    ZResourceLock_6_0 hold(lock_);
    std::size_t at = findValue(stanza, key, oldValue);
    if (at == std::string::npos) return false;
    // Equal old and new values count as replaced without an edit, so a protected value is not
    // encrypted again.
    if (std::string_view(oldValue) == newValue) return true;
    // The new value keeps the protection of the value it replaces.
    bool wasProtected = st::isProtectedValue(doc_.values(stanza, key)[at]);
    markIf(doc_.replace(stanza, key, at, storedForm(stanza, key, newValue, wasProtected)));
    return true;
}

bool ZStanzaFileProperties_6_0::exists(const char* stanza, const char* key) const {
    need(stanza, "stanza");
    need(key, "key");
    ZResourceLock_6_0 hold(lock_);
    // True when the key has at least one value, an empty value included.
    return !doc_.values(stanza, key).empty();
}

// ---- stanzas

bool ZStanzaFileProperties_6_0::stanzaExists(const char* stanza) const {
    need(stanza, "stanza");
    ZResourceLock_6_0 hold(lock_);
    // True even for a stanza whose header has no entries.
    return doc_.hasStanza(stanza);
}

int ZStanzaFileProperties_6_0::stanzaSize(const char* stanza) const {
    need(stanza, "stanza");
    ZResourceLock_6_0 hold(lock_);
    // The count is clamped to INT_MAX because the interface returns int.
    return static_cast<int>(std::min<std::size_t>(doc_.entryCount(stanza), INT_MAX));
}

std::vector<ZUTF8String_6_0> ZStanzaFileProperties_6_0::getStanzaNames() const {
    ZResourceLock_6_0 hold(lock_);
    return toStrings(doc_.stanzaNames());
}

std::vector<ZUTF8String_6_0> ZStanzaFileProperties_6_0::getKeys(const char* stanza) const {
    need(stanza, "stanza");
    ZResourceLock_6_0 hold(lock_);
    return toStrings(doc_.keys(stanza));
}

bool ZStanzaFileProperties_6_0::deleteStanza(const char* stanza) {
    need(stanza, "stanza");
    ZResourceLock_6_0 hold(lock_);
    // Removes every section of the stanza with its comments and blanks; the flag is set only when
    // something went.
    bool removed = doc_.removeStanza(stanza);
    markIf(removed);
    return removed;
}

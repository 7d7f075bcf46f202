// ZStanzaFileProperties_6_0: a stanza file held in memory (docs/stanza-files.md).
//
// Loading and storing keep every untouched line as it was written: comments, blank lines, order
// and spelling. Edits change only their own lines: a changed value is rewritten in place, a new
// key goes after the last entry of its stanza (a new value of a key after that key's last value),
// a new stanza at the end of the file.
//
// Stanza names and keys are case-insensitive (ASCII letters); values keep their case. Names and
// values that the format cannot hold are refused with ZInvalidParameterException_6_0: empty names,
// line breaks, surrounding spaces or tabs, '=' in a key, a key that starts with '#', ';' or '['.
//
// Protected values (protect = 1) are written encrypted (AES-256-GCM, "{enc:v1}..." in the file)
// and read back decrypted; see stanza_value_cipher.h and stanza_key_file.h. A value given in
// clear that itself begins with "{enc:v1}" is stored protected, so that it reads back as given.
//
// Every method is thread-safe; one object may be shared (RVStanzaFileProperties hands out one
// object per file).
#pragma once

#include "runtime/zutil/lock.h"
#include "runtime/zutil/properties.h"
#include "runtime/zutil/stanza_document.h"
#include "runtime/zutil/stanza_value_iterator.h"

#include <string>
#include <string_view>
#include <vector>

class ZStanzaFileProperties_6_0 : public ZProperties_6_0 {
public:
    ZStanzaFileProperties_6_0();
    // Binds the object to a file without reading it; load() reads it.
    explicit ZStanzaFileProperties_6_0(const char* fileName);
    ~ZStanzaFileProperties_6_0() override;

    // Reading and writing. Unreadable or unwritable files throw ZPropertiesIOException_6_0, text
    // that is not a stanza file ZPropertiesInvalidDataException_6_0 with its line number. A failed
    // load leaves the object as it was.
    void load(const char* fileName) override;
    void load();  // this object's file again
    // Writes atomically (a temporary file renamed over the old one, keeping its mode). Storing to
    // this object's file clears the modified flag; so does storing an object that had no file,
    // which then takes fileName as its file.
    void store(const char* fileName) override;
    void store();
    // The parser and writer without a file: source names the text in exception messages.
    void loadFromString(std::string_view text, const char* source = "(memory)");
    std::string storeToString() const;
    const std::string& getFileName() const { return fileName_; }

    // Values of one key.
    ZUTF8String_6_0 getValue(const char* stanza, const char* key, int required = 0) const override;
    void setValue(const char* stanza, const char* key, const char* value, int protect = 0) override;
    bool deleteEntry(const char* stanza, const char* key) override;
    // Another value for a multi-valued key, after its last one.
    void addValue(const char* stanza, const char* key, const char* value, int protect = 0);
    // Removes the first value equal to value; false when there is none.
    bool deleteValue(const char* stanza, const char* key, const char* value);
    // Replaces the first value equal to oldValue in its place (keeping its protection); false
    // when there is none.
    bool replaceValue(const char* stanza, const char* key, const char* oldValue, const char* newValue);
    ZStanzaValueIterator_6_0 getValues(const char* stanza, const char* key) const;
    bool exists(const char* stanza, const char* key) const;

    // Stanzas.
    bool stanzaExists(const char* stanza) const;
    // The entries of the stanza, each value of a multi-valued key counted once; 0 when absent.
    int stanzaSize(const char* stanza) const;
    std::vector<ZUTF8String_6_0> getStanzaNames() const;     // file order, each once
    std::vector<ZUTF8String_6_0> getKeys(const char* stanza) const;
    bool deleteStanza(const char* stanza);

    // The key file of protected values, for the whole process. NULL or "" restores the default,
    // rv_get_path("/opt/Ravelin/etc/stanza.key"), resolved when it is used.
    static void setProtectionKeyFile(const char* path);
    static std::string getProtectionKeyFile();

protected:
    // Reloads this object's file unless it holds unsaved changes, as one step. False when the
    // changes were kept.
    bool reloadUnlessModified();

private:
    void loadLocked(const std::string& fileName);
    std::string storedForm(std::string_view stanza, std::string_view key, const char* value, bool protect) const;
    std::string plainForm(std::string_view stanza, std::string_view key, const std::string& stored) const;
    // Index of the first value of the key that reads as value, or npos.
    std::size_t findValue(std::string_view stanza, std::string_view key, const char* value) const;
    void markIf(bool changed);
    std::string sourceName() const;  // for messages

    std::string fileName_;
    oxrt::stanza::Document doc_;
    mutable ZLock_6_0 lock_;
};

// ZProperties_6_0: what every properties store offers — named groups of keys (stanzas), values
// read and written by stanza and key, a file behind it, and a flag that says whether the values
// differ from what was last loaded or stored.
//
// Integer flag arguments accept 0 and 1 only; anything else is a ZInvalidParameterException_6_0.
#pragma once

#include <oxadmin/zutil.h>

#include "runtime/zutil/properties_exceptions.h"

#include <atomic>

class ZProperties_6_0 {
public:
    ZProperties_6_0() = default;
    ZProperties_6_0(const ZProperties_6_0&) = delete;
    ZProperties_6_0& operator=(const ZProperties_6_0&) = delete;
    virtual ~ZProperties_6_0();

    // Replaces the values with the file's; the file becomes this object's file.
    virtual void load(const char* fileName) = 0;
    // Writes the values to fileName.
    virtual void store(const char* fileName) = 0;

    // The first value of the key. A missing key (or stanza) gives the empty text when required is
    // 0 and throws ZPropertiesMissingPropertyException_6_0 when it is 1.
    virtual ZUTF8String_6_0 getValue(const char* stanza, const char* key, int required = 0) const = 0;
    // Makes value the key's only value, creating key and stanza as needed; protect 1 keeps it
    // encrypted in the file.
    virtual void setValue(const char* stanza, const char* key, const char* value, int protect = 0) = 0;
    // Removes the key with all its values; false when it was absent.
    virtual bool deleteEntry(const char* stanza, const char* key) = 0;

    // True once a value changed since the last load or store of this object's file.
    bool isModified() const { return modified_.load(std::memory_order_acquire); }

protected:
    void setModified(bool modified) { modified_.store(modified, std::memory_order_release); }

private:
    std::atomic<bool> modified_{false};
};

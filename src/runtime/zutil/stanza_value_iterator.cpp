/*
 * Holds its own copy of one key's values, taken through properties.getValues, and walks it with
 * the index next_, turning each value into a ZUTF8String_6_0 as next() hands it out. Every held
 * string goes through oxrt::wipe when the iterator is destroyed, and also before a move assignment
 * replaces it.
 */
#include "runtime/zutil/stanza_value_iterator.h"

#include "runtime/zutil/properties_exceptions.h"
#include "runtime/zutil/secret.h"
#include "runtime/zutil/stanza_file_properties.h"

#include <utility>

ZStanzaValueIterator_6_0::ZStanzaValueIterator_6_0(std::vector<std::string> values) : values_(std::move(values)) {}

ZStanzaValueIterator_6_0::ZStanzaValueIterator_6_0(const ZStanzaFileProperties_6_0& properties, const char* stanza,
                                                   const char* key)
    : ZStanzaValueIterator_6_0(properties.getValues(stanza, key)) {}

// next_ is carried over with the values, so the target resumes exactly where the source stood.
ZStanzaValueIterator_6_0& ZStanzaValueIterator_6_0::operator=(ZStanzaValueIterator_6_0&& other) noexcept {
    if (this != &other) {
        wipeValues();
        values_ = std::move(other.values_);
        next_ = other.next_;
    }
    return *this;
}

ZStanzaValueIterator_6_0::~ZStanzaValueIterator_6_0() { wipeValues(); }

void ZStanzaValueIterator_6_0::wipeValues() {
    for (std::string& v : values_) oxrt::wipe(v);
}

ZUTF8String_6_0 ZStanzaValueIterator_6_0::next() {
    if (!hasNext()) throw ZInvalidParameterException_6_0("stanza value iterator: no more values");
    return ZUTF8String_6_0(values_[next_++]);
}

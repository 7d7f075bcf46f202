// ZStanzaValueIterator_6_0: the values of one key, in file order. It holds a copy taken when it
// was made (protected values already decrypted; the copy is wiped when the iterator dies), so
// later changes to the properties do not disturb a walk.
#pragma once

#include <oxadmin/zutil.h>

#include <cstddef>
#include <string>
#include <vector>

class ZStanzaFileProperties_6_0;

class ZStanzaValueIterator_6_0 {
public:
    ZStanzaValueIterator_6_0(const ZStanzaFileProperties_6_0& properties, const char* stanza, const char* key);
    ZStanzaValueIterator_6_0(ZStanzaValueIterator_6_0&& other) noexcept = default;
    ZStanzaValueIterator_6_0& operator=(ZStanzaValueIterator_6_0&& other) noexcept;
    ZStanzaValueIterator_6_0(const ZStanzaValueIterator_6_0&) = delete;
    ZStanzaValueIterator_6_0& operator=(const ZStanzaValueIterator_6_0&) = delete;
    ~ZStanzaValueIterator_6_0();

    bool hasNext() const { return next_ < values_.size(); }
    // The next value; past the last one it throws ZInvalidParameterException_6_0.
    ZUTF8String_6_0 next();
    std::size_t size() const { return values_.size(); }
    void reset() { next_ = 0; }

private:
    friend class ZStanzaFileProperties_6_0;
    explicit ZStanzaValueIterator_6_0(std::vector<std::string> values);
    void wipeValues();

    std::vector<std::string> values_;
    std::size_t next_ = 0;
};

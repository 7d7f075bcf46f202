// A record of named attributes, the payload of every command and reply.
//
// Each attribute holds an ordered list of values of one kind. "Arrays" are simply attributes with
// several values: addStringArrayValue appends each string of a list, stringArrayValue reads them
// all back; object arrays likewise. A scope names a sub-record kept beside the attributes (made
// on first use); every operation takes an optional scope last, NULL meaning the record itself.
//
// Reading never fails loudly: an absent attribute, a wrong kind or an index past the end gives
// the empty text, 0 or false (and "false" results for the copying reads).
#pragma once

#include <oxadmin/zutil.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AznAttrList;
struct rv_svc_handle_t;

class RVObject : public ZObject_6_0 {
public:
    enum class Kind : std::uint8_t { String = 1, Integer = 2, Boolean = 3, Object = 4, AttrList = 5 };

    RVObject();
    RVObject(const RVObject& other);             // deep copy
    RVObject& operator=(const RVObject& other);  // deep copy
    RVObject(RVObject&&) noexcept;
    RVObject& operator=(RVObject&&) noexcept;
    ~RVObject() override;

    // Appending. A value whose kind differs from the attribute's existing values is refused
    // (false) and nothing changes.
    bool addStringValue(const char* name, const char* utf8, const char* scope = nullptr);
    bool addStringValue(const char* name, const ZUTF8String_6_0& utf8, const char* scope = nullptr);
    bool addIntegerValue(const char* name, std::uint32_t value, const char* scope = nullptr);
    bool addBooleanValue(const char* name, bool value, const char* scope = nullptr);
    // list holds ZUTF8String_6_0 elements (others are skipped).
    bool addStringArrayValue(const char* name, const ZArrayList_6_0& list, const char* scope = nullptr);
    bool addObjectValue(const char* name, const RVObject& value, const char* scope = nullptr);
    // list holds RVObject elements (others are skipped).
    bool addObjectArrayValue(const char* name, const ZArrayList_6_0& list, const char* scope = nullptr);
    bool addAttrListValue(const char* name, const AznAttrList& value, const char* scope = nullptr);

    // Reading value index (from 0).
    ZUTF8String_6_0 getStringValue(const char* name, std::size_t index = 0, const char* scope = nullptr) const;
    std::uint32_t integerValue(const char* name, std::size_t index = 0, const char* scope = nullptr) const;
    bool booleanValue(const char* name, std::size_t index = 0, const char* scope = nullptr) const;
    // Appends every string value of name to out (new ZUTF8String_6_0 elements); false when absent.
    bool stringArrayValue(const char* name, ZArrayList_6_0& out, const char* scope = nullptr) const;
    bool objectValue(const char* name, RVObject& out, std::size_t index = 0, const char* scope = nullptr) const;
    bool attrListValue(const char* name, AznAttrList& out, std::size_t index = 0, const char* scope = nullptr) const;

    std::size_t length(const char* name, const char* scope = nullptr) const;
    // The kind of name's values; false when the attribute is absent.
    bool kind(const char* name, Kind& out, const char* scope = nullptr) const;
    // Removes value index, the others keeping their order; the attribute goes when it is empty.
    bool deleteName(const char* name, std::size_t index = 0, const char* scope = nullptr);
    bool setIntegerValue(const char* name, std::size_t index, std::uint32_t value, const char* scope = nullptr);

    // Copies the attributes of scope (NULL: of the record) into out's own attributes.
    void getNameValues(RVObject& out, const char* scope = nullptr) const;
    // Copies the attributes of scope into out (which is cleared first).
    void getAllScope(RVObject& out, const char* scope) const;

    // Attribute names of scope in order of first addition, and the scope names in order of first
    // use.
    std::vector<std::string> names(const char* scope = nullptr) const;
    std::vector<std::string> scopeNames() const;
    bool hasScope(const char* scope) const;
    void clear();
    bool isEmpty() const;

    // Writes the attributes to a trace handle after a header line, when the level is on.
    void trace(rv_svc_handle_t* handle, unsigned sub, int level, const char* header) const;

    unsigned long hash() const override;
    int compare(const ZObject_6_0& other) const override;
    ZObject_6_0* clone() const override { return new RVObject(*this); }
    bool equals(const ZObject_6_0& other) const override { return compare(other) == 0; }

    // The representation, for the codec. A moved-from record is empty and stays usable.
    struct Impl;
    const Impl& impl() const;
    Impl& impl();

private:
    std::unique_ptr<Impl> impl_;
};

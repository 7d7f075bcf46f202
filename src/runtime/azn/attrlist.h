// The authorization attribute list behind an azn_attrlist_h_t handle.
//
// A list is an ordered sequence of entries; an entry is a name and the ordered values given for
// it. Each value carries its own type (buffer, protected object, string or unsigned long), so one
// entry may mix types. Entries keep the order of their first addition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The value types; the numbers are those of AZN_TYPE_* in <oxadmin/azn.h>.
enum class AznValueType : std::uint32_t { Buffer = 2, Pobj = 3, String = 4, ULong = 5 };

struct AznAttrValue {
    AznValueType type = AznValueType::String;
    std::string bytes;        // string text, buffer bytes or an encoded protected object
    unsigned long ulong = 0;  // only for ULong

    static AznAttrValue string(std::string_view text) { return {AznValueType::String, std::string(text), 0}; }
    static AznAttrValue buffer(std::string_view data) { return {AznValueType::Buffer, std::string(data), 0}; }
    static AznAttrValue pobj(std::string_view encoded) { return {AznValueType::Pobj, std::string(encoded), 0}; }
    static AznAttrValue number(unsigned long v) { return {AznValueType::ULong, std::string(), v}; }

    // Bytes of the value: the text or buffer length, or the size of an unsigned long.
    std::size_t size() const { return type == AznValueType::ULong ? sizeof(unsigned long) : bytes.size(); }
    int compare(const AznAttrValue& other) const;
    friend bool operator==(const AznAttrValue& a, const AznAttrValue& b) { return a.compare(b) == 0; }
};

struct AznAttrEntry {
    std::string name;
    std::vector<AznAttrValue> values;
};

class AznAttrList {
public:
    // Appends value to the entry name, making the entry when it is new.
    void add(std::string_view name, AznAttrValue value);
    // NULL when there is no entry of that name.
    const AznAttrEntry* find(std::string_view name) const;
    // NULL when the entry or the index is absent.
    const AznAttrValue* value(std::string_view name, std::size_t index) const;

    // Replaces the entries; their names must be distinct (decoders check that).
    void adopt(std::vector<AznAttrEntry>&& entries) { entries_ = std::move(entries); }

    const std::vector<AznAttrEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    int compare(const AznAttrList& other) const;
    unsigned long hash() const;
    friend bool operator==(const AznAttrList& a, const AznAttrList& b) { return a.compare(b) == 0; }

private:
    std::vector<AznAttrEntry> entries_;
};

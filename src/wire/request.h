// Builds a command's request from its catalogue row: the values a method passes go to the row's
// attributes in order, so the names and kinds on the wire are the catalogue's. build<Code>()
// checks when the method is compiled that the row exists, that the number of values matches and
// that each value has the row's kind; a method cannot drift from the table.
//
// Value types: ZUTF8String_6_0 for a string, std::uint32_t for an integer, Flag for a boolean,
// ZArrayList_6_0 (or a pointer to one, NULL meaning none) for a string array, RVObject for one
// record and Records for several, a pointer to an AznAttrList (NULL meaning none) for an attribute
// list. An optional attribute is left out when its string is empty or its pointer is NULL.
#pragma once

#include "runtime/azn/attrlist.h"
#include "runtime/names/names_cmd.h"
#include "wire/catalog.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace oxreq {

// A boolean attribute, 0 or 1 as passed.
struct Flag {
    std::uint32_t value;
};

// Several records under one name (a list of RVObject elements).
struct Records {
    const ZArrayList_6_0& list;
};

template <class T>
constexpr oxcat::Kind kindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, ZUTF8String_6_0>)
        return oxcat::Kind::String;
    else if constexpr (std::is_same_v<U, std::uint32_t>)
        return oxcat::Kind::Integer;
    else if constexpr (std::is_same_v<U, Flag>)
        return oxcat::Kind::Boolean;
    else if constexpr (std::is_same_v<U, RVObject> || std::is_same_v<U, Records>)
        return oxcat::Kind::Object;
    else if constexpr (std::is_same_v<U, const AznAttrList*>)
        return oxcat::Kind::AttrList;
    else {
        static_assert(std::is_same_v<U, ZArrayList_6_0> || std::is_same_v<U, const ZArrayList_6_0*>,
                      "not a request value type");
        return oxcat::Kind::StringArray;
    }
}

// True when values of these types fill the request exactly.
template <class... Values>
constexpr bool fits(std::span<const oxcat::Attribute> request) {
    constexpr std::array<oxcat::Kind, sizeof...(Values)> kinds{kindOf<Values>()...};
    if (request.size() != kinds.size()) return false;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (request[i].kind != kinds[i]) return false;
    return true;
}

inline void put(RVObject& p, const oxcat::Attribute& a, const ZUTF8String_6_0& v) {
    if (!a.optional || !v.isEmpty()) p.addStringValue(a.name, v);
}
inline void put(RVObject& p, const oxcat::Attribute& a, std::uint32_t v) { p.addIntegerValue(a.name, v); }
inline void put(RVObject& p, const oxcat::Attribute& a, Flag v) { p.addBooleanValue(a.name, v.value != 0); }
inline void put(RVObject& p, const oxcat::Attribute& a, const ZArrayList_6_0& v) { p.addStringArrayValue(a.name, v); }
inline void put(RVObject& p, const oxcat::Attribute& a, const ZArrayList_6_0* v) {
    if (v) p.addStringArrayValue(a.name, *v);
}
inline void put(RVObject& p, const oxcat::Attribute& a, const RVObject& v) { p.addObjectValue(a.name, v); }
inline void put(RVObject& p, const oxcat::Attribute& a, const Records& v) { p.addObjectArrayValue(a.name, v.list); }
inline void put(RVObject& p, const oxcat::Attribute& a, const AznAttrList* v) {
    if (v) p.addAttrListValue(a.name, *v);
}

// Adds the values to a payload under the request's names (the caller has checked fits()).
template <class... Values>
void fill(RVObject& payload, [[maybe_unused]] std::span<const oxcat::Attribute> request, const Values&... values) {
    std::size_t i = 0;
    (put(payload, request[i++], values), ...);
}

template <std::uint32_t Code, class... Values>
NamesCmd build(const Values&... values) {
    constexpr std::size_t row = oxcat::indexOf(Code);
    static_assert(row != oxcat::kNotFound, "command code not in the catalogue");
    static_assert(!oxcat::commands()[row].carriesRecord, "this command carries a record: use buildOn");
    static_assert(fits<Values...>(oxcat::commands()[row].request), "values do not match the catalogue's request");
    NamesCmd cmd(Code);
    fill(cmd.payload(), oxcat::commands()[row].request, values...);
    return cmd;
}

// The same for a command whose payload is the caller's whole record with the values added.
template <std::uint32_t Code, class... Values>
NamesCmd buildOn(const RVObject& record, const Values&... values) {
    constexpr std::size_t row = oxcat::indexOf(Code);
    static_assert(row != oxcat::kNotFound, "command code not in the catalogue");
    static_assert(oxcat::commands()[row].carriesRecord, "this command carries no record: use build");
    static_assert(fits<Values...>(oxcat::commands()[row].request), "values do not match the catalogue's request");
    NamesCmd cmd(Code, record);
    fill(cmd.payload(), oxcat::commands()[row].request, values...);
    return cmd;
}

}  // namespace oxreq

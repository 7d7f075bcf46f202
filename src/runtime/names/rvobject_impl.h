// The inside of RVObject, shared by rvobject.cpp and the codec (which reads and builds records
// directly rather than through the name-by-name operations).
#pragma once

#include "runtime/azn/attrlist.h"
#include "runtime/names/rvobject.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct RVObject::Impl {
    // Integers and booleans share one representation (booleans are 0 or 1).
    using Values = std::variant<std::vector<std::string>, std::vector<std::uint32_t>, std::vector<RVObject>,
                                std::vector<AznAttrList>>;

    struct Attr {
        std::string name;
        Kind kind = Kind::String;
        Values values;

        Attr() = default;
        Attr(std::string_view n, Kind k);
        std::size_t count() const;
        // The value vector of the attribute's kind; callers know the kind.
        std::vector<std::string>& strings() { return std::get<0>(values); }
        const std::vector<std::string>& strings() const { return std::get<0>(values); }
        std::vector<std::uint32_t>& numbers() { return std::get<1>(values); }
        const std::vector<std::uint32_t>& numbers() const { return std::get<1>(values); }
        std::vector<RVObject>& objects() { return std::get<2>(values); }
        const std::vector<RVObject>& objects() const { return std::get<2>(values); }
        std::vector<AznAttrList>& lists() { return std::get<3>(values); }
        const std::vector<AznAttrList>& lists() const { return std::get<3>(values); }
    };

    // Attributes in order of first addition, with a hash index once there are more than a few
    // (decoded records hold hundreds, and lookups by name must stay cheap).
    class Record {
    public:
        const std::vector<Attr>& attrs() const { return attrs_; }
        std::vector<Attr>& attrs() { return attrs_; }
        Attr* find(std::string_view name);
        const Attr* find(std::string_view name) const;
        // The attribute name, made with kind when absent; NULL when it exists with another kind.
        Attr* obtain(std::string_view name, Kind kind);
        // Appends a new attribute; false (and nothing added) when the name is taken.
        bool append(Attr&& attr);
        void erase(std::size_t position);
        // Room for n attributes (and their index) without growing.
        void reserve(std::size_t n);
        void clear();

    private:
        static constexpr std::size_t kLinearMax = 8;
        long indexOf(std::string_view name) const;
        std::size_t probe(std::string_view name) const;
        void rebuild(std::size_t forCount);

        std::vector<Attr> attrs_;
        std::vector<std::uint32_t> slots_;  // open addressing; 0 is empty, else position + 1
    };

    Record main;
    std::vector<std::pair<std::string, Record>> scopes;  // in order of first use

    Record* scope(const char* name);
    const Record* scope(const char* name) const;
    Record& obtainScope(const char* name);
};

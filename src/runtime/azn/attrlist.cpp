/*
 * Stores authorization attributes as a vector of named entries, each holding its own vector of
 * typed values. add appends to an existing entry or creates one at the end, and lookups scan
 * linearly by name. compare gives a total order, and hash is consistent with it.
 */
#include "runtime/azn/attrlist.h"

#include <algorithm>
#include <functional>

namespace {

template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int AznAttrValue::compare(const AznAttrValue& other) const {
    // Types order by their enum numbers first, so any String (4) sorts before any ULong (5); then
    // ulong or bytes decides.
    if (int c = three_way(type, other.type)) return c;
    if (type == AznValueType::ULong) return three_way(ulong, other.ulong);
    return bytes.compare(other.bytes);
}

void AznAttrList::add(std::string_view name, AznAttrValue value) {
    for (AznAttrEntry& e : entries_) {
        if (e.name == name) {
            e.values.push_back(std::move(value));
            return;
        }
    }
    entries_.push_back(AznAttrEntry{std::string(name), {}});
    entries_.back().values.push_back(std::move(value));
}

const AznAttrEntry* AznAttrList::find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const AznAttrEntry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

const AznAttrValue* AznAttrList::value(std::string_view name, std::size_t index) const {
    const AznAttrEntry* e = find(name);
    return e && index < e->values.size() ? &e->values[index] : nullptr;
}

int AznAttrList::compare(const AznAttrList& other) const {
    std::size_t n = std::min(entries_.size(), other.entries_.size());
    // Lexicographic: entry by entry, name, then values, then value count; a list that is a prefix
    // of the other sorts first.
    for (std::size_t i = 0; i < n; ++i) {
        const AznAttrEntry& a = entries_[i];
        const AznAttrEntry& b = other.entries_[i];
        if (int c = a.name.compare(b.name)) return c;
        std::size_t m = std::min(a.values.size(), b.values.size());
        for (std::size_t j = 0; j < m; ++j)
            if (int c = a.values[j].compare(b.values[j])) return c;
        if (int c = three_way(a.values.size(), b.values.size())) return c;
    }
    return three_way(entries_.size(), other.entries_.size());
}

unsigned long AznAttrList::hash() const {
    std::size_t h = entries_.size();
    // Mixes the entry count, names and value counts but not value contents, so lists equal under
    // compare hash alike.
    for (const AznAttrEntry& e : entries_) h = h * 31 + std::hash<std::string>{}(e.name) + e.values.size();
    return static_cast<unsigned long>(h);
}

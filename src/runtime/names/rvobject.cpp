/*
 * Stores an RVObject as an Impl that is made on first write: a main record plus named scopes, each
 * a Record of attributes whose values sit in one vector per kind. Writes go through appendAll,
 * which finds or creates the scope and attribute with obtainScope and Record::obtain. Reads go
 * through lookup and valueAt and give empty, 0 or false on any miss. Record keeps attributes in
 * order of addition and, above kLinearMax of them, an open-addressing index of positions that
 * append, erase and reserve rebuild or extend. Comparison, hashing and tracing walk the main
 * record first and then the scopes in order.
 */
#include "runtime/names/rvobject.h"

#include "runtime/names/rvobject_impl.h"
#include "runtime/names/rvobject_trace.h"

#include <algorithm>
#include <functional>

using Impl = RVObject::Impl;
using Attr = Impl::Attr;
using Record = Impl::Record;

namespace {

// Uses only operator< and yields -1, 0 or 1; it serves for sizes, kinds and integers.
template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A null C string reads as empty, so addStringValue(name, nullptr) stores an empty string.
std::string_view view(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Integer and Boolean share the uint32 vector, and the variant index chosen here is what the
// std::get<I> calls elsewhere rely on to match kind.
Impl::Values emptyValues(RVObject::Kind kind) {
    switch (kind) {
        case RVObject::Kind::String: return std::vector<std::string>();
        case RVObject::Kind::Integer:
        case RVObject::Kind::Boolean: return std::vector<std::uint32_t>();
        case RVObject::Kind::Object: return std::vector<RVObject>();
        case RVObject::Kind::AttrList: return std::vector<AznAttrList>();
    }
    return std::vector<std::string>();
}

int compareValues(const std::string& a, const std::string& b) { return a.compare(b); }
int compareValues(std::uint32_t a, std::uint32_t b) { return three_way(a, b); }
int compareValues(const RVObject& a, const RVObject& b) { return a.compare(b); }
int compareValues(const AznAttrList& a, const AznAttrList& b) { return a.compare(b); }

// Order matters: two records with the same attributes added in a different order compare unequal.
// Attribute counts decide first, then, position by position, the name, kind, value count and
// values.
int compareRecords(const Record& a, const Record& b) {
    const auto& x = a.attrs();
    const auto& y = b.attrs();
    if (int c = three_way(x.size(), y.size())) return c;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (int c = x[i].name.compare(y[i].name)) return c;
        if (int c = three_way(x[i].kind, y[i].kind)) return c;
        if (int c = std::visit(
                [&](const auto& va) {
                    // The kinds are already equal at this point, so y holds the same alternative
                    // as x.
                    const auto& vb = std::get<std::decay_t<decltype(va)>>(y[i].values);
                    if (int d = three_way(va.size(), vb.size())) return d;
                    for (std::size_t j = 0; j < va.size(); ++j)
                        if (int d = compareValues(va[j], vb[j])) return d;
                    return 0;
                },
                x[i].values))
            return c;
    }
    return 0;
}

// Mixes only the names and value counts, not the values, so records that compare equal also hash
// equal.
unsigned long hashRecord(const Record& r) {
    std::size_t h = r.attrs().size();
    for (const Attr& a : r.attrs()) h = h * 31 + std::hash<std::string>{}(a.name) + a.count();
    return static_cast<unsigned long>(h);
}

// The attribute of name in scope for reading; NULL when absent.
const Attr* lookup(const Impl& impl, const char* name, const char* scope) {
    // A null name finds nothing, a null scope means the main record, and an unknown scope gives
    // NULL.
    const Record* r = name ? impl.scope(scope) : nullptr;
    return r ? r->find(name) : nullptr;
}

template <typename T, std::size_t I>
const T* valueAt(const Attr* a, RVObject::Kind kind, std::size_t index) {
    // A Boolean read of an Integer attribute, or the reverse, misses even though both kinds use
    // the same vector.
    if (!a || a->kind != kind) return nullptr;
    const auto& v = std::get<I>(a->values);
    return index < v.size() ? &v[index] : nullptr;
}

}  // namespace

// ---- Impl ------------------------------------------------------------------------------------

Attr::Attr(std::string_view n, Kind k) : name(n), kind(k), values(emptyValues(k)) {}

std::size_t Attr::count() const {
    return std::visit([](const auto& v) { return v.size(); }, values);
}

// Without an index the search is linear. With one, a single probe lands on the name's slot or on
// an empty slot, and subtracting 1 turns slot value 0 into -1 and slot value 3 into position 2.
long Record::indexOf(std::string_view name) const {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < attrs_.size(); ++i)
            if (attrs_[i].name == name) return static_cast<long>(i);
        return -1;
    }
    std::uint32_t v = slots_[probe(name)];
    return static_cast<long>(v) - 1;
}

// The slot of name: the one holding it, or the empty one where it would go.
std::size_t Record::probe(std::string_view name) const {
    // The slot count is a power of two, so masking the hash picks the start slot, and probing
    // steps forward with wrap-around. The loop ends because the table is never more than half
    // full.
    std::size_t mask = slots_.size() - 1;
    std::size_t s = std::hash<std::string_view>{}(name) & mask;
    while (slots_[s] != 0 && attrs_[slots_[s] - 1].name != name) s = (s + 1) & mask;
    return s;
}

// At kLinearMax entries or fewer the index is dropped. Otherwise the size is the smallest power of
// two, at least 16, that is at least twice forCount: 9 gives 32 and 20 gives 64. Each position is
// reinserted as i + 1.
void Record::rebuild(std::size_t forCount) {
    slots_.clear();
    if (forCount <= kLinearMax) return;
    std::size_t n = 16;
    while (n < forCount * 2) n <<= 1;
    slots_.assign(n, 0);
    for (std::size_t i = 0; i < attrs_.size(); ++i) slots_[probe(attrs_[i].name)] = static_cast<std::uint32_t>(i + 1);
}

// Builds the index early when n would push the table past half full, so that later appends take
// the one-probe path.
void Record::reserve(std::size_t n) {
    attrs_.reserve(n);
    if (n > kLinearMax && n * 2 > slots_.size()) rebuild(n);
}

Attr* Record::find(std::string_view name) {
    long i = indexOf(name);
    return i < 0 ? nullptr : &attrs_[static_cast<std::size_t>(i)];
}

const Attr* Record::find(std::string_view name) const {
    long i = indexOf(name);
    return i < 0 ? nullptr : &attrs_[static_cast<std::size_t>(i)];
}

bool Record::append(Attr&& attr) {
    // The fast path applies only while the table stays at most half full after this append: with
    // 32 slots the 16th attribute is added here and the 17th goes below.
    if (!slots_.empty() && (attrs_.size() + 1) * 2 <= slots_.size()) {
        std::size_t s = probe(attr.name);  // one probe both checks the name and finds its slot
        if (slots_[s] != 0) return false;
        attrs_.push_back(std::move(attr));
        slots_[s] = static_cast<std::uint32_t>(attrs_.size());
        return true;
    }
    // This path checks for a duplicate, pushes, and rebuilds the index from scratch once the count
    // passes kLinearMax; for example, the 17th attribute with 32 slots rebuilds the index to 64
    // slots.
    if (indexOf(attr.name) >= 0) return false;
    attrs_.push_back(std::move(attr));
    if (attrs_.size() > kLinearMax) rebuild(attrs_.size());
    return true;
}

// NULL on a kind clash lets callers refuse without changing anything. The append cannot fail
// because find just missed, and the returned pointer into attrs_ lasts only until the next append
// or erase.
Attr* Record::obtain(std::string_view name, Kind kind) {
    if (Attr* a = find(name)) return a->kind == kind ? a : nullptr;
    append(Attr(name, kind));
    return &attrs_.back();
}

// Later positions shift down, so the index is rebuilt; dropping to kLinearMax or fewer entries
// removes the index.
void Record::erase(std::size_t position) {
    attrs_.erase(attrs_.begin() + static_cast<long>(position));
    rebuild(attrs_.size());
}

void Record::clear() {
    attrs_.clear();
    slots_.clear();
}

// Scopes are searched linearly by name; a null name is the main record, not a scope.
Record* Impl::scope(const char* name) {
    if (!name) return &main;
    for (auto& s : scopes)
        if (s.first == name) return &s.second;
    return nullptr;
}

// Reuses the non-const search, which changes nothing.
const Record* Impl::scope(const char* name) const { return const_cast<Impl*>(this)->scope(name); }

// New scopes go at the end, which keeps first-use order; the emplace can move the scopes vector
// and invalidate earlier Record pointers.
Record& Impl::obtainScope(const char* name) {
    if (Record* r = scope(name)) return *r;
    scopes.emplace_back(name, Record());
    return scopes.back().second;
}

// ---- RVObject: life ----------------------------------------------------------------------------

namespace {
// An empty object holds no Impl until something is added: handles and replies make many that
// stay empty, and impl() stands in an empty one for reading. Its copies stay without one too.
std::unique_ptr<Impl> copyOf(const std::unique_ptr<Impl>& impl) {
    return impl ? std::make_unique<Impl>(*impl) : nullptr;
}
}  // namespace

RVObject::RVObject() = default;
RVObject::RVObject(const RVObject& other) : ZObject_6_0(other), impl_(copyOf(other.impl_)) {}
RVObject::RVObject(RVObject&&) noexcept = default;
RVObject& RVObject::operator=(RVObject&&) noexcept = default;
RVObject::~RVObject() = default;

RVObject& RVObject::operator=(const RVObject& other) {
    if (this != &other) impl_ = copyOf(other.impl_);
    return *this;
}

// Reads never allocate: an object without an Impl answers from one shared static empty Impl.
const Impl& RVObject::impl() const {
    static const Impl empty;
    return impl_ ? *impl_ : empty;
}

// Writers, including clear and deleteName, allocate the Impl on first call even when nothing ends
// up stored.
Impl& RVObject::impl() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    return *impl_;
}

// ---- Appending ---------------------------------------------------------------------------------

namespace {

// Appends the values that each element of a list yields (get returns NULL to skip one). The whole
// call is refused when the attribute holds another kind. The values are copied before the record
// changes, so a record may be given its own contents (o.addObjectValue("self", o)).
template <std::size_t I, typename Get>
bool appendAll(Impl& impl, const char* name, RVObject::Kind kind, const char* scope, std::size_t n, Get get) {
    // A null name is refused before any value is copied or any scope is made.
    if (!name) return false;
    using T = std::decay_t<decltype(*get(0))>;
    std::vector<T> values;
    values.reserve(n);
    // A null from get skips that element, and a list where every element is skipped still creates
    // the attribute with no values.
    for (std::size_t i = 0; i < n; ++i)
        if (auto* p = get(i)) values.push_back(*p);
    // Creates the scope if needed. obtain gives NULL only when the attribute already exists with
    // another kind, so in that case the scope already existed and nothing changes.
    Attr* a = impl.obtainScope(scope).obtain(name, kind);
    if (!a) return false;
    auto& v = std::get<I>(a->values);
    v.insert(v.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    return true;
}

template <std::size_t I, typename T>
bool appendOne(Impl& impl, const char* name, RVObject::Kind kind, const char* scope, const T& value) {
    return appendAll<I>(impl, name, kind, scope, 1, [&](std::size_t) { return &value; });
}

}  // namespace

bool RVObject::addStringValue(const char* name, const char* utf8, const char* scope) {
    return appendOne<0>(impl(), name, Kind::String, scope, std::string(view(utf8)));
}

bool RVObject::addStringValue(const char* name, const ZUTF8String_6_0& utf8, const char* scope) {
    return appendOne<0>(impl(), name, Kind::String, scope, utf8.str());
}

bool RVObject::addIntegerValue(const char* name, std::uint32_t value, const char* scope) {
    return appendOne<1>(impl(), name, Kind::Integer, scope, value);
}

bool RVObject::addBooleanValue(const char* name, bool value, const char* scope) {
    // Stored as 0 or 1 in the integer vector, tagged Kind::Boolean.
    return appendOne<1>(impl(), name, Kind::Boolean, scope, std::uint32_t{value ? 1u : 0u});
}

bool RVObject::addStringArrayValue(const char* name, const ZArrayList_6_0& list, const char* scope) {
    return appendAll<0>(impl(), name, Kind::String, scope, list.size(), [&](std::size_t i) -> const std::string* {
        // Null elements and elements that are not ZUTF8String_6_0 cast to NULL and are skipped.
        auto* s = dynamic_cast<const ZUTF8String_6_0*>(list.get(i));
        return s ? &s->str() : nullptr;
    });
}

bool RVObject::addObjectValue(const char* name, const RVObject& value, const char* scope) {
    return appendOne<2>(impl(), name, Kind::Object, scope, value);
}

bool RVObject::addObjectArrayValue(const char* name, const ZArrayList_6_0& list, const char* scope) {
    return appendAll<2>(impl(), name, Kind::Object, scope, list.size(),
                        [&](std::size_t i) { return dynamic_cast<const RVObject*>(list.get(i)); });
}

bool RVObject::addAttrListValue(const char* name, const AznAttrList& value, const char* scope) {
    return appendOne<3>(impl(), name, Kind::AttrList, scope, value);
}

// ---- Reading -----------------------------------------------------------------------------------

ZUTF8String_6_0 RVObject::getStringValue(const char* name, std::size_t index, const char* scope) const {
    const std::string* s = valueAt<std::string, 0>(lookup(impl(), name, scope), Kind::String, index);
    // A miss gives a default-constructed string, which looks the same as a stored empty one.
    return s ? ZUTF8String_6_0(*s) : ZUTF8String_6_0();
}

std::uint32_t RVObject::integerValue(const char* name, std::size_t index, const char* scope) const {
    const std::uint32_t* v = valueAt<std::uint32_t, 1>(lookup(impl(), name, scope), Kind::Integer, index);
    // A miss gives 0; length or kind tells a miss apart from a stored 0.
    return v ? *v : 0;
}

bool RVObject::booleanValue(const char* name, std::size_t index, const char* scope) const {
    const std::uint32_t* v = valueAt<std::uint32_t, 1>(lookup(impl(), name, scope), Kind::Boolean, index);
    return v && *v != 0;
}

bool RVObject::stringArrayValue(const char* name, ZArrayList_6_0& out, const char* scope) const {
    const Attr* a = lookup(impl(), name, scope);
    if (!a || a->kind != Kind::String) return false;
    // Appends to out without clearing it, and an attribute with no values returns true with
    // nothing appended.
    for (const std::string& s : a->strings()) out.add(new ZUTF8String_6_0(s));
    return true;
}

bool RVObject::objectValue(const char* name, RVObject& out, std::size_t index, const char* scope) const {
    const RVObject* v = valueAt<RVObject, 2>(lookup(impl(), name, scope), Kind::Object, index);
    // On a miss out is left untouched.
    if (v) out = *v;
    return v != nullptr;
}

bool RVObject::attrListValue(const char* name, AznAttrList& out, std::size_t index, const char* scope) const {
    const AznAttrList* v = valueAt<AznAttrList, 3>(lookup(impl(), name, scope), Kind::AttrList, index);
    if (v) out = *v;
    return v != nullptr;
}

std::size_t RVObject::length(const char* name, const char* scope) const {
    const Attr* a = lookup(impl(), name, scope);
    return a ? a->count() : 0;
}

bool RVObject::kind(const char* name, Kind& out, const char* scope) const {
    const Attr* a = lookup(impl(), name, scope);
    if (a) out = a->kind;
    return a != nullptr;
}

// ---- Changing ----------------------------------------------------------------------------------

bool RVObject::deleteName(const char* name, std::size_t index, const char* scope) {
    // Uses the writing impl(), so an object without an Impl gets an empty one.
    Record* r = impl().scope(scope);
    Attr* a = r && name ? r->find(name) : nullptr;
    // An attribute left with no values by an empty array add has no index below its count, so it
    // cannot be removed here.
    if (!a || index >= a->count()) return false;
    std::visit([&](auto& v) { v.erase(v.begin() + static_cast<long>(index)); }, a->values);
    // The position comes from the pointer's offset into attrs(). Removing the last value removes
    // the attribute and rebuilds the index, but scopes stay even when emptied.
    if (a->count() == 0) r->erase(static_cast<std::size_t>(a - r->attrs().data()));
    return true;
}

bool RVObject::setIntegerValue(const char* name, std::size_t index, std::uint32_t value, const char* scope) {
    Record* r = impl().scope(scope);
    Attr* a = r && name ? r->find(name) : nullptr;
    // Accepts only Kind::Integer, so a Boolean attribute is refused though it shares the vector.
    // The index must already exist; nothing is appended.
    if (!a || a->kind != Kind::Integer || index >= a->count()) return false;
    a->numbers()[index] = value;
    return true;
}

void RVObject::getNameValues(RVObject& out, const char* scope) const {
    // The target is always out's main record, never a scope of out. A same-named attribute there
    // is replaced whole, kind included, and out's other attributes are kept.
    const Record* from = impl().scope(scope);
    Record& to = out.impl().main;
    // An absent scope copies nothing, and copying a record onto itself is skipped.
    if (!from || from == &to) return;
    for (const Attr& a : from->attrs()) {
        if (Attr* existing = to.find(a.name))
            *existing = a;
        else
            to.append(Attr(a));
    }
}

void RVObject::getAllScope(RVObject& out, const char* scope) const {
    // When out is this, a copy serves as the source, since clearing out would also wipe the
    // source.
    if (&out == this) {
        RVObject copy(*this);
        copy.getAllScope(out, scope);
        return;
    }
    // A null scope copies only the main attributes, and out's scopes are cleared without being
    // refilled.
    out.clear();
    getNameValues(out, scope);
}

std::vector<std::string> RVObject::names(const char* scope) const {
    std::vector<std::string> out;
    if (const Record* r = impl().scope(scope))
        for (const Attr& a : r->attrs()) out.push_back(a.name);
    return out;
}

std::vector<std::string> RVObject::scopeNames() const {
    std::vector<std::string> out;
    // The main record is not listed.
    for (const auto& s : impl().scopes) out.push_back(s.first);
    return out;
}

// Null gives false here, though elsewhere null means the main record.
bool RVObject::hasScope(const char* scope) const { return scope && impl().scope(scope) != nullptr; }

// The Impl is kept; an object without one gets an empty Impl.
void RVObject::clear() {
    impl().main.clear();
    impl().scopes.clear();
}

// A scope counts even when deletes have left its record with no attributes.
bool RVObject::isEmpty() const { return impl().main.attrs().empty() && impl().scopes.empty(); }

// ---- Object ------------------------------------------------------------------------------------

unsigned long RVObject::hash() const {
    // Folds in main and then each scope's name and record in order, so scope order changes the
    // hash, as it changes compare.
    unsigned long h = hashRecord(impl().main);
    for (const auto& s : impl().scopes) h = h * 31 + std::hash<std::string>{}(s.first) + hashRecord(s.second);
    return h;
}

int RVObject::compare(const ZObject_6_0& other) const {
    auto* o = dynamic_cast<const RVObject*>(&other);
    // Any other kind of ZObject_6_0 falls back to the base comparison.
    if (!o) return ZObject_6_0::compare(other);
    const Impl& a = impl();
    const Impl& b = o->impl();
    if (int c = compareRecords(a.main, b.main)) return c;
    // After main come the scope counts and then the scopes position by position, so the same
    // scopes made in a different order compare unequal.
    if (int c = three_way(a.scopes.size(), b.scopes.size())) return c;
    for (std::size_t i = 0; i < a.scopes.size(); ++i) {
        if (int c = a.scopes[i].first.compare(b.scopes[i].first)) return c;
        if (int c = compareRecords(a.scopes[i].second, b.scopes[i].second)) return c;
    }
    return 0;
}

void RVObject::trace(rv_svc_handle_t* handle, unsigned sub, int level, const char* header) const {
    // Tests the handle and level before any formatting, as rvobject_trace expects its caller to
    // do.
    if (!handle || !rv_svc_enabled(handle, sub, level)) return;
    rvobject_trace(*this, RVTraceSink{handle, sub, level}, header);
}

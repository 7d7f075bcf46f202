/*
 * Measures, writes and reads the record encoding. An object is its main record, then a scope
 * count, then each scope as a name and a record. A record is an attribute count, then per
 * attribute a name, kind byte, value count and values, with nested objects and attribute lists
 * recursing. Measure mirrors the writers byte for byte so that encodeMessage can size or refuse a
 * message before writing it. The readers check each count against a per-element minimum and refuse
 * NUL in names, repeated names, unknown kinds or types, and nesting past kMaxDepth, leaving the
 * failure in the wire::Reader. walkList backs both readList and skipList, so both check a list the
 * same way.
 */
#include "runtime/names/codec_record.h"

#include "runtime/names/codec.h"
#include "runtime/names/codec_stream.h"
#include "runtime/names/rvobject_impl.h"
#include "runtime/svc/statuses.h"

#include <unordered_set>

namespace names_codec::detail {

namespace {

using Kind = RVObject::Kind;
using Impl = RVObject::Impl;
using Attr = Impl::Attr;
using Record = Impl::Record;

// Fewest bytes each element can take on the wire: what a forged count is checked against.
constexpr std::size_t kMinAttr = 4 + 1 + 4;      // name length, kind, value count
constexpr std::size_t kMinScope = 4 + 4;         // name length, attribute count
constexpr std::size_t kMinRecord = 4 + 4;        // attribute count, scope count
constexpr std::size_t kMinEntry = 4 + 4;         // name length, value count
constexpr std::size_t kMinAznValue = 1 + 4;      // type, length

// Gives the smallest encoding of one value of kind k, which is passed to r.count. A string is its
// 4-byte length, an integer 4, a boolean 1, a nested object its two counts, and a list its entry
// count. The final return is reached only for a value outside the enum, and the readers check
// kinds before calling this.
std::size_t minValueBytes(Kind k) {
    switch (k) {
        case Kind::String: return 4;
        case Kind::Integer: return 4;
        case Kind::Boolean: return 1;
        case Kind::Object: return kMinRecord;
        case Kind::AttrList: return 4;
    }
    return 1;
}

// The casts to Kind in readRecord and readAttributeHead run only after this check has passed.
bool validKind(std::uint8_t k) { return k >= 1 && k <= 5; }
bool validAznType(std::uint8_t t) { return t >= 2 && t <= 5; }
// Names are looked up as C strings: an embedded NUL would make an attribute unreachable.
bool validName(std::string_view n) { return n.find('\0') == std::string_view::npos; }

// ---- Measuring ---------------------------------------------------------------------------------

struct Measure {
    // size is the caller's running total and is added to in place. status holds kDecodeTooLarge or
    // kDecodeTooDeep once either is hit.
    std::size_t limit;
    std::size_t& size;
    std::uint32_t status = 0;

    // size only grows, so once it passes limit every later add fails as well.
    bool add(std::size_t n) {
        size += n;
        if (size > limit) status = oxstatus::kDecodeTooLarge;
        return status == 0;
    }

    bool list(const AznAttrList& l) {
        if (!add(4)) return false;
        for (const AznAttrEntry& e : l.entries()) {
            if (!add(kMinEntry + e.name.size())) return false;
            for (const AznAttrValue& v : e.values)
                if (!add(v.type == AznValueType::ULong ? 1 + 8 : kMinAznValue + v.bytes.size())) return false;
        }
        return true;
    }

    bool record(const Record& r, unsigned depth) {
        if (!add(4)) return false;
        for (const Attr& a : r.attrs()) {
            // An attribute head is 9 bytes plus the name. For example, "uid" with two Integer
            // values measures 9 + 3 + 8 = 20.
            if (!add(kMinAttr + a.name.size())) return false;
            switch (a.kind) {
                case Kind::String:
                    for (const std::string& s : a.strings())
                        if (!add(4 + s.size())) return false;
                    break;
                // The Integer and Boolean cases ignore add's result; the status check after the
                // switch catches an overflow there.
                case Kind::Integer: add(4 * a.count()); break;
                case Kind::Boolean: add(a.count()); break;
                case Kind::Object:
                    for (const RVObject& o : a.objects())
                        if (!object(o, depth + 1)) return false;
                    break;
                case Kind::AttrList:
                    for (const AznAttrList& l : a.lists())
                        if (!list(l)) return false;
                    break;
            }
            if (status) return false;
        }
        return true;
    }

    bool object(const RVObject& o, unsigned depth) {
        if (depth > kMaxDepth) {
            status = oxstatus::kDecodeTooDeep;
            return false;
        }
        const Impl& impl = o.impl();
        // The main record comes first, then 4 bytes for the scope count.
        if (!record(impl.main, depth) || !add(4)) return false;
        for (const auto& s : impl.scopes)
            if (!add(4 + s.first.size()) || !record(s.second, depth)) return false;
        return true;
    }
};

// ---- Writing -----------------------------------------------------------------------------------

void writeList(wire::Writer& w, const AznAttrList& l) {
    // Writes what Measure::list counts: the entry count, then per entry its name, value count and
    // typed values.
    w.u32(static_cast<std::uint32_t>(l.size()));
    for (const AznAttrEntry& e : l.entries()) {
        w.text(e.name);
        w.u32(static_cast<std::uint32_t>(e.values.size()));
        for (const AznAttrValue& v : e.values) {
            w.u8(static_cast<std::uint8_t>(v.type));
            if (v.type == AznValueType::ULong)
                w.u64(v.ulong);
            else
                w.text(v.bytes);
        }
    }
}

void writeRecord(wire::Writer& w, const Record& r) {
    w.u32(static_cast<std::uint32_t>(r.attrs().size()));
    for (const Attr& a : r.attrs()) {
        w.text(a.name);
        w.u8(static_cast<std::uint8_t>(a.kind));
        // The count written is a.count(), and each case writes that many values.
        w.u32(static_cast<std::uint32_t>(a.count()));
        switch (a.kind) {
            case Kind::String:
                for (const std::string& s : a.strings()) w.text(s);
                break;
            case Kind::Integer:
                for (std::uint32_t v : a.numbers()) w.u32(v);
                break;
            case Kind::Boolean:
                // A Boolean goes out as one byte, 1 for any non-zero number, which is what the
                // reader requires.
                for (std::uint32_t v : a.numbers()) w.u8(v ? 1 : 0);
                break;
            case Kind::Object:
                // Depth is not checked while writing; encodeMessage's measure step refuses an
                // over-deep payload beforehand.
                for (const RVObject& o : a.objects()) writeObject(w, o);
                break;
            case Kind::AttrList:
                for (const AznAttrList& l : a.lists()) writeList(w, l);
                break;
        }
    }
}

// ---- Reading -----------------------------------------------------------------------------------

// Distinct names within one count of entries or scopes (views into the buffer being read). Most
// lists hold a handful of names, compared in place; a hash set only for long ones.
class DistinctNames {
public:
    // Reserves the set only when it will be used. n has already passed r.count, so it is bounded
    // by the bytes left.
    explicit DistinctNames(std::size_t n) {
        if (n > kFew) seen_.reserve(n);
    }
    bool insert(std::string_view name) {
        // The first eight names go into the fixed array and are compared linearly.
        if (count_ < kFew) {
            for (std::size_t i = 0; i < count_; ++i)
                if (few_[i] == name) return false;
            few_[count_++] = name;
            return true;
        }
        // On the ninth insert count_ is 8, so the eight names move into seen_. count_ then becomes
        // 9, so the move happens once and the set is used from then on.
        if (count_ == kFew) {
            seen_.insert(few_, few_ + kFew);
            ++count_;
        }
        // Returns false for a name already seen.
        return seen_.insert(name).second;
    }

private:
    static constexpr std::size_t kFew = 8;
    std::string_view few_[kFew];
    std::size_t count_ = 0;
    std::unordered_set<std::string_view> seen_;
};

// A name read from r; empty view and r failed (kInvalid) when it holds a NUL.
std::string_view readName(wire::Reader& r) {
    std::string_view n = r.text();
    if (!validName(n)) {
        r.fail(oxstatus::kDecodeInvalid);
        return {};
    }
    return n;
}

// Reads one attribute list, handing each entry (name, value count) and each value to the sinks.
template <typename OnEntry, typename OnValue>
bool walkList(wire::Reader& r, OnEntry onEntry, OnValue onValue) {
    // The entry count is checked against kMinEntry bytes per entry before DistinctNames reserves
    // by it.
    std::uint32_t n = r.count(kMinEntry);
    if (!r.ok()) return false;
    DistinctNames names(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string_view name = readName(r);
        std::uint32_t vc = r.count(kMinAznValue);
        // A single check covers both readName's NUL failure and a failed value count; readName
        // returns an empty view when it fails.
        if (!r.ok()) return false;
        // The same entry name twice in one list is refused.
        if (!names.insert(name)) {
            r.fail(oxstatus::kDecodeInvalid);
            return false;
        }
        // onEntry also receives the total entry count, so readList can reserve once on the first
        // entry.
        onEntry(name, vc, n);
        for (std::uint32_t j = 0; j < vc; ++j) {
            std::uint8_t type = r.u8();
            // The type check runs only if the byte was read, so a truncation is not reported as
            // kDecodeInvalid.
            if (r.ok() && !validAznType(type)) r.fail(oxstatus::kDecodeInvalid);
            if (!r.ok()) return false;
            AznAttrValue v;
            v.type = static_cast<AznValueType>(type);
            std::string_view text;
            if (v.type == AznValueType::ULong) {
                std::uint64_t u = r.u64();
                v.ulong = static_cast<unsigned long>(u);
                // A value this platform's unsigned long cannot hold is refused, not cut short.
                if (r.ok() && v.ulong != u) r.fail(oxstatus::kDecodeInvalid);
            } else {
                text = r.text();
            }
            if (!r.ok()) return false;
            // text is empty for ULong values.
            onValue(v, text);
        }
    }
    return true;
}

bool readList(wire::Reader& r, AznAttrList& out) {
    // Builds the entries locally and adopts them into out only after the whole list has read.
    std::vector<AznAttrEntry> entries;
    const bool ok = walkList(
        r,
        [&](std::string_view name, std::uint32_t values, std::uint32_t total) {
            // total has passed r.count, so the reservation is bounded by the bytes left.
            if (entries.empty()) entries.reserve(total);
            AznAttrEntry& e = entries.emplace_back();
            e.name.assign(name);
            e.values.reserve(values);
        },
        [&](AznAttrValue& v, std::string_view text) {
            v.bytes.assign(text);
            entries.back().values.push_back(std::move(v));
        });
    if (ok) out.adopt(std::move(entries));
    return ok;
}

bool readValues(wire::Reader& r, unsigned depth, std::uint32_t n, Attr& a) {
    switch (a.kind) {
        case Kind::String: {
            auto& v = a.strings();
            // n has passed r.count with this kind's minimum, so every reserve here is bounded by
            // the bytes left. Each loop stops at the first failure.
            v.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) v.emplace_back(r.text());
            break;
        }
        case Kind::Integer: {
            auto& v = a.numbers();
            v.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) v.push_back(r.u32());
            break;
        }
        case Kind::Boolean: {
            auto& v = a.numbers();
            v.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
                std::uint8_t b = r.u8();
                // Any byte other than 0 or 1 fails the reader; the value is still pushed, but the
                // loop ends and readRecord discards the attribute.
                if (b > 1) r.fail(oxstatus::kDecodeInvalid);
                v.push_back(b);
            }
            break;
        }
        case Kind::Object: {
            auto& v = a.objects();
            v.reserve(n);
            // Each nested object reads one level deeper, so a chain deeper than kMaxDepth fails in
            // readObject.
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) readObject(r, depth + 1, v.emplace_back());
            break;
        }
        case Kind::AttrList: {
            auto& v = a.lists();
            v.reserve(n);
            // readList's result is not needed here, because the loop condition and the return
            // value both test r.ok().
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) readList(r, v.emplace_back());
            break;
        }
    }
    return r.ok();
}

bool readRecord(wire::Reader& r, unsigned depth, Record& out) {
    // The attribute count is checked against kMinAttr bytes each before out reserves by it.
    std::uint32_t n = r.count(kMinAttr);
    if (!r.ok()) return false;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string_view name = readName(r);
        std::uint8_t kind = r.u8();
        // The kind is checked only if it was read, so an earlier failure status stands.
        if (r.ok() && !validKind(kind)) r.fail(oxstatus::kDecodeInvalid);
        if (!r.ok()) return false;
        Attr a(name, static_cast<Kind>(kind));
        std::uint32_t vc = r.count(minValueBytes(a.kind));
        if (!r.ok() || !readValues(r, depth, vc, a)) return false;
        // The values are read before the duplicate check, so a repeated name fails only after its
        // values were read.
        if (!out.append(std::move(a))) {
            r.fail(oxstatus::kDecodeInvalid);  // the same name twice
            return false;
        }
    }
    return true;
}

}  // namespace

std::uint32_t measureObject(const RVObject& object, unsigned depth, std::size_t limit, std::size_t& size) {
    // Measure holds the caller's size by reference, so the running total stays in size even when a
    // status is returned.
    Measure m{limit, size};
    m.object(object, depth);
    return m.status;
}

void writeObject(wire::Writer& w, const RVObject& object) {
    const Impl& impl = object.impl();
    // Writes the layout that Measure::object counts: the main record, the scope count, then each
    // scope's name and record.
    writeRecord(w, impl.main);
    w.u32(static_cast<std::uint32_t>(impl.scopes.size()));
    for (const auto& s : impl.scopes) {
        w.text(s.first);
        writeRecord(w, s.second);
    }
}

bool readObject(wire::Reader& r, unsigned depth, RVObject& out) {
    // Depth is checked on entry, so the payload at depth 1 may hold objects nested down to depth
    // 32.
    if (depth > kMaxDepth) {
        r.fail(oxstatus::kDecodeTooDeep);
        return false;
    }
    Impl& impl = out.impl();
    if (!readRecord(r, depth, impl.main)) return false;
    std::uint32_t n = r.count(kMinScope);
    if (!r.ok()) return false;
    // n has passed r.count(kMinScope), so the reservation is bounded by the bytes left.
    impl.scopes.reserve(n);
    DistinctNames names(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string_view name = readName(r);
        // Scope names must be distinct within one object.
        if (r.ok() && !names.insert(name)) r.fail(oxstatus::kDecodeInvalid);
        if (!r.ok()) return false;
        // The scope is appended before its record is read, so on failure out keeps a partly filled
        // scope. The codec entry points decode into a local object and discard it in that case.
        auto& s = impl.scopes.emplace_back(std::string(name), Record());
        if (!readRecord(r, depth, s.second)) return false;
    }
    return true;
}

}  // namespace names_codec::detail

namespace names_codec {

// Makes the same checks as readRecord makes on an attribute head. out.name and out.kind are set
// before the count is read, so they may be filled even when this returns false. out.name is valid
// only while the message bytes are.
bool readAttributeHead(wire::Reader& r, AttributeHead& out) {
    std::string_view name = detail::readName(r);
    std::uint8_t kind = r.u8();
    if (r.ok() && !detail::validKind(kind)) r.fail(oxstatus::kDecodeInvalid);
    if (!r.ok()) return false;
    out.name = name;
    out.kind = static_cast<RVObject::Kind>(kind);
    out.count = r.count(detail::minValueBytes(out.kind));
    return r.ok();
}

void writeList(wire::Writer& w, const AznAttrList& list) { detail::writeList(w, list); }

bool readList(wire::Reader& r, AznAttrList& out) { return detail::readList(r, out); }

void otherShape(wire::Reader& r, bool& other) {
    // Sets other before failing r, because a shape mismatch and a real fault both leave
    // kDecodeInvalid in r.
    other = true;
    r.fail(oxstatus::kDecodeInvalid);
}

bool noScopes(wire::Reader& r, bool& other) {
    // A non-zero scope count that read successfully marks another shape. A truncated count leaves
    // r failed without setting other.
    if (r.u32() != 0 && r.ok()) otherShape(r, other);
    return r.ok();
}

std::string_view skipList(wire::Reader& r) {
    // Runs walkList with sinks that keep nothing, then returns the span from start to where the
    // reader stopped, which is exactly the list's bytes. On failure it returns an empty view.
    const std::uint8_t* start = r.position();
    if (!detail::walkList(r, [](std::string_view, std::uint32_t, std::uint32_t) {},
                          [](const AznAttrValue&, std::string_view) {}))
        return {};
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(r.position() - start)};
}

}  // namespace names_codec

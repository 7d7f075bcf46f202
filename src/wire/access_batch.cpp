/*
 * Writes and reads the batched access check and its reply straight as bytes, through names_codec's
 * MessageWriter and wire::Reader. On the request side, encodeRequest pairs with decodeRequest,
 * which yields views into the input bytes. On the reply side, ReplyWriter (the constructor, one
 * add per result, then finish) pairs with decodeReply. The decoders share one rule: a valid shape
 * other than the one written here sets the flag other, through otherShape or noScopes. They then
 * report it, so that the record form can read the bytes instead.
 */
#include "wire/access_batch.h"

#include "runtime/names/codec_stream.h"
#include "runtime/svc/statuses.h"
#include "wire/catalog_names.h"

#include <unordered_map>

namespace oxaccess {

namespace {

using Kind = RVObject::Kind;

// Bytes of one request record besides its two texts (counts, names, kinds, lengths), and a
// generous guess at one result record with its explanation: buffers sized once.
constexpr std::size_t kRequestOverhead = 64;
constexpr std::size_t kResultGuess = 192;

using names_codec::noScopes;
using names_codec::otherShape;

// One request record: objresource, objaccessperm and objappcontext, each at most once and with one
// value (the record form reads only the first value of each).
void readRequest(wire::Reader& r, Request& out, std::deque<AznAttrList>& contexts, bool& other) {
    const std::uint32_t attrs = r.count(4 + 1 + 4);
    // Bits 1, 2 and 4 stand for objresource, objaccessperm and objappcontext. A repeated
    // attribute, an unknown one, a wrong kind or a count other than 1 makes the record another
    // shape.
    unsigned seen = 0;
    for (std::uint32_t i = 0; i < attrs && r.ok(); ++i) {
        names_codec::AttributeHead a;
        if (!names_codec::readAttributeHead(r, a)) return;
        unsigned bit = 0;
        if (a.name == oxattr::kObjResource && a.kind == Kind::String)
            bit = 1;
        else if (a.name == oxattr::kObjAccessPerm && a.kind == Kind::String)
            bit = 2;
        else if (a.name == oxattr::kObjAppContext && a.kind == Kind::AttrList)
            bit = 4;
        if (bit == 0 || (seen & bit) || a.count != 1) return otherShape(r, other);
        seen |= bit;
        if (bit == 1)
            out.object = r.text();
        else if (bit == 2)
            out.permission = r.text();
        else if (names_codec::readList(r, contexts.emplace_back()))
            out.context = &contexts.back();
    }
    noScopes(r, other);
}

}  // namespace

std::uint32_t encodeRequest(const ForUser& user, std::span<const Request> requests, std::string_view locale,
                            std::vector<std::uint8_t>& out) {
    names_codec::MessageWriter m =
        names_codec::MessageWriter::command(out, user ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess);
    // Counts only the texts. Context lists are not included, so with contexts the buffer may still
    // have to grow.
    std::size_t texts = user ? user->size() : 0;
    for (const Request& q : requests) texts += q.object.size() + q.permission.size();
    out.reserve(64 + requests.size() * kRequestOverhead + texts);  // one allocation, no regrowth
    wire::Writer& w = m.body();
    w.u32(user ? 3 : 2);  // [userid,] accessobject, objlocale: the catalogue's order
    if (user) {
        m.attribute(oxattr::kUserId, Kind::String, 1);
        w.text(*user);
    }
    m.attribute(oxattr::kAccessObject, Kind::Object, static_cast<std::uint32_t>(requests.size()));
    for (const Request& q : requests) {
        // The record's attribute count must match what follows: an object and a permission with no
        // context give 2.
        w.u32((q.object.empty() ? 0 : 1) + (q.permission.empty() ? 0 : 1) + (q.context ? 1 : 0));
        if (!q.object.empty()) {
            m.attribute(oxattr::kObjResource, Kind::String, 1);
            w.text(q.object);
        }
        if (!q.permission.empty()) {
            m.attribute(oxattr::kObjAccessPerm, Kind::String, 1);
            w.text(q.permission);
        }
        if (q.context) {
            m.attribute(oxattr::kObjAppContext, Kind::AttrList, 1);
            m.list(*q.context);
        }
        w.u32(0);  // no scopes
    }
    m.attribute(oxattr::kObjLocale, Kind::String, 1);
    w.text(locale);
    w.u32(0);  // no scopes
    return m.finish();
}

bool decodeRequest(const std::uint8_t* data, std::size_t size, ForUser& user, std::vector<Request>& out,
                   std::deque<AznAttrList>& contexts) {
    std::vector<Request> requests;
    ForUser named;
    bool other = false;
    std::uint32_t code = 0;
    const std::uint32_t status = names_codec::readCommand(data, size, code, [&](wire::Reader& r) {
        const std::uint32_t attrs = r.count(4 + 1 + 4);
        bool haveObjects = false, haveLocale = false;
        for (std::uint32_t i = 0; i < attrs && r.ok(); ++i) {
            names_codec::AttributeHead a;
            if (!names_codec::readAttributeHead(r, a)) return;
            // !named refuses a second userid. An engaged but empty view still counts as a named
            // user.
            if (a.name == oxattr::kUserId && a.kind == Kind::String && !named && a.count == 1) {
                named = r.text();
            } else if (a.name == oxattr::kAccessObject && a.kind == Kind::Object && !haveObjects) {
                haveObjects = true;
                requests.resize(a.count);  // count() checked it against the bytes left
                for (Request& q : requests) {
                    if (!r.ok()) return;
                    readRequest(r, q, contexts, other);
                }
            } else if (a.name == oxattr::kObjLocale && a.kind == Kind::String && !haveLocale && a.count == 1) {
                haveLocale = true;
                r.text();  // the server answers in its own texts; the locale is not used
            } else {
                return otherShape(r, other);
            }
        }
        if (r.ok() && !haveObjects) return otherShape(r, other);
        noScopes(r, other);
    });
    // On false, user and out keep their old values, although contexts may already hold lists
    // decoded along the way.
    if (status != 0 || other) return false;
    // The user id belongs to objectAccessAs, which cannot do without it.
    if (code != (named ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess)) return false;
    user = named;
    out = std::move(requests);
    return true;
}

// The reply's messages come from a default OXCmdResponse. They are written before the single
// accessobject attribute that announces count records.
ReplyWriter::ReplyWriter(std::vector<std::uint8_t>& out, std::size_t count)
    : m_(names_codec::MessageWriter::reply(out, OXCmdResponse())), count_(count) {
    out.reserve(64 + count * kResultGuess);
    m_.body().u32(1);  // accessobject
    m_.attribute(oxattr::kAccessObject, Kind::Object, static_cast<std::uint32_t>(count));
}

// Writes the three attributes in the fixed order that decodeReply checks: status, outcome, then
// the permInfo bytes. Those bytes are copied as they are, so they must already be an encoded list.
void ReplyWriter::add(std::uint32_t status, std::uint32_t outcome, std::string_view permInfo) {
    wire::Writer& w = m_.body();
    w.u32(3);
    m_.attribute(oxattr::kObjStatus, Kind::Integer, 1);
    w.u32(status);
    m_.attribute(oxattr::kObjAuthzOutcome, Kind::Integer, 1);
    w.u32(outcome);
    m_.attribute(oxattr::kObjPermInfo, Kind::AttrList, 1);
    w.bytes(permInfo);
    w.u32(0);  // no scopes
    ++added_;
}

std::uint32_t ReplyWriter::finish() {
    // Fewer or more add() calls than count fail the whole reply with kDecodeInvalid instead of
    // finishing it.
    if (added_ != count_) return m_.fail(oxstatus::kDecodeInvalid);
    m_.body().u32(0);  // no scopes in the payload
    return m_.finish();
}

std::string ReplyWriter::encodeInfo(const AznAttrList& info) {
    std::vector<std::uint8_t> bytes;
    wire::Writer w(bytes);
    names_codec::writeList(w, info);
    return {bytes.begin(), bytes.end()};
}

ReplyShape decodeReply(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp, std::vector<Result>& results,
                       std::uint32_t& status) {
    std::vector<Result> read;
    // Results that explain themselves in the same bytes share one decoded list.
    std::unordered_map<std::string_view, std::shared_ptr<const AznAttrList>> infos;
    bool other = false;
    OXCmdResponse msgs;
    status = names_codec::readReply(data, size, msgs, [&](wire::Reader& r) {
        names_codec::AttributeHead a;
        // The payload must hold exactly one attribute, accessobject of kind Object; anything else
        // is Other.
        if (r.u32() != 1 || !r.ok() || !names_codec::readAttributeHead(r, a)) return otherShape(r, other);
        if (a.name != oxattr::kAccessObject || a.kind != Kind::Object) return otherShape(r, other);
        read.resize(a.count);
        static constexpr std::string_view kFields[] = {oxattr::kObjStatus, oxattr::kObjAuthzOutcome,
                                                       oxattr::kObjPermInfo};
        for (Result& result : read) {
            // A record with other than three attributes is another shape. If the reader has
            // already failed, the field loop below does not run, and the failure is left to the
            // reader's error state.
            if (r.u32() != 3 && r.ok()) return otherShape(r, other);
            for (std::size_t f = 0; f < 3 && r.ok(); ++f) {
                names_codec::AttributeHead field;
                if (!names_codec::readAttributeHead(r, field)) return;
                const Kind kind = f < 2 ? Kind::Integer : Kind::AttrList;
                if (field.name != kFields[f] || field.kind != kind || field.count != 1) return otherShape(r, other);
                if (f == 0) result.status = r.u32();
                if (f == 1) result.outcome = r.u32();
                if (f < 2) continue;
                // skipList returns the list's raw bytes, which serve as the cache key. Only the
                // first result with those bytes decodes them, through a second Reader. With ten
                // thousand results sharing one explanation, one list is decoded and shared ten
                // thousand times.
                const std::string_view bytes = names_codec::skipList(r);
                if (!r.ok()) return;
                std::shared_ptr<const AznAttrList>& info = infos[bytes];
                if (!info) {
                    auto list = std::make_shared<AznAttrList>();
                    wire::Reader again(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
                    names_codec::readList(again, *list);
                    info = std::move(list);
                }
                result.permInfo = info;
            }
            if (!noScopes(r, other)) return;
        }
        noScopes(r, other);
    });
    // Other takes precedence over a failing status, and the status is cleared so that the caller
    // sees 0 together with Other.
    if (other) {
        status = 0;
        return ReplyShape::Other;
    }
    if (status != 0) return ReplyShape::Invalid;
    // A well-formed reply whose messages are not ok also goes to the record form. rsp and results
    // are left untouched in that case.
    if (!msgs.isOk()) return ReplyShape::Other;
    rsp = msgs;
    results = std::move(read);
    return ReplyShape::Read;
}

}  // namespace oxaccess

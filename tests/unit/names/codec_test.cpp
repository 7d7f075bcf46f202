/*
 * Tests the names codec in both directions. Objects of every value kind must survive encoding and
 * decoding as bare records, as commands and as replies, and must re-encode byte for byte.
 * Hand-built broken messages must each fail with a specific status. Broken input is assembled with
 * wire::Writer through message, body, commandWithAttr and chain: a header of magic, version, flags
 * and body length around a body of a code and a record. As these helpers write it, a record is an
 * attribute count, attributes of name, kind, value count and values, then a scope count and
 * scopes.
 */
#include "runtime/azn/attrlist.h"
#include "runtime/azn/pobj.h"
#include "runtime/names/codec.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace oxstatus;
using Bytes = std::vector<std::uint8_t>;

// Wraps an object holding integer "level" in levels-1 outer objects, each holding the previous one
// under "o". For levels 3 the result is o→o→{level:3}, three objects deep. Levels of 1 or less
// give the lone inner object.
RVObject nestedObjects(int levels) {
    RVObject o;
    o.addIntegerValue("level", static_cast<unsigned>(levels));
    for (int i = 1; i < levels; ++i) {
        RVObject outer;
        outer.addObjectValue("o", o);
        o = outer;
    }
    return o;
}

struct RoundTripCase {
    const char* name;
    std::function<RVObject()> make;
};

// Built once on first use; each case's make returns a fresh object every time it is called.
const std::vector<RoundTripCase>& roundTripCases() {
    static const std::vector<RoundTripCase> cases = {
        {"empty", [] { return RVObject(); }},
        {"strings",
         [] {
             RVObject o;
             o.addStringValue("s", "text");
             o.addStringValue("empty", "");
             o.addStringValue("utf8", "J\xC3\xBCrgen \xE2\x82\xAC");
             // Four bytes given with an explicit length so the embedded NUL and the 0xFF byte
             // survive construction.
             o.addStringValue("binary", ZUTF8String_6_0(std::string("a\0b\xFF", 4)));
             o.addStringValue("", "empty name");
             return o;
         }},
        {"integers and booleans",
         [] {
             RVObject o;
             // Repeats one name with 0, 1, the top signed 32-bit value and the top unsigned one,
             // so the extremes must round-trip.
             for (std::uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) o.addIntegerValue("n", v);
             o.addBooleanValue("t", true);
             o.addBooleanValue("f", false);
             return o;
         }},
        {"string array and empty array",
         [] {
             RVObject o;
             ZArrayList_6_0 l;
             for (const char* s : {"a", "bb", "", "ccc"}) l.add(new ZUTF8String_6_0(s));
             o.addStringArrayValue("arr", l);
             // Empty string and object arrays must come back equal though they hold nothing.
             o.addStringArrayValue("none", ZArrayList_6_0());
             o.addObjectArrayValue("noobjs", ZArrayList_6_0());
             return o;
         }},
        {"nested objects and object arrays",
         [] {
             RVObject leaf;
             leaf.addStringValue("leaf", "x", "inner scope");
             RVObject mid;
             mid.addObjectValue("leaf", leaf);
             mid.addIntegerValue("k", 9);
             ZArrayList_6_0 arr;
             arr.add(mid.clone());
             arr.add(leaf.clone());
             arr.add(new RVObject());
             RVObject o;
             o.addObjectArrayValue("objs", arr);
             return o;
         }},
        {"attribute lists of every value type",
         [] {
             AznAttrList l;
             l.add("s", AznAttrValue::string("text"));
             // The largest unsigned long, added under the same name as a string value.
             l.add("s", AznAttrValue::number(~0ul));
             l.add("buf", AznAttrValue::buffer(std::string("\0\1\2", 3)));
             l.add("pobj", AznAttrValue::pobj(rvAsnEncodeObj({"/Management/Users", 12, "users", true})));
             RVObject o;
             o.addAttrListValue("indata", l);
             // A second, empty list under the same name must also round-trip.
             o.addAttrListValue("indata", AznAttrList());
             return o;
         }},
        {"scopes",
         [] {
             RVObject o;
             o.addStringValue("id", "top");
             // The same names appear unscoped and in the scopes "first" and "second", so the codec
             // must keep scopes apart.
             o.addStringValue("id", "one", "first");
             o.addIntegerValue("n", 2, "second");
             o.addBooleanValue("b", true, "first");
             return o;
         }},
        {"deepest allowed nesting", [] { return nestedObjects(static_cast<int>(names_codec::kMaxDepth)); }},
        {"many attributes",
         [] {
             RVObject o;
             for (int i = 0; i < 300; ++i) o.addStringValue(("a" + std::to_string(i)).c_str(), "v");
             return o;
         }},
    };
    return cases;
}

// Each object passes through three encodings: a bare record, a command and a reply carrying a
// message.
TEST(Codec, EveryKindRoundTripsInCommandsRepliesAndRecords) {
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        RVObject o = c.make();

        Bytes rec;
        ASSERT_EQ(names_codec::encodeObject(o, rec), 0u);
        RVObject back;
        ASSERT_EQ(names_codec::decodeObject(rec.data(), rec.size(), back), 0u);
        EXPECT_TRUE(back.equals(o));
        Bytes again;
        ASSERT_EQ(names_codec::encodeObject(back, again), 0u);
        EXPECT_EQ(again, rec) << "the encoding is canonical";

        NamesCmd cmd(13410, o);
        Bytes bytes;
        // Starts non-zero so the check below proves encode wrote the status.
        std::uint32_t status = 1;
        ASSERT_TRUE(cmd.encode(bytes, status));
        EXPECT_EQ(status, 0u);
        NamesCmd got;
        ASSERT_TRUE(got.decode(bytes, status));
        EXPECT_EQ(got.getCode(), 13410u);
        EXPECT_TRUE(got.payload().equals(o));

        NamesResponse rsp;
        rsp.payload() = o;
        rsp.addMsg(0x14C012F7u, -3, ZUTF8String_6_0("no such user"));
        ASSERT_TRUE(rsp.encode(bytes, status));
        NamesResponse rback;
        ASSERT_TRUE(rback.decode(bytes, status));
        EXPECT_TRUE(rback.equals(rsp));
    }
}

TEST(Codec, ReplyKeepsMessagesAndOkFlagAsSent) {
    NamesResponse ok;  // no messages, ok
    NamesResponse failed;
    failed.addMsg(0x14C011CEu, 0, ZUTF8String_6_0("plug-in failed"));
    failed.addMsg(7, 12, ZUTF8String_6_0(""));
    NamesResponse okWithStatus;  // a peer may send ok with a non-zero message
    okWithStatus.addMsg(0x1005B300u, 1, ZUTF8String_6_0("warning"));
    okWithStatus.setOk(true);

    for (const NamesResponse* r : {&ok, &failed, &okWithStatus}) {
        Bytes bytes;
        std::uint32_t status;
        ASSERT_TRUE(r->encode(bytes, status));
        NamesResponse got;
        // A successful decode replaces messages already held, so the counts below match the sent
        // reply exactly.
        got.addMsg(1, 1, ZUTF8String_6_0("replaced by the decoded reply"));
        ASSERT_TRUE(got.decode(bytes, status));
        EXPECT_EQ(got.isOk(), r->isOk());
        ASSERT_EQ(got.getMsgCount(), r->getMsgCount());
        for (std::size_t i = 0; i < got.getMsgCount(); ++i) {
            const OXMessage* a = got.getMsg(i);
            const OXMessage* b = r->getMsg(i);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->getStatus(), b->getStatus());
            EXPECT_EQ(a->getModifier(), b->getModifier());
            EXPECT_EQ(a->getText(), b->getText());
        }
    }
}

// out starts non-empty to show that each refusal clears it. A chain one level past kMaxDepth and a
// single string as long as kMaxMessageBytes get the statuses the decoder would give, so nothing is
// produced that a peer would reject.
TEST(Codec, EncoderRefusesWhatDecoderWould) {
    Bytes out{1, 2, 3};
    EXPECT_EQ(names_codec::encodeObject(nestedObjects(names_codec::kMaxDepth + 1), out), kDecodeTooDeep);
    EXPECT_TRUE(out.empty());

    RVObject big;
    big.addStringValue("blob", std::string(names_codec::kMaxMessageBytes, 'x').c_str());
    EXPECT_EQ(names_codec::encodeCommand(1, big, out), kDecodeTooLarge);
    EXPECT_TRUE(out.empty());
}

// ---- Broken input ------------------------------------------------------------------------------

// Hand-made messages: a header (which may lie) around a body.
Bytes message(const char* magic, const Bytes& body, std::uint16_t version = 1, std::uint16_t flags = 0,
              long bodyLength = -1) {
    Bytes out;
    wire::Writer w(out);
    w.bytes(magic);
    w.u16(version);
    w.u16(flags);
    // A negative bodyLength means the real body size; any other value is written as given so the
    // header can lie.
    w.u32(bodyLength < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(bodyLength));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes body(const std::function<void(wire::Writer&)>& write) {
    Bytes b;
    wire::Writer w(b);
    write(w);
    return b;
}

// A command body: code, then a record of one attribute whose kind, count and values are given.
Bytes commandWithAttr(const char* name, std::uint8_t kind, std::uint32_t count,
                      const std::function<void(wire::Writer&)>& values) {
    return body([&](wire::Writer& w) {
        // Command code, then the record's attribute count of 1.
        w.u32(1);
        w.u32(1);
        w.text(name);
        w.u8(kind);
        w.u32(count);
        values(w);
        // A scope count of 0 closes the record.
        w.u32(0);
    });
}

// A record chain levels deep, each holding the next as object attribute "o".
void chain(wire::Writer& w, unsigned levels) {
    // Each level above 1 writes one attribute "o" of kind 4 holding a single value, the next
    // record; the last level writes an attribute count of 0. Every level then closes with a scope
    // count of 0, so chain(w, 2) writes 1, "o", 4, 1, 0, 0, 0.
    if (levels > 1) {
        w.u32(1);
        w.text("o");
        w.u8(4);
        w.u32(1);
        chain(w, levels - 1);
    } else {
        w.u32(0);
    }
    w.u32(0);
}

// A well-formed command with a string, a scoped boolean and an attribute list. It is the base for
// the trailing-byte and prefix cases.
Bytes validCommand() {
    NamesCmd cmd(13137);
    cmd.payload().addStringValue("objid", "/Management");
    cmd.payload().addBooleanValue("b", true, "scope");
    AznAttrList l;
    l.add("k", AznAttrValue::number(1));
    cmd.payload().addAttrListValue("objindata", l);
    Bytes out;
    std::uint32_t status;
    cmd.encode(out, status);
    return out;
}

struct BadCase {
    const char* name;
    Bytes bytes;
    std::uint32_t status;
};

TEST(Codec, BrokenCommandsGiveTheirStatus) {
    const auto noValues = [](wire::Writer&) {};
    Bytes good = validCommand();
    Bytes trailing = good;
    trailing.push_back(0);

    // Each forged count promises far more data than the few bytes that follow and must be reported
    // as truncated. With an empty body, "over the limit" giving kDecodeTooLarge shows the size
    // limit is checked before the length is compared with the buffer.
    const std::vector<BadCase> cases = {
        {"empty buffer", {}, kDecodeTruncated},
        {"header cut short", Bytes(good.begin(), good.begin() + 11), kDecodeTruncated},
        {"unknown magic", message("XXXX", body([](wire::Writer& w) { w.u32(1); chain(w, 1); })), kDecodeBadVersion},
        {"a reply is not a command", message("OXNR", {}), kDecodeBadVersion},
        {"version 2", message("OXNC", body([](wire::Writer& w) { w.u32(1); chain(w, 1); }), 2), kDecodeBadVersion},
        {"reserved flags set", message("OXNC", body([](wire::Writer& w) { w.u32(1); chain(w, 1); }), 1, 1),
         kDecodeInvalid},
        {"body length over the limit", message("OXNC", {}, 1, 0, 0x7FFFFFFF), kDecodeTooLarge},
        {"body length past the buffer", message("OXNC", {0, 0, 0, 0}, 1, 0, 100), kDecodeTruncated},
        {"byte after the message", trailing, kDecodeInvalid},
        {"bytes after the record inside the body",
         message("OXNC", body([](wire::Writer& w) { w.u32(1); chain(w, 1); w.u8(0); })), kDecodeInvalid},
        {"forged attribute count",
         message("OXNC", body([](wire::Writer& w) { w.u32(1); w.u32(0xFFFFFFFFu); w.u32(0); })), kDecodeTruncated},
        {"forged name length",
         message("OXNC", body([](wire::Writer& w) { w.u32(1); w.u32(1); w.u32(0xFFFFFFF0u); w.u64(0); })),
         kDecodeTruncated},
        {"forged value count", message("OXNC", commandWithAttr("a", 1, 0x40000000u, noValues)), kDecodeTruncated},
        {"forged scope count",
         message("OXNC", body([](wire::Writer& w) { w.u32(1); w.u32(0); w.u32(0x10000000u); })), kDecodeTruncated},
        {"forged attribute-list entry count",
         message("OXNC", commandWithAttr("l", 5, 1, [](wire::Writer& w) { w.u32(0x20000000u); })), kDecodeTruncated},
        {"unknown kind", message("OXNC", commandWithAttr("a", 6, 0, noValues)), kDecodeInvalid},
        {"kind 0", message("OXNC", commandWithAttr("a", 0, 0, noValues)), kDecodeInvalid},
        {"boolean 2", message("OXNC", commandWithAttr("b", 3, 1, [](wire::Writer& w) { w.u8(2); })), kDecodeInvalid},
        {"unknown attribute-list value type",
         message("OXNC", commandWithAttr("l", 5, 1, [](wire::Writer& w) {
                     // One attribute-list entry "e" holding one value whose type byte is 1,
                     // followed by text "x"; the decoder rejects that type.
                     w.u32(1);
                     w.text("e");
                     w.u32(1);
                     w.u8(1);
                     w.text("x");
                 })),
         kDecodeInvalid},
        {"the same attribute twice",
         message("OXNC", body([](wire::Writer& w) {
                     // Code, then two attributes both named "dup" of kind 2 with no values, then
                     // no scopes.
                     w.u32(1);
                     w.u32(2);
                     for (int i = 0; i < 2; ++i) {
                         w.text("dup");
                         w.u8(2);
                         w.u32(0);
                     }
                     w.u32(0);
                 })),
         kDecodeInvalid},
        {"the same scope twice",
         message("OXNC", body([](wire::Writer& w) {
                     // Code, no attributes, then two scopes both named "s", each followed by a
                     // zero count.
                     w.u32(1);
                     w.u32(0);
                     w.u32(2);
                     for (int i = 0; i < 2; ++i) {
                         w.text("s");
                         w.u32(0);
                     }
                 })),
         kDecodeInvalid},
        {"the same attribute-list entry twice",
         message("OXNC", commandWithAttr("l", 5, 1, [](wire::Writer& w) {
                     w.u32(2);
                     for (int i = 0; i < 2; ++i) {
                         w.text("e");
                         w.u32(0);
                     }
                 })),
         kDecodeInvalid},
        {"records nested one past the limit",
         message("OXNC", body([](wire::Writer& w) { w.u32(1); chain(w, names_codec::kMaxDepth + 1); })),
         kDecodeTooDeep},
    };

    // Each failing decode must leave code 77 and the payload as they were, so only a successful
    // decode changes the command.
    for (const BadCase& c : cases) {
        NamesCmd cmd(77);
        cmd.payload().addStringValue("untouched", "yes");
        std::uint32_t status = 0;
        EXPECT_FALSE(cmd.decode(c.bytes, status)) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(cmd.getCode(), 77u) << c.name;
        EXPECT_EQ(cmd.payload().getStringValue("untouched").str(), "yes") << c.name;
    }

    // The deepest allowed chain decodes.
    NamesCmd deep;
    std::uint32_t status;
    // Exactly kMaxDepth levels are accepted, the bound just below the one-past case above.
    EXPECT_TRUE(deep.decode(message("OXNC", body([](wire::Writer& w) { w.u32(1); chain(w, names_codec::kMaxDepth); })),
                            status));
}

TEST(Codec, NulInNameIsInvalid) {
    // Built apart from the table: the name must keep its NUL, so it cannot pass through a C string.
    Bytes b = body([](wire::Writer& w) {
        // Code, one attribute named "a\0b" of kind 1 with no values, then no scopes.
        w.u32(1);
        w.u32(1);
        w.text(std::string_view("a\0b", 3));
        w.u8(1);
        w.u32(0);
        w.u32(0);
    });
    NamesCmd cmd;
    std::uint32_t status;
    EXPECT_FALSE(cmd.decode(message("OXNC", b), status));
    EXPECT_EQ(status, kDecodeInvalid);
}

TEST(Codec, EveryPrefixOfAValidMessageIsTruncatedOrInvalid) {
    Bytes good = validCommand();
    for (std::size_t n = 0; n < good.size(); ++n) {
        // n runs from 0 to one byte short of the full message, so the empty buffer and every
        // partial header are tried too.
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        std::uint32_t code;
        RVObject payload;
        std::uint32_t status = names_codec::decodeCommand(cut.data(), cut.size(), code, payload);
        // With the header intact the body length no longer matches: truncated.
        EXPECT_EQ(status, kDecodeTruncated) << "prefix of " << n << " bytes";
    }
}

TEST(Codec, BrokenRepliesGiveTheirStatus) {
    auto reply = [](std::uint8_t ok, std::uint32_t count, const std::function<void(wire::Writer&)>& rest) {
        // Reply body: ok byte, message count, then whatever rest writes for the messages and the
        // record.
        return message("OXNR", body([&](wire::Writer& w) {
                           w.u8(ok);
                           w.u32(count);
                           rest(w);
                       }));
    };
    const auto emptyRecord = [](wire::Writer& w) { chain(w, 1); };
    const std::vector<BadCase> cases = {
        {"ok flag 2", reply(2, 0, emptyRecord), kDecodeInvalid},
        {"forged message count", reply(1, 0x7FFFFFFFu, emptyRecord), kDecodeTruncated},
        {"message text past the end", reply(0, 1,
                                            [](wire::Writer& w) {
                                                // A message of status 5 and modifier 0 whose text
                                                // length claims 1000 bytes with only eight behind
                                                // it.
                                                w.u32(5);
                                                w.i32(0);
                                                w.u32(1000);
                                                w.u64(0);
                                            }),
         kDecodeTruncated},
        {"a command is not a reply", validCommand(), kDecodeBadVersion},
    };
    for (const BadCase& c : cases) {
        NamesResponse rsp;
        std::uint32_t status = 0;
        EXPECT_FALSE(rsp.decode(c.bytes, status)) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // A failed decode leaves the reply at its defaults: ok with no messages.
        EXPECT_TRUE(rsp.isOk()) << c.name;
        EXPECT_EQ(rsp.getMsgCount(), 0u) << c.name;
    }
}

TEST(Codec, MessageOverTheSizeLimitIsRefusedBeforeReading) {
    // One byte over kMaxMessageBytes is refused as too large whatever it holds. A null pointer
    // with a non-zero length is invalid rather than read.
    Bytes huge(names_codec::kMaxMessageBytes + 1, 0);
    RVObject out;
    EXPECT_EQ(names_codec::decodeObject(huge.data(), huge.size(), out), kDecodeTooLarge);
    EXPECT_EQ(names_codec::decodeObject(nullptr, 5, out), kDecodeInvalid);
}

}  // namespace

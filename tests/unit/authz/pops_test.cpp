/*
 * Tests the POP API against a StubServer in five areas. Plain server calls send one command each.
 * Setters read the whole POP record with the show command and write it back with the modify
 * command, changing one setting. Two network tables each begin with an any-other entry 0. A handle
 * from oxadmin_pop_get is read through handle-only readers. The bothZero and oneZero text helpers
 * are checked on their own. popRecord builds the stored record, fields flattens one scope so two
 * records compare attribute by attribute, and expectRewrite runs the read-then-write check most
 * setter tests share.
 */
#include "adminapi/authz/pop_ipauth.h"
#include "runtime/net/address.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Status expected whenever a call refuses an argument, whether before sending or after the read.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// Command code of the read that setters and server-side getters send first, and that
// oxadmin_pop_get sends alone.
constexpr std::uint32_t kShow = 13709;
// Command code of the write-back that follows a successful read when a setting changes.
constexpr std::uint32_t kModify = 13708;
constexpr std::uint32_t kRefused = 0x14C0A001u;  // any refusal by the server
// Scope under which every attribute of p1 is stored and compared.
constexpr const char* kScope = "p1";

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// Turns dotted text into the 32-bit form used by the integer IPv4 table and by the
// oxadmin_pop_setipauth calls.
unsigned int v4(const char* text) { return OXAddress(text).ipv4Value(); }

// One network row for popRecord: network and mask as text and the level stored with them.
struct Net {
    const char* network;
    const char* mask;
    std::uint32_t level;
};

// The POP p1 as the server returns it: every attribute under the scope of the name as sent. The
// any-other level differs between the two tables (5 and 6) so that each reader shows its table.
RVObject popRecord(const std::vector<Net>& networks = {{"192.168.0.0", "255.255.255.0", 3}}) {
    const char* sc = kScope;
    RVObject r;
    r.addStringValue("popid", "p1", sc);
    r.addStringValue("popdesc", "the desc", sc);
    r.addBooleanValue("popwmode", true, sc);
    r.addIntegerValue("popauditlevel", 3, sc);
    r.addIntegerValue("popqop", 0, sc);
    r.addIntegerValue("popdayaccess", 62, sc);
    r.addIntegerValue("popstartaccess", 28800, sc);
    r.addIntegerValue("popendaccess", 61259, sc);  // not a whole minute: read back as 1020
    r.addIntegerValue("poptref", 0, sc);
    // The text table counts entry 0 plus every network, IPv6 included; with the default single
    // network this is 2.
    r.addIntegerValue("popauthcount2", static_cast<std::uint32_t>(networks.size() + 1), sc);
    // Entry 0 of the text table is the any-other entry, with zero network and mask and level 5.
    r.addStringValue("popnwaddr2", "0.0.0.0", sc);
    r.addStringValue("popnmaddr2", "0.0.0.0", sc);
    r.addIntegerValue("popauthlevel2", 5, sc);
    // The IPv4 table also counts its own entry 0, but adds only IPv4 networks, so a mixed list
    // gives it fewer rows than the text table.
    std::uint32_t ipv4 = 1;
    for (const Net& n : networks) {
        r.addStringValue("popnwaddr2", n.network, sc);
        r.addStringValue("popnmaddr2", n.mask, sc);
        r.addIntegerValue("popauthlevel2", n.level, sc);
        if (OXAddress(n.network).family() == OXAddress::kIPv4) ++ipv4;
    }
    r.addIntegerValue("popauthcount", ipv4, sc);
    // Entry 0 of the IPv4 table uses integer zeros and level 6.
    r.addIntegerValue("popnwaddr", 0, sc);
    r.addIntegerValue("popnmaddr", 0, sc);
    r.addIntegerValue("popauthlevel", 6, sc);
    for (const Net& n : networks) {
        // IPv6 networks have no 32-bit form and are left out of this table.
        if (OXAddress(n.network).family() != OXAddress::kIPv4) continue;
        r.addIntegerValue("popnwaddr", v4(n.network), sc);
        r.addIntegerValue("popnmaddr", v4(n.mask), sc);
        r.addIntegerValue("popauthlevel", n.level, sc);
    }
    // extattrnames lists the extended attribute names, and each name is then an attribute of its
    // own; color has two values.
    r.addStringValue("extattrnames", "color", sc);
    r.addStringValue("color", "red", sc);
    r.addStringValue("color", "blue", sc);
    // revision must come back unchanged in the write-back, which expectRewrite checks along with
    // every other attribute.
    r.addIntegerValue("revision", 7, sc);
    return r;
}

// The attributes under scope sc, each as its values' text ("x", 7, true; several in brackets).
using Fields = std::map<std::string, std::string>;
// Each attribute of the scope becomes one map entry, so comparing two maps checks every name, kind
// and value at once. A single value prints bare, several print as [5,3], and a name with no values
// prints as [].
Fields fields(const RVObject& r, const char* sc) {
    Fields out;
    for (const std::string& name : r.names(sc)) {
        const char* n = name.c_str();
        RVObject::Kind kind{};
        // The kind is read once per name, so all values of one attribute print as that kind.
        r.kind(n, kind, sc);
        const std::size_t values = r.length(n, sc);
        std::string text = values == 1 ? "" : "[";
        for (std::size_t i = 0; i < values; ++i) {
            if (i) text += ',';
            if (kind == RVObject::Kind::String) text += '"' + r.getStringValue(n, i, sc).str() + '"';
            if (kind == RVObject::Kind::Integer) text += std::to_string(r.integerValue(n, i, sc));
            if (kind == RVObject::Kind::Boolean) text += r.booleanValue(n, i, sc) ? "true" : "false";
        }
        out[name] = values == 1 ? text : text + "]";
    }
    return out;
}

using Changes = std::vector<std::pair<const char*, const char*>>;
// Takes f by value and returns it with each listed attribute replaced by its expected text;
// unlisted names keep what was read.
Fields with(Fields f, const Changes& changes) {
    for (const auto& [name, value] : changes) f[name] = value;
    return f;
}

// An operation that should read p1 and write it back.
struct RewriteCase {
    const char* what;
    Op op;
    // Expected text, in the form fields produces, for each attribute the operation should change.
    Changes changes;
};

// Runs one operation against a server holding stored. It expects exactly two requests, the show of
// p1 and then the modify of p1. The modify must carry every attribute of stored, unchanged except
// for c.changes. A dropped attribute, a reordered value or an altered revision therefore fails the
// map comparison.
void expectRewrite(const RewriteCase& c, const RVObject& stored) {
    StubServer server;
    server.replyOk(stored);
    Response rsp;
    EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
    EXPECT_TRUE(rsp.ok()) << c.what;
    // ASSERT because the checks below index both requests in sent.
    ASSERT_EQ(server.count(), 2u) << c.what;
    EXPECT_EQ(server.sent[0].getCode(), kShow) << c.what;
    // dumpRecord shows only the unscoped popid; the scoped record is compared separately below.
    EXPECT_EQ(dumpRecord(server.sent[0].payload()), R"(popid="p1")") << c.what;
    EXPECT_EQ(server.sent[1].getCode(), kModify) << c.what;
    EXPECT_EQ(dumpRecord(server.sent[1].payload()), R"(popid="p1")") << c.what;
    // The whole record goes back as read, revision included, with only the one setting changed.
    EXPECT_EQ(fields(server.sent[1].payload(), kScope), with(fields(stored, kScope), c.changes)) << c.what;
}

// Calls that go to the server once with no read first. Each case runs on a fresh server and
// expects one request carrying its code and payload; the attach payload names the POP before the
// object.
TEST(Pops, EachServerOperationSendsItsCommandAndAttributes) {
    unsigned int count = 0;
    char** array = nullptr;
    oxadmin_pop pop = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create", [](auto c, auto r) { return oxadmin_pop_create(c, "p1", r); }, 13700, R"(popid="p1")"},
        {"delete", [](auto c, auto r) { return oxadmin_pop_delete(c, "p1", r); }, 13701, R"(popid="p1")"},
        {"list", [&](auto c, auto r) { return oxadmin_pop_list(c, &count, &array, r); }, 13704, ""},
        {"find", [&](auto c, auto r) { return oxadmin_pop_find(c, "p1", &count, &array, r); }, 13707, R"(popid="p1")"},
        {"attach sends the POP first", [](auto c, auto r) { return oxadmin_pop_attach(c, "p1", "/web/a", r); }, 13705,
         R"(popid="p1" objectid="/web/a")"},
        {"detach", [](auto c, auto r) { return oxadmin_pop_detach(c, "/web/a", r); }, 13706, R"(objectid="/web/a")"},
        {"get", [&](auto c, auto r) { return oxadmin_pop_get(c, "p1", &pop, r); }, kShow, R"(popid="p1")"},
        {"attrput", [](auto c, auto r) { return oxadmin_pop_attrput(c, "p1", "color", "red", r); }, 13128,
         R"(popid="p1" attributename="color" attributevalue="red")"},
        {"attrdelkey", [](auto c, auto r) { return oxadmin_pop_attrdelkey(c, "p1", "color", r); }, 13129,
         R"(popid="p1" attributename="color")"},
        {"attrdelval", [](auto c, auto r) { return oxadmin_pop_attrdelval(c, "p1", "color", "red", r); }, 13130,
         R"(popid="p1" attributename="color" attributevalue="red")"},
    };
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // get fills pop, and list or find fill array. Both are freed and reset after each case so
        // one case's result cannot reach the next.
        oxadmin_free(pop);
        pop = nullptr;
        freeArray(count, array);
        array = nullptr;
    }
}

// One reply holds both popid and objectid values. list must pick only the popid values and find
// only the objectid values. The same reply serves both calls.
TEST(Pops, ListAndFindHandBackTheNames) {
    StubServer server;
    RVObject reply;
    reply.addStringValue("popid", "p1");
    reply.addStringValue("popid", "p2");
    reply.addStringValue("objectid", "/web/a");
    server.replyOk(reply);
    Response rsp;
    unsigned int count = 0;
    char** names = nullptr;
    ASSERT_EQ(oxadmin_pop_list(server.ctx, &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, names), (std::vector<std::string>{"p1", "p2"}));
    freeArray(count, names);
    ASSERT_EQ(oxadmin_pop_find(server.ctx, "p1", &count, &names, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, names), (std::vector<std::string>{"/web/a"}));
    freeArray(count, names);
}

// Every case is refused before anything is sent. The response holds one kInvalid status in the
// context's UTF8 code set, or in the local code set when there is no context. Examples are audit
// level 16, days 128, end minute 1440, start after end, reference 2, level 0, a zero in only one
// of network and mask, mixed families and unparsable addresses. The 32-bit setipauth refuses two
// zeros, which setipauth2 would take as the any-other entry.
TEST(Pops, RefusedArgumentsAndValuesSendNothing) {
    StubServer server("UTF8");
    unsigned int count = 0;
    char** names = nullptr;
    char** masks = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create without a name", [](auto c, auto r) { return oxadmin_pop_create(c, nullptr, r); }},
        {"list without an array", [&](auto c, auto r) { return oxadmin_pop_list(c, &count, nullptr, r); }},
        {"find without a count", [&](auto c, auto r) { return oxadmin_pop_find(c, "p1", nullptr, &names, r); }},
        {"attach without an object", [](auto c, auto r) { return oxadmin_pop_attach(c, "p1", nullptr, r); }},
        {"detach without an object", [](auto c, auto r) { return oxadmin_pop_detach(c, nullptr, r); }},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_pop_get(c, "p1", nullptr, r); }},
        {"attrdelval without a value", [](auto c, auto r) { return oxadmin_pop_attrdelval(c, "p1", "k", nullptr, r); }},
        {"setdescription without one", [](auto c, auto r) { return oxadmin_pop_setdescription(c, "p1", nullptr, r); }},
        {"setqop without a name", [](auto c, auto r) { return oxadmin_pop_setqop(c, "p1", nullptr, r); }},
        {"setauditlevel 16", [](auto c, auto r) { return oxadmin_pop_setauditlevel(c, "p1", 16, r); }},
        {"settod days 128", [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 128, 0, 1439, 0, r); }},
        {"settod end 1440", [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 127, 0, 1440, 0, r); }},
        {"settod start after end", [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 1, 601, 600, 0, r); }},
        {"settod reference 2", [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 1, 0, 10, 2, r); }},
        {"setanyothernw without a POP", [](auto c, auto r) { return oxadmin_pop_setanyothernw(c, nullptr, 1, r); }},
        {"getanyothernw2 without a level",
         [](auto c, auto r) { return oxadmin_pop_getanyothernw2(c, "p1", nullptr, r); }},
        {"setipauth2 without a netmask",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", nullptr, 1, r); }},
        {"setipauth2 with level 0",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", "255.0.0.0", 0, r); }},
        {"setipauth2 with level 0 and both zero",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "0.0.0.0", "0.0.0.0", 0, r); }},
        {"setipauth2 with only the mask zero",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", "0.0.0.0", 1, r); }},
        {"setipauth2 with only the network zero",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "::", "ffff::", 1, r); }},
        {"setipauth2 zero in two families",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "0.0.0.0", "::", 1, r); }},
        {"setipauth2 IPv4 network with an IPv6 mask",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", "ffff::", 1, r); }},
        {"setipauth2 IPv6 network with an IPv4 mask",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "2001:db8::", "255.0.0.0", 1, r); }},
        {"setipauth2 with a bad network",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0", "255.0.0.0", 1, r); }},
        {"setipauth2 with a bad netmask",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.1", "/8", 1, r); }},
        {"setipauth_forbidden2 with a bad netmask",
         [](auto c, auto r) { return oxadmin_pop_setipauth_forbidden2(c, "p1", "10.0.0.1", "x", r); }},
        {"setipauth with a zero network",
         [](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", 0, v4("255.0.0.0"), 1, r); }},
        {"setipauth with both zero", [](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", 0, 0, 1, r); }},
        {"setipauth with level 0",
         [](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", v4("10.0.0.0"), v4("255.0.0.0"), 0, r); }},
        {"setipauth_forbidden with a zero netmask",
         [](auto c, auto r) { return oxadmin_pop_setipauth_forbidden(c, "p1", v4("10.0.0.0"), 0, r); }},
        {"removeipauth2 without a network",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", nullptr, "255.0.0.0", r); }},
        {"removeipauth with only one zero",
         [](auto c, auto r) { return oxadmin_pop_removeipauth(c, "p1", "0.0.0.0", "255.0.0.0", r); }},
        {"removeipauth2 IPv4 network with an IPv6 mask",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "10.0.0.0", "ffff::", r); }},
        {"getipauth2 without the levels",
         [&](auto c, auto r) { return oxadmin_pop_getipauth2(c, "p1", &count, &names, &masks, nullptr, r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        // Exactly one status is recorded, so a refusal is not reported twice.
        EXPECT_EQ(rsp.count(), 1u) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    // The shared server saw no request at all, not even the show a setter sends first.
    EXPECT_EQ(server.count(), 0u);
}

// Each setter is checked against the default record. Times go in as minutes and are stored as
// seconds: start 600 becomes 36000 and end 1439 becomes 86340. The qop names privacy and integrity
// become 2 and 1. The any-other setters change only entry 0 of the text table, from 5 to the new
// level, and the IPv4 table's level 6 stays as it is. The forbidden forms store level 1000.
TEST(PopSettings, EachSetterRewritesTheWholeRecordWithItsOneChange) {
    const RewriteCase cases[] = {
        {"setdescription",
         [](auto c, auto r) { return oxadmin_pop_setdescription(c, "p1", "new text", r); },
         {{"popdesc", R"("new text")"}}},
        {"setwarnmode off",
         [](auto c, auto r) { return oxadmin_pop_setwarnmode(c, "p1", OXADMIN_FALSE, r); },
         {{"popwmode", "false"}}},
        {"setauditlevel 15",
         [](auto c, auto r) { return oxadmin_pop_setauditlevel(c, "p1", 15, r); },
         {{"popauditlevel", "15"}}},
        {"setqop privacy", [](auto c, auto r) { return oxadmin_pop_setqop(c, "p1", "privacy", r); }, {{"popqop", "2"}}},
        {"setqop integrity",
         [](auto c, auto r) { return oxadmin_pop_setqop(c, "p1", "integrity", r); },
         {{"popqop", "1"}}},
        {"settod in seconds",
         [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 127, 600, 1020, 1, r); },
         {{"popdayaccess", "127"}, {"popstartaccess", "36000"}, {"popendaccess", "61200"}, {"poptref", "1"}}},
        {"settod the whole day",
         [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 0, 0, 1439, 0, r); },
         {{"popdayaccess", "0"}, {"popstartaccess", "0"}, {"popendaccess", "86340"}}},
        {"settod one minute",
         [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 62, 720, 720, 0, r); },
         {{"popstartaccess", "43200"}, {"popendaccess", "43200"}}},
        {"setanyothernw2 sets entry 0 only",
         [](auto c, auto r) { return oxadmin_pop_setanyothernw2(c, "p1", 9, r); },
         {{"popauthlevel2", "[9,3]"}}},
        {"setanyothernw",
         [](auto c, auto r) { return oxadmin_pop_setanyothernw(c, "p1", 2000, r); },
         {{"popauthlevel2", "[2000,3]"}}},
        {"setanyothernw_forbidden",
         [](auto c, auto r) { return oxadmin_pop_setanyothernw_forbidden(c, "p1", r); },
         {{"popauthlevel2", "[1000,3]"}}},
        {"setanyothernw_forbidden2",
         [](auto c, auto r) { return oxadmin_pop_setanyothernw_forbidden2(c, "p1", r); },
         {{"popauthlevel2", "[1000,3]"}}},
    };
    for (const auto& c : cases) expectRewrite(c, popRecord());
}

TEST(PopNetworks, AddAndRemoveRewriteTheTextTable) {
    const RewriteCase cases[] = {
        {"a host address is stored masked, its mask as given",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.1.2.3", "255.255.0.0", 7, r); },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","10.1.0.0"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","255.255.0.0"])"},
          {"popauthlevel2", "[5,3,7]"}}},
        {"the same address under another mask is another network",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "192.168.0.0", "255.255.0.0", 2, r); },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","192.168.0.0"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","255.255.0.0"])"},
          {"popauthlevel2", "[5,3,2]"}}},
        {"IPv6, forbidden",
         [](auto c, auto r) { return oxadmin_pop_setipauth_forbidden2(c, "p1", "2001:DB8::1", "ffff:ffff::", r); },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","2001:db8::"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","ffff:ffff::"])"},
          {"popauthlevel2", "[5,3,1000]"}}},
        {"32-bit values become dotted texts",
         [](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", v4("10.1.2.3"), v4("255.255.0.0"), 7, r); },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","10.1.0.0"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","255.255.0.0"])"},
          {"popauthlevel2", "[5,3,7]"}}},
        {"32-bit values, forbidden",
         [](auto c, auto r) {
             return oxadmin_pop_setipauth_forbidden(c, "p1", v4("172.16.0.0"), v4("255.240.0.0"), r);
         },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","172.16.0.0"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","255.240.0.0"])"},
          {"popauthlevel2", "[5,3,1000]"}}},
        {"both zero sets the any-other level",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "0.0.0.0", "0.0.0.0", 4, r); },
         {{"popauthlevel2", "[4,3]"}}},
        {"both IPv6 zero sets the any-other level",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "::", "0::0", 4, r); },
         {{"popauthlevel2", "[4,3]"}}},
        {"both empty sets the any-other level",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "", "", 4, r); },
         {{"popauthlevel2", "[4,3]"}}},
        {"remove by a host inside the network",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "192.168.0.77", "255.255.255.0", r); },
         {{"popauthcount2", "1"},
          {"popnwaddr2", R"("0.0.0.0")"},
          {"popnmaddr2", R"("0.0.0.0")"},
          {"popauthlevel2", "5"}}},
        {"removeipauth",
         [](auto c, auto r) { return oxadmin_pop_removeipauth(c, "p1", "192.168.0.0", "255.255.255.0", r); },
         {{"popauthcount2", "1"},
          {"popnwaddr2", R"("0.0.0.0")"},
          {"popnmaddr2", R"("0.0.0.0")"},
          {"popauthlevel2", "5"}}},
        {"remove with both zero sets the any-other level 0",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "0.0.0.0", "0", r); },
         {{"popauthlevel2", "[0,3]"}}},
    };
    // The both-zero forms, including empty texts and IPv6 zeros, leave the table rows alone and
    // only set the level of entry 0.
    for (const auto& c : cases) expectRewrite(c, popRecord());

    // Removing from the middle keeps the other entries in order.
    expectRewrite(
        {"remove the middle entry",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "10.9.0.0", "255.255.0.0", r); },
         {{"popauthcount2", "3"},
          {"popnwaddr2", R"(["0.0.0.0","192.168.0.0","2001:db8::"])"},
          {"popnmaddr2", R"(["0.0.0.0","255.255.255.0","ffff::"])"},
          {"popauthlevel2", "[5,3,9]"}}},
        popRecord({{"192.168.0.0", "255.255.255.0", 3}, {"10.9.0.0", "255.255.0.0", 8}, {"2001:db8::", "ffff::", 9}}));
}

// setipauth2, setipauth and removeipauth2 can decide after the read that nothing changes; they
// then succeed but send only the show. A host inside a listed network under the same mask counts
// as that network, so the stored level 3 is kept even when 1000 is asked. A listed address matches
// only under its own mask.
TEST(PopNetworks, AKnownNetworkOrAnAbsentOneWritesNothing) {
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"a host inside a listed network keeps the listed level",
         [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "192.168.0.9", "255.255.255.0", 1000, r); }},
        {"the same network as 32-bit values",
         [](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", v4("192.168.0.0"), v4("255.255.255.0"), 1, r); }},
        {"removing a network not in the table",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "192.168.1.0", "255.255.255.0", r); }},
        {"removing a listed address under another mask",
         [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "192.168.0.0", "255.255.0.0", r); }},
    };
    for (const auto& c : cases) {
        StubServer server;
        server.replyOk(popRecord());
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        // Only the read is sent; no modify follows.
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), kShow) << c.what;
    }
}

// When the server refuses the show, each operation stops there. It fails, the response carries the
// server's status, and no modify is sent. level starts at 9 so the final check shows
// getanyothernw2 cleared it on failure.
TEST(PopSettings, AFailedReadEndsTheCallWithItsResponse) {
    unsigned int count = 0, level = 9;
    char** names = nullptr;
    char** masks = nullptr;
    unsigned int* levels = nullptr;
    const Op ops[] = {
        [](auto c, auto r) { return oxadmin_pop_setdescription(c, "p1", "d", r); },
        [](auto c, auto r) { return oxadmin_pop_setqop(c, "p1", "Privacy", r); },
        [](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 1, 0, 1, 0, r); },
        [](auto c, auto r) { return oxadmin_pop_setanyothernw_forbidden(c, "p1", r); },
        [](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", "255.0.0.0", 1, r); },
        [](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "10.0.0.0", "255.0.0.0", r); },
        [&](auto c, auto r) { return oxadmin_pop_getanyothernw2(c, "p1", &level, r); },
        [&](auto c, auto r) { return oxadmin_pop_getipauth2(c, "p1", &count, &names, &masks, &levels, r); },
    };
    for (std::size_t i = 0; i < std::size(ops); ++i) {
        StubServer server;
        server.replyFailure(kRefused);
        Response rsp;
        EXPECT_EQ(ops[i](server.ctx, rsp.out()), OXADMIN_FALSE) << i;
        EXPECT_EQ(rsp.code(), kRefused) << i;
        ASSERT_EQ(server.count(), 1u) << i;
        EXPECT_EQ(server.lastCode(), kShow) << i;
    }
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(names, nullptr);
}

// A null qop name is refused before sending, but a text name is checked only after the read.
// Matching is exact: a change of case, a trailing space, an empty name or an unknown word each
// fail with kInvalid after just the show.
TEST(PopSettings, QopNamesAreCheckedExactlyAfterTheRead) {
    for (const char* name : {"Privacy", "PRIVACY", "privacy ", "", "confidentiality"}) {
        StubServer server;
        server.replyOk(popRecord());
        Response rsp;
        EXPECT_EQ(oxadmin_pop_setqop(server.ctx, "p1", name, rsp.out()), OXADMIN_FALSE) << name;
        EXPECT_EQ(rsp.code(), kInvalid) << name;
        ASSERT_EQ(server.count(), 1u) << name;
        EXPECT_EQ(server.lastCode(), kShow) << name;
    }
}

// The server-side getters read the text table. getanyothernw2 returns entry 0's level 5, not the
// IPv4 table's 6. getipauth2 returns the remaining rows of both families in table order, including
// level 1000 for a forbidden row.
TEST(PopNetworks, ServerReadsExcludeTheAnyOtherEntry) {
    StubServer server;
    server.replyOk(popRecord({{"192.168.0.0", "255.255.255.0", 3}, {"2001:db8::", "ffff::", 1000}}));
    Response rsp;
    unsigned int level = 0, count = 0;
    char** networks = nullptr;
    char** netmasks = nullptr;
    unsigned int* levels = nullptr;
    ASSERT_EQ(oxadmin_pop_getanyothernw2(server.ctx, "p1", &level, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(level, 5u);
    ASSERT_EQ(oxadmin_pop_getipauth2(server.ctx, "p1", &count, &networks, &netmasks, &levels, rsp.out()), OXADMIN_TRUE);
    EXPECT_TRUE(rsp.ok());
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(toVector(count, networks), (std::vector<std::string>{"192.168.0.0", "2001:db8::"}));
    EXPECT_EQ(toVector(count, netmasks), (std::vector<std::string>{"255.255.255.0", "ffff::"}));
    EXPECT_EQ(levels[0], 3u);
    EXPECT_EQ(levels[1], 1000u);
    freeArray(count, networks);
    freeArray(count, netmasks);
    oxadmin_free(levels);
    // One show per getter, and no write-back.
    EXPECT_EQ(server.count(), 2u);

    // A record holding only entry 0 gives a successful call with count 0 and all three arrays
    // null.
    server.replyOk(popRecord({}));
    ASSERT_EQ(oxadmin_pop_getipauth2(server.ctx, "p1", &count, &networks, &netmasks, &levels, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(networks, nullptr);
    EXPECT_EQ(netmasks, nullptr);
    EXPECT_EQ(levels, nullptr);
}

// oxadmin_pop_get sends one show and keeps the record in the handle. The readers below take only
// that handle, never a context.
TEST(PopHandle, GetMakesASnapshotReadLocally) {
    StubServer server;
    server.replyOk(
        popRecord({{"192.168.0.0", "255.255.255.0", 3}, {"2001:db8::", "ffff::", 9}, {"10.0.0.0", "255.0.0.0", 1000}}));
    Response rsp;
    oxadmin_pop pop = nullptr;
    ASSERT_EQ(oxadmin_pop_get(server.ctx, "p1", &pop, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(pop, nullptr);
    EXPECT_STREQ(oxadmin_pop_getid(pop), "p1");
    EXPECT_STREQ(oxadmin_pop_getdescription(pop), "the desc");
    EXPECT_EQ(oxadmin_pop_getwarnmode(pop), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_pop_getauditlevel(pop), 3u);
    // A stored qop of 0 is named none.
    EXPECT_STREQ(oxadmin_pop_getqop(pop), "none");

    unsigned int days = 0, start = 0, end = 0, reference = 9;
    // Stored seconds come back as minutes, truncated: 28800 gives 480 and 61259 gives 1020.
    ASSERT_EQ(oxadmin_pop_gettod(pop, &days, &start, &end, &reference), OXADMIN_TRUE);
    EXPECT_EQ(days, 62u);
    EXPECT_EQ(start, 480u);
    EXPECT_EQ(end, 1020u);
    EXPECT_EQ(reference, 0u);

    unsigned int level = 0;
    ASSERT_EQ(oxadmin_pop_getanyothernw(pop, &level), OXADMIN_TRUE);
    EXPECT_EQ(level, 6u);  // the IPv4 table's entry 0

    // The IPv4 table: entry 0 left out, the IPv6 network absent.
    unsigned int count = 0;
    unsigned int *networks = nullptr, *netmasks = nullptr, *levels = nullptr;
    ASSERT_EQ(oxadmin_pop_getipauth(pop, &count, &networks, &netmasks, &levels), OXADMIN_TRUE);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(networks[0], v4("192.168.0.0"));
    EXPECT_EQ(netmasks[0], v4("255.255.255.0"));
    EXPECT_EQ(levels[0], 3u);
    EXPECT_EQ(networks[1], v4("10.0.0.0"));
    EXPECT_EQ(levels[1], 1000u);
    oxadmin_free(networks);
    oxadmin_free(netmasks);
    oxadmin_free(levels);

    char** values = nullptr;
    // attrlist returns the names from extattrnames; attrget returns one attribute's values in
    // stored order.
    ASSERT_EQ(oxadmin_pop_attrlist(pop, &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, values), (std::vector<std::string>{"color"}));
    freeArray(count, values);
    ASSERT_EQ(oxadmin_pop_attrget(pop, "color", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, values), (std::vector<std::string>{"red", "blue"}));
    freeArray(count, values);
    // An unknown attribute is no error: the call succeeds with count 0 and a null array.
    ASSERT_EQ(oxadmin_pop_attrget(pop, "size", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(values, nullptr);
    oxadmin_free(pop);
}

// A refused show leaves the out-argument null, so the caller has no handle to free.
TEST(PopHandle, AFailedGetMakesNoHandle) {
    StubServer server;
    server.replyFailure(kRefused);
    Response rsp;
    oxadmin_pop pop = nullptr;
    EXPECT_EQ(oxadmin_pop_get(server.ctx, "p1", &pop, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(pop, nullptr);
    EXPECT_EQ(rsp.code(), kRefused);
}

// Only the values 0, 1 and 2 have names, and 3 is expected to give null. A failing case reports
// the value.
TEST(PopHandle, QopNamesTheStoredNumber) {
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "none"}, {1, "integrity"}, {2, "privacy"}, {3, nullptr}};
    for (const auto& [value, name] : cases) {
        StubServer server;
        RVObject record = popRecord();
        // Replaces value 0 of popqop under p1 before the record is served.
        record.setIntegerValue("popqop", 0, value, kScope);
        server.replyOk(record);
        Response rsp;
        oxadmin_pop pop = nullptr;
        ASSERT_EQ(oxadmin_pop_get(server.ctx, "p1", &pop, rsp.out()), OXADMIN_TRUE);
        if (name)
            EXPECT_STREQ(oxadmin_pop_getqop(pop), name);
        else
            EXPECT_EQ(oxadmin_pop_getqop(pop), nullptr) << value;
        oxadmin_free(pop);
    }
}

// Every handle reader answers a null handle with its failure value, which is null, false or 0.
// Given a real handle, it refuses a null out-pointer in each position tried here.
TEST(PopHandle, ReadersRefuseANullHandleOrOutPointer) {
    unsigned int u = 0;
    unsigned int* array = nullptr;
    char** texts = nullptr;
    EXPECT_EQ(oxadmin_pop_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_pop_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_pop_getwarnmode(nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_getauditlevel(nullptr), 0u);
    EXPECT_EQ(oxadmin_pop_getqop(nullptr), nullptr);
    EXPECT_EQ(oxadmin_pop_gettod(nullptr, &u, &u, &u, &u), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_getanyothernw(nullptr, &u), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_getipauth(nullptr, &u, &array, &array, &array), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_attrlist(nullptr, &u, &texts), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_attrget(nullptr, "color", &u, &texts), OXADMIN_FALSE);

    StubServer server;
    server.replyOk(popRecord());
    Response rsp;
    oxadmin_pop pop = nullptr;
    ASSERT_EQ(oxadmin_pop_get(server.ctx, "p1", &pop, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_pop_gettod(pop, nullptr, &u, &u, &u), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_gettod(pop, &u, &u, &u, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_getanyothernw(pop, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_getipauth(pop, &u, &array, nullptr, &array), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_attrlist(pop, nullptr, &texts), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_attrget(pop, nullptr, &u, &texts), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_pop_attrget(pop, "color", &u, nullptr), OXADMIN_FALSE);
    oxadmin_free(pop);
}

// bothZero and oneZero work on the texts as given. Short and empty forms such as "0", ":" and ""
// count as zero. oneZero is true whenever bothZero is. An IPv4 zero beside an IPv6 zero counts
// only for oneZero.
TEST(PopIpRoutines, ZeroTestsOnTheTexts) {
    struct Case {
        const char* network;
        const char* mask;
        bool both;
        bool one;
    } cases[] = {
        {"0.0.0.0", "0.0.0.0", true, true},
        {"0", "0.0", true, true},
        {"::", "0:0::0", true, true},
        {":", "::", true, true},
        {"", "", true, true},
        {"0.0.0.0", "::", false, true},
        {"10.0.0.0", "0.0.0.0", false, true},
        {"::", "ffff::", false, true},
        {"10.0.0.0", "255.0.0.0", false, false},
        {"::1", "ffff::", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oxpop::bothZero(c.network, c.mask), c.both) << c.network << " " << c.mask;
        EXPECT_EQ(oxpop::oneZero(c.network, c.mask), c.one) << c.network << " " << c.mask;
    }
}

// Checks the trace lines that record each decision, matched after the ".13:4 " prefix. The traces
// show setipauth2 with both zero handing over to setanyothernw2. They show setipauth converting
// its 32-bit values and calling setipauth2. They also show setipauth with two zeros refused with
// the message for a null argument.
TEST(PopIpRoutines, DecisionsAreTraced) {
    // Each line is expected on sub-component 13 at level 4.
    struct Case {
        Op op;
        std::vector<const char*> lines;
    } cases[] = {
        {[](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 128, 0, 1, 0, r); },
         {"API EXIT: oxadmin_pop_settod() returned OXADMIN_FALSE, days problem\n"}},
        {[](auto c, auto r) { return oxadmin_pop_settod(c, "p1", 1, 2, 1, 0, r); },
         {"API EXIT: oxadmin_pop_settod() returned OXADMIN_FALSE, start/end problem\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setauditlevel(c, "p1", 16, r); },
         {"API EXIT: oxadmin_pop_setauditlevel() returned OXADMIN_FALSE, audit level is invalid\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setqop(c, "p1", "Privacy", r); },
         {"API EXIT: oxadmin_pop_setqop() returned OXADMIN_FALSE, invalid QOP level\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "0.0.0.0", "0.0.0.0", 3, r); },
         {"API DEBUG: oxadmin_pop_setipauth2()--both input IPs are zero handle as setanyothernw2\n",
          "API ENTRY: oxadmin_pop_setanyothernw2() -- ctx = sec_master@Default; popid = p1; level= 3\n"}},
        {[](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "1.0.0.0", "0.0.0.0", r); },
         {"API ERROR: oxadmin_pop_removeipauth2()--one input IPs is zero, return FALSE to calling app\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.0", "ffff::", 3, r); },
         {"network IP entered is IPv4 but netmask IP entered is IPv6 format \n",
          "API EXIT: oxadmin_pop_setipauth2()--one or more of input IPs are not valid\n"}},
        {[](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "fe80::", "255.0.0.0", r); },
         {"network IP entered is IPv6 but netmask IP entered is IPv4 format \n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "10.0.0.1", "/8", 3, r); },
         {"netmask IP entered is not in a valid format\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth2(c, "p1", "192.168.0.1", "255.255.255.0", 3, r); },
         {"requested network is found in existing POP \n",
          "API EXIT: oxadmin_pop_setipauth2() pop p1 already protects ip address:192.168.0.1 with "
          "mask:255.255.255.0 \n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", v4("10.1.2.3"), v4("255.255.0.0"), 3, r); },
         {"API EXIT: oxadmin_pop_setipauth() returns/calls oxadmin_pop_setipauth2()\n",
          "requested network is ADDED to POP --\n\tMasked Network:10.1.0.0 Mask:255.255.0.0 AuthLevel:3\n",
          "API EXIT: oxadmin_pop_setipauth2()\n"}},
        {[](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "10.1.2.3", "255.255.0.0", r); },
         {"requested network is NOT found in existing POP \n",
          "API EXIT: oxadmin_pop_removeipauth2() pop p1 does not contain masked network: 10.1.0.0 \n"}},
        {[](auto c, auto r) { return oxadmin_pop_removeipauth2(c, "p1", "192.168.0.0", "255.255.255.0", r); },
         {"requested network is REMOVED from POP \n", "API EXIT: oxadmin_pop_removeipauth2()\n"}},
        {[](auto c, auto r) { return oxadmin_pop_setipauth(c, "p1", 0, 0, 3, r); },
         {"API EXIT: oxadmin_pop_setipauth()--one or more of input parameters --    "
          "ctx/popid/network/netmask/authMethod is NULL\n"}},
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        StubServer server;
        server.replyOk(popRecord());
        Response rsp;
        c.op(server.ctx, rsp.out());
        const std::string text = trace.text();
        // Each line is searched for anywhere in the capture, and a miss prints the whole trace.
        for (const char* line : c.lines)
            EXPECT_NE(text.find(std::string(".13:4 ") + line), std::string::npos) << line << "--- trace:\n" << text;
    }
}

}  // namespace

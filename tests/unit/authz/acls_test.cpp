/*
 * Tests the ACL operations against a StubServer that answers each command with one scripted
 * record. Server operations are checked by command code and payload text. Entry and description
 * changes are checked as a read of the ACL followed by a write of the whole record, with
 * everything except the changed part sent back as read. A fetched ACL becomes a local handle whose
 * readers do not contact the server again. The remaining tests cover argument checks, failures at
 * each step, listing, code set conversion and trace text.
 */
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// These are the command codes for reading one ACL and writing a whole one. An entry change sends
// them in that order.
constexpr std::uint32_t kShow = 13001;
constexpr std::uint32_t kSet = 13021;
// Used only as the status that a failing reply carries.
constexpr std::uint32_t kUnknownAcl = 0x14C01264u;
// Used as the status of a refused write.
constexpr std::uint32_t kStale = 0x14C0A001u;

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;

// One ACL entry: type number, id and actions. In the expected results, setuser writes type 3,
// setgroup type 2, setanyother type 1 with an empty id, and setunauth type 0 with an empty id.
struct E {
    std::uint32_t type;
    const char* id;
    const char* actions;
};

// An ACL record as the server returns it: everything under the scope of the name as sent.
RVObject aclRecord(const char* name, std::initializer_list<E> entries, std::uint32_t revision = 7) {
    // Every attribute is scoped by the ACL name, and aclid also carries the name as its value. The
    // entries are three parallel lists with a separate aclentrycount, followed by a two-valued
    // extended attribute color and a revision.
    RVObject r;
    r.addStringValue("aclid", name, name);
    r.addStringValue("acldesc", "the desc", name);
    r.addIntegerValue("aclentrycount", static_cast<std::uint32_t>(entries.size()), name);
    for (const E& e : entries) {
        r.addIntegerValue("aclentrytype", e.type, name);
        r.addStringValue("aclentryid", e.id, name);
        r.addStringValue("aclentryactions", e.actions, name);
    }
    r.addStringValue("extattrnames", "color", name);
    r.addStringValue("color", "red", name);
    r.addStringValue("color", "blue", name);
    r.addIntegerValue("revision", revision, name);
    return r;
}

// The ACL a1 used by most tests: a user, a group, another user, any-other.
RVObject a1() { return aclRecord("a1", {{3, "ann", "r"}, {2, "staff", "T"}, {3, "bob", "x"}, {1, "", "Tr"}}); }

// The entries of a record as "type:id=actions ..." in order, then "#count".
std::string entries(const RVObject& r, const char* sc) {
    std::string out;
    // The loop length comes from the aclentrytype list, not from aclentrycount. A count that
    // disagrees with the lists therefore shows after the #.
    for (std::size_t i = 0; i < r.length("aclentrytype", sc); ++i)
        out += std::to_string(r.integerValue("aclentrytype", i, sc)) + ":" +
               r.getStringValue("aclentryid", i, sc).str() + "=" +
               r.getStringValue("aclentryactions", i, sc).str() + " ";
    return out + "#" + std::to_string(r.integerValue("aclentrycount", 0, sc));
}

// What the last command sent holds under scope sc.
RVObject sentScope(const StubServer& server, const char* sc) {
    RVObject own;
    // getAllScope copies out the attributes under scope sc; the tests then read the copy unscoped.
    server.sent.back().payload().getAllScope(own, sc);
    return own;
}

TEST(Acls, EachServerOperationSendsItsCommandAndAttributes) {
    unsigned int count = 0;
    char** array = nullptr;
    oxadmin_acl acl = nullptr;
    struct Case {
        const char* what;
        Op op;
        std::uint32_t code;
        const char* payload;
    } cases[] = {
        {"create", [](auto c, auto r) { return oxadmin_acl_create(c, "a1", r); }, 13020, R"(aclid="a1")"},
        {"delete", [](auto c, auto r) { return oxadmin_acl_delete(c, "a1", r); }, 13003, R"(aclid="a1")"},
        {"list", [&](auto c, auto r) { return oxadmin_acl_list(c, &count, &array, r); }, 13000, ""},
        {"get", [&](auto c, auto r) { return oxadmin_acl_get(c, "a1", &acl, r); }, kShow, R"(aclid="a1")"},
        {"attrput", [](auto c, auto r) { return oxadmin_acl_attrput(c, "a1", "color", "red", r); }, 13123,
         R"(aclid="a1" attributename="color" attributevalue="red")"},
        {"attrdelkey", [](auto c, auto r) { return oxadmin_acl_attrdelkey(c, "a1", "color", r); }, 13124,
         R"(aclid="a1" attributename="color")"},
        {"attrdelval", [](auto c, auto r) { return oxadmin_acl_attrdelval(c, "a1", "color", "red", r); }, 13125,
         R"(aclid="a1" attributename="color" attributevalue="red")"},
    };
    // A fresh server per case, with its default empty ok reply, keeps count and lastCode about
    // this operation alone.
    for (const auto& c : cases) {
        StubServer server;
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        ASSERT_EQ(server.count(), 1u) << c.what;
        EXPECT_EQ(server.lastCode(), c.code) << c.what;
        EXPECT_EQ(server.lastPayload(), c.payload) << c.what;
        // Only the get case sets acl; it is freed and reset after every case.
        oxadmin_free(acl);
        acl = nullptr;
    }

    StubServer server;
    Response rsp;
    // With a failure scripted, delete and attrput both return false and pass the server's status
    // on in rsp.
    server.replyFailure(kUnknownAcl);
    EXPECT_EQ(oxadmin_acl_delete(server.ctx, "nope", rsp.out()), OXADMIN_FALSE) << "a returned reply is passed on";
    EXPECT_EQ(rsp.code(), kUnknownAcl);
    EXPECT_EQ(oxadmin_acl_attrput(server.ctx, "nope", "k", "v", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kUnknownAcl);
}

TEST(Acls, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    oxadmin_acl acl = nullptr;
    unsigned int count = 0;
    char** array = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"create without a name", [](auto c, auto r) { return oxadmin_acl_create(c, nullptr, r); }},
        {"delete without a name", [](auto c, auto r) { return oxadmin_acl_delete(c, nullptr, r); }},
        {"list without a count", [&](auto c, auto r) { return oxadmin_acl_list(c, nullptr, &array, r); }},
        {"list without an array", [&](auto c, auto r) { return oxadmin_acl_list(c, &count, nullptr, r); }},
        {"get without an out-argument", [](auto c, auto r) { return oxadmin_acl_get(c, "a1", nullptr, r); }},
        {"get without a name", [&](auto c, auto r) { return oxadmin_acl_get(c, nullptr, &acl, r); }},
        {"setdescription without one", [](auto c, auto r) { return oxadmin_acl_setdescription(c, "a1", nullptr, r); }},
        {"setuser without a user", [](auto c, auto r) { return oxadmin_acl_setuser(c, "a1", nullptr, "r", r); }},
        {"setuser without actions", [](auto c, auto r) { return oxadmin_acl_setuser(c, "a1", "ann", nullptr, r); }},
        {"setgroup without actions", [](auto c, auto r) { return oxadmin_acl_setgroup(c, "a1", "g", nullptr, r); }},
        {"setanyother without actions", [](auto c, auto r) { return oxadmin_acl_setanyother(c, "a1", nullptr, r); }},
        {"setunauth without a name", [](auto c, auto r) { return oxadmin_acl_setunauth(c, nullptr, "r", r); }},
        {"removeuser without a user", [](auto c, auto r) { return oxadmin_acl_removeuser(c, "a1", nullptr, r); }},
        {"removegroup without a group", [](auto c, auto r) { return oxadmin_acl_removegroup(c, "a1", nullptr, r); }},
        {"removeanyother without a name", [](auto c, auto r) { return oxadmin_acl_removeanyother(c, nullptr, r); }},
        {"removeunauth without a name", [](auto c, auto r) { return oxadmin_acl_removeunauth(c, nullptr, r); }},
        {"attrput without a value", [](auto c, auto r) { return oxadmin_acl_attrput(c, "a1", "k", nullptr, r); }},
        {"attrdelkey without a key", [](auto c, auto r) { return oxadmin_acl_attrdelkey(c, "a1", nullptr, r); }},
        {"attrdelval without a key", [](auto c, auto r) { return oxadmin_acl_attrdelval(c, "a1", nullptr, "v", r); }},
    };
    for (const auto& c : cases) {
        Response rsp;
        // With a context, the response carries an invalid-argument message in the context's code
        // set.
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        EXPECT_EQ(rsp.codeset(), "UTF8") << c.what;
        Response noContext;
        // Without a context, the same message comes in the local code set.
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
        EXPECT_EQ(noContext.codeset(), "local") << c.what;
        // Without a response pointer, the call still fails.
        EXPECT_EQ(c.op(server.ctx, nullptr), OXADMIN_FALSE) << c.what;
    }
    // No case reached the server.
    EXPECT_EQ(server.count(), 0u);
}

TEST(Acls, EntryChangesRewriteTheWholeRecord) {
    struct Case {
        const char* what;
        Op op;
        const char* after;  // the entries written; nullptr when nothing may be written
    } cases[] = {
        {"setuser replaces the entry and moves it last",
         [](auto c, auto r) { return oxadmin_acl_setuser(c, "a1", "ann", "rw", r); },
         "2:staff=T 3:bob=x 1:=Tr 3:ann=rw #4"},
        {"setuser compares ids with case",
         [](auto c, auto r) { return oxadmin_acl_setuser(c, "a1", "ANN", "l", r); },
         "3:ann=r 2:staff=T 3:bob=x 1:=Tr 3:ANN=l #5"},
        {"a group entry is not a user entry of the same name",
         [](auto c, auto r) { return oxadmin_acl_setgroup(c, "a1", "ann", "g", r); },
         "3:ann=r 2:staff=T 3:bob=x 1:=Tr 2:ann=g #5"},
        {"setgroup replaces the group", [](auto c, auto r) { return oxadmin_acl_setgroup(c, "a1", "staff", "", r); },
         "3:ann=r 3:bob=x 1:=Tr 2:staff= #4"},
        {"setanyother replaces with an empty id",
         [](auto c, auto r) { return oxadmin_acl_setanyother(c, "a1", "T", r); }, "3:ann=r 2:staff=T 3:bob=x 1:=T #4"},
        {"setunauth adds with an empty id", [](auto c, auto r) { return oxadmin_acl_setunauth(c, "a1", "r", r); },
         "3:ann=r 2:staff=T 3:bob=x 1:=Tr 0:=r #5"},
        {"removeuser", [](auto c, auto r) { return oxadmin_acl_removeuser(c, "a1", "bob", r); },
         "3:ann=r 2:staff=T 1:=Tr #3"},
        {"removegroup", [](auto c, auto r) { return oxadmin_acl_removegroup(c, "a1", "staff", r); },
         "3:ann=r 3:bob=x 1:=Tr #3"},
        {"removeanyother", [](auto c, auto r) { return oxadmin_acl_removeanyother(c, "a1", r); },
         "3:ann=r 2:staff=T 3:bob=x #3"},
        {"removeuser of an absent user", [](auto c, auto r) { return oxadmin_acl_removeuser(c, "a1", "zed", r); },
         nullptr},
        {"removeuser with other case", [](auto c, auto r) { return oxadmin_acl_removeuser(c, "a1", "BOB", r); },
         nullptr},
        {"removegroup of a name that only a user has",
         [](auto c, auto r) { return oxadmin_acl_removegroup(c, "a1", "ann", r); }, nullptr},
        {"removeunauth without such an entry", [](auto c, auto r) { return oxadmin_acl_removeunauth(c, "a1", r); },
         nullptr},
    };
    // Each case reads a1 from a fresh server and writes the whole record back only if something
    // changed. For example, setuser ann rw removes 3:ann=r from the front and appends 3:ann=rw, so
    // the count stays 4. ANN matches nothing, so an entry is added and the count becomes 5. The
    // write is also answered with a1, which counts as ok.
    for (const auto& c : cases) {
        StubServer server;
        server.replyOk(a1());
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_TRUE) << c.what;
        EXPECT_TRUE(rsp.ok()) << c.what;
        ASSERT_GE(server.count(), 1u) << c.what;
        // The first command is always the read, carrying only an unscoped aclid.
        EXPECT_EQ(server.sent[0].getCode(), kShow) << c.what;
        EXPECT_EQ(dumpRecord(server.sent[0].payload()), R"(aclid="a1")") << c.what;
        // Cases with nothing to remove stop after the read; a second command would be a write.
        if (!c.after) {
            EXPECT_EQ(server.count(), 1u) << c.what << ": nothing to remove, nothing written";
            continue;
        }
        ASSERT_EQ(server.count(), 2u) << c.what;
        EXPECT_EQ(server.lastCode(), kSet) << c.what;
        // The write's unscoped payload holds only aclid; the record itself sits under scope a1.
        EXPECT_EQ(server.lastPayload(), R"(aclid="a1")") << c.what;
        const RVObject written = sentScope(server, "a1");
        EXPECT_EQ(entries(written, nullptr), c.after) << c.what;
        // Everything else goes back exactly as read, the revision above all.
        RVObject rest = written, before;
        // The entry attributes are deleted from both the written record and a fresh a1 scope.
        // deleteName is repeated until no value is left, and what remains must print identically.
        a1().getAllScope(before, "a1");
        for (const char* n : {"aclentrycount", "aclentrytype", "aclentryid", "aclentryactions"}) {
            while (rest.deleteName(n)) {
            }
            while (before.deleteName(n)) {
            }
        }
        EXPECT_EQ(dumpRecord(rest), dumpRecord(before)) << c.what;
        // The revision goes back unchanged as 7.
        EXPECT_EQ(written.integerValue("revision"), 7u) << c.what;
    }
}

TEST(Acls, SetDescriptionRewritesOnlyTheDescription) {
    StubServer server;
    server.replyOk(a1());
    Response rsp;
    ASSERT_EQ(oxadmin_acl_setdescription(server.ctx, "a1", "new words", rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(server.count(), 2u);
    const RVObject written = sentScope(server, "a1");
    // acldesc holds exactly the new text as a single value, while the four entries and revision 7
    // go back as read.
    EXPECT_EQ(written.getStringValue("acldesc").str(), "new words");
    EXPECT_EQ(written.length("acldesc"), 1u);
    EXPECT_EQ(entries(written, nullptr), "3:ann=r 2:staff=T 3:bob=x 1:=Tr #4");
    EXPECT_EQ(written.integerValue("revision"), 7u);
}

TEST(Acls, AFailedReadWritesNothingAndAFailedWriteIsReported) {
    const Op ops[] = {
        [](auto c, auto r) { return oxadmin_acl_setuser(c, "a1", "ann", "r", r); },
        [](auto c, auto r) { return oxadmin_acl_removegroup(c, "a1", "staff", r); },
        [](auto c, auto r) { return oxadmin_acl_setdescription(c, "a1", "d", r); },
    };
    for (const Op& op : ops) {
        StubServer server;
        server.replyFailure(kUnknownAcl);
        Response rsp;
        // A failed read ends the operation: its status is passed on and no write follows.
        EXPECT_EQ(op(server.ctx, rsp.out()), OXADMIN_FALSE);
        EXPECT_EQ(rsp.code(), kUnknownAcl);
        EXPECT_EQ(server.count(), 1u) << "only the read";

        // The read succeeds; the server refuses the write (the ACL changed since).
        server.replyOk(a1());
        // The answer callback is wrapped. The read still gets a1, but a set command is answered
        // with a stale refusal, and the reply it replaced is deleted.
        auto answer = server.protocol->answer;
        server.protocol->answer = [answer](NamesCmd& cmd) -> OXCmdResponse* {
            OXCmdResponse* reply = answer(cmd);
            if (cmd.getCode() == kSet) {
                delete reply;
                auto* refused = new NamesResponse;
                refused->addMsg(kStale);
                return refused;
            }
            return reply;
        };
        // The refused write's status reaches rsp, and the last command sent is the set.
        EXPECT_EQ(op(server.ctx, rsp.out()), OXADMIN_FALSE);
        EXPECT_EQ(rsp.code(), kStale);
        EXPECT_EQ(server.lastCode(), kSet);
    }
}

TEST(Acls, GetMakesASnapshotHandleThatReadsLocally) {
    StubServer server;
    server.replyOk(aclRecord("a1", {{3, "ann", "r"}, {2, "ann", "g"}, {3, "bob", "x"}, {2, "staff", "T"},
                                    {1, "", "Tr"}, {0, "", "-"}, {3, "ann", "second"}}));
    oxadmin_acl acl = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_acl_get(server.ctx, "a1", &acl, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(acl, nullptr);
    // classOf reports the object class recorded for the handle; here it must be the ACL class.
    EXPECT_EQ(soxadmin_memory::classOf(acl), static_cast<std::uint32_t>(OX_CLASS_ACL));
    EXPECT_STREQ(oxadmin_acl_getid(acl), "a1");
    EXPECT_STREQ(oxadmin_acl_getdescription(acl), "the desc");

    struct Read {
        char* got;
        const char* want;
    } reads[] = {
        {oxadmin_acl_getuser(acl, "ann"), "r"},  // the first matching entry
        {oxadmin_acl_getgroup(acl, "ann"), "g"},
        {oxadmin_acl_getuser(acl, "staff"), nullptr},
        {oxadmin_acl_getuser(acl, "Ann"), nullptr},
        {oxadmin_acl_getuser(acl, nullptr), nullptr},
        {oxadmin_acl_getanyother(acl), "Tr"},
        {oxadmin_acl_getunauth(acl), "-"},
    };
    // Each reader result is either checked as text or expected null, then passed to oxadmin_free,
    // null ones included.
    for (const Read& r : reads) {
        if (r.want)
            EXPECT_STREQ(r.got, r.want);
        else
            EXPECT_EQ(r.got, nullptr);
        oxadmin_free(r.got);
    }

    unsigned int count = 0;
    char** ids = nullptr;
    ASSERT_EQ(oxadmin_acl_listusers(acl, &count, &ids), OXADMIN_TRUE);
    // listusers keeps entry order and duplicates, so ann appears twice.
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"ann", "bob", "ann"}));
    freeArray(count, ids);
    ASSERT_EQ(oxadmin_acl_listgroups(acl, &count, &ids), OXADMIN_TRUE);
    // listgroups returns the type 2 ids in entry order.
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"ann", "staff"}));
    freeArray(count, ids);

    // attrlist returns the names recorded in extattrnames, and attrget returns every value of one
    // name in order.
    ASSERT_EQ(oxadmin_acl_attrlist(acl, &count, &ids), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"color"}));
    freeArray(count, ids);
    ASSERT_EQ(oxadmin_acl_attrget(acl, "color", &count, &ids), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"red", "blue"}));
    freeArray(count, ids);
    // A non-null dummy shows that attrget resets ids to null for an absent attribute.
    ids = reinterpret_cast<char**>(0x1);
    ASSERT_EQ(oxadmin_acl_attrget(acl, "size", &count, &ids), OXADMIN_TRUE) << "an absent attribute is empty";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);

    // Changing the ACL on the server leaves the handle as it was.
    server.replyOk(aclRecord("a1", {{3, "ann", "r"}}));
    ASSERT_EQ(oxadmin_acl_setuser(server.ctx, "a1", "ann", "rwx", rsp.out()), OXADMIN_TRUE);
    char* perms = oxadmin_acl_getuser(acl, "ann");
    EXPECT_STREQ(perms, "r");
    oxadmin_free(perms);
    oxadmin_free(acl);

    server.replyFailure(kUnknownAcl);
    // The dummy shows that a failed get resets the out-argument to null.
    acl = reinterpret_cast<oxadmin_acl>(0x1);
    EXPECT_EQ(oxadmin_acl_get(server.ctx, "a2", &acl, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(acl, nullptr);
    EXPECT_EQ(rsp.code(), kUnknownAcl);
}

TEST(Acls, ListingEntriesOfATypeTheAclLacks) {
    StubServer server;
    server.replyOk(aclRecord("a1", {{2, "staff", "T"}, {1, "", "r"}}));
    oxadmin_acl acl = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_acl_get(server.ctx, "a1", &acl, rsp.out()), OXADMIN_TRUE);
    // count and ids start as junk to show that both are reset when no type 3 entry exists.
    unsigned int count = 9;
    char** ids = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(oxadmin_acl_listusers(acl, &count, &ids), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    // There is no type 0 entry, so getunauth returns null.
    EXPECT_EQ(oxadmin_acl_getunauth(acl), nullptr);
    oxadmin_free(acl);

    // A recorded count past the entries really held reads only those.
    RVObject lying = aclRecord("a1", {{3, "ann", "r"}});
    // The count is set to the largest 32-bit value while only one entry is held; listusers still
    // returns just that one.
    lying.setIntegerValue("aclentrycount", 0, 0xFFFFFFFFu, "a1");
    server.replyOk(lying);
    ASSERT_EQ(oxadmin_acl_get(server.ctx, "a1", &acl, rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(oxadmin_acl_listusers(acl, &count, &ids), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"ann"}));
    freeArray(count, ids);
    oxadmin_free(acl);
}

TEST(Acls, ReadersAreSafeWithoutAHandleOrOutArguments) {
    StubServer server;
    server.replyOk(a1());
    oxadmin_acl acl = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_acl_get(server.ctx, "a1", &acl, rsp.out()), OXADMIN_TRUE);
    unsigned int count = 0;
    char** ids = nullptr;
    EXPECT_EQ(oxadmin_acl_getid(nullptr), nullptr);
    EXPECT_EQ(oxadmin_acl_getdescription(nullptr), nullptr);
    EXPECT_EQ(oxadmin_acl_getuser(nullptr, "ann"), nullptr);
    EXPECT_EQ(oxadmin_acl_getanyother(nullptr), nullptr);
    // With the null handle, every other argument is valid. With the real handle, one argument in
    // each call is null. Either way every call must fail.
    for (oxadmin_acl h : {static_cast<oxadmin_acl>(nullptr), acl}) {
        const bool none = h == nullptr;
        EXPECT_EQ(oxadmin_acl_listusers(h, none ? &count : nullptr, &ids), OXADMIN_FALSE);
        EXPECT_EQ(oxadmin_acl_listgroups(h, &count, none ? &ids : nullptr), OXADMIN_FALSE);
        EXPECT_EQ(oxadmin_acl_attrlist(h, &count, none ? &ids : nullptr), OXADMIN_FALSE);
        EXPECT_EQ(oxadmin_acl_attrget(h, none ? "color" : nullptr, &count, &ids), OXADMIN_FALSE);
        EXPECT_EQ(oxadmin_acl_attrget(h, "color", &count, none ? &ids : nullptr), OXADMIN_FALSE);
    }
    oxadmin_free(acl);
}

TEST(Acls, ListReturnsTheNamesOnlyFromAnOkReply) {
    StubServer server;
    RVObject names;
    names.addStringValue("aclid", "a1");
    names.addStringValue("aclid", "default-root");
    server.replyOk(names);
    unsigned int count = 0;
    char** ids = nullptr;
    Response rsp;
    ASSERT_EQ(oxadmin_acl_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(toVector(count, ids), (std::vector<std::string>{"a1", "default-root"}));
    freeArray(count, ids);

    // An ok reply with no aclid values gives zero and null, overwriting the dummy.
    server.replyOk();
    ids = reinterpret_cast<char**>(0x1);
    ASSERT_EQ(oxadmin_acl_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);

    // A failed list also resets count and ids, and passes the status on.
    server.replyFailure(0x14C01259u);
    EXPECT_EQ(oxadmin_acl_list(server.ctx, &count, &ids, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(rsp.code(), 0x14C01259u);
}

TEST(Acls, LocalCodeSetConvertsNamesButNotPermissions) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    {
        // With the local code set, ACL names, entry ids and attribute names and values are
        // converted between ISO-8859-1 and UTF-8, but actions are not.
        StubServer server("local");
        const char* acl8 = "acl-\xC3\xBC";  // "acl-ü" in UTF-8, the scope the server answers under
        RVObject record = aclRecord(acl8, {{3, "j\xC3\xBCrgen", "r"}});
        // An extra attribute with a non-ASCII name and value is listed in extattrnames, so reading
        // can show both converted.
        record.addStringValue("gr\xC3\xB6\xC3\x9F" "e", "gro\xC3\x9F", acl8);
        record.addStringValue("extattrnames", "gr\xC3\xB6\xC3\x9F" "e", acl8);
        server.replyOk(record);
        Response rsp;
        // The ACL name and user id are given in local bytes. Converted to UTF-8, the id matches
        // the existing entry and replaces it, so the count stays 1.
        ASSERT_EQ(oxadmin_acl_setuser(server.ctx, "acl-\xFC", "j\xFCrgen", "\xFCr", rsp.out()), OXADMIN_TRUE);
        ASSERT_EQ(server.count(), 2u);
        EXPECT_EQ(entries(sentScope(server, acl8), nullptr), "3:j\xC3\xBCrgen=\xFCr #1")
            << "the id is converted and replaces its entry; the permissions go byte for byte";

        oxadmin_acl acl = nullptr;
        ASSERT_EQ(oxadmin_acl_get(server.ctx, "acl-\xFC", &acl, rsp.out()), OXADMIN_TRUE);
        // Reading back returns the id, attribute names and values in local form.
        EXPECT_STREQ(oxadmin_acl_getid(acl), "acl-\xFC");
        unsigned int count = 0;
        char** values = nullptr;
        ASSERT_EQ(oxadmin_acl_attrlist(acl, &count, &values), OXADMIN_TRUE);
        EXPECT_EQ(toVector(count, values), (std::vector<std::string>{"color", "gr\xF6\xDF" "e"}));
        freeArray(count, values);
        ASSERT_EQ(oxadmin_acl_attrget(acl, "gr\xF6\xDF" "e", &count, &values), OXADMIN_TRUE);
        EXPECT_EQ(toVector(count, values), (std::vector<std::string>{"gro\xDF"}));
        freeArray(count, values);
        oxadmin_free(acl);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Acls, TraceLinesFollowTheConvention) {
    // Trace lines are checked by substring, so other text between them does not matter.
    TraceCapture trace;
    StubServer server;
    server.replyOk(a1());
    Response rsp;
    oxadmin_acl_create(server.ctx, "a1", rsp.out());
    oxadmin_acl_setanyother(server.ctx, "a1", "T", rsp.out());
    oxadmin_acl_removeuser(server.ctx, "a1", "zed", rsp.out());
    // A null response makes setdescription fail before anything is sent.
    oxadmin_acl_setdescription(server.ctx, "a1", "d", nullptr);
    // A null handle gives the getunauth entry and exit lines checked below.
    char* none = oxadmin_acl_getunauth(nullptr);
    unsigned int count = 0;
    // A null handle with a null array; the trace must name the null handle as the reason.
    oxadmin_acl_listusers(nullptr, &count, nullptr);
    const std::string t = trace.text();
    for (const char* line : {
             "API EXIT: oxadmin_acl_create() ()\n",
             "API ENTRY: oxadmin_acl_setanyother() -- ctx = ",
             "; aclid = a1 actions = T\n",
             "API EXIT: oxadmin_acl_setanyother()\n",
             "; aclid = a1; userid = zed\n",
             "API EXIT: oxadmin_acl_removeuser()\n",
             "API EXIT: oxadmin_acl_setdescription() returned OXADMIN_FALSE, rsp is NULL\n",
             "API ENTRY: oxadmin_acl_getunauth() -- acld= NULL\n",
             "API EXIT: oxadmin_acl_getunauth() returned NULL\n",
             "API EXIT: oxadmin_acl_listusers() returned OXADMIN_FALSE, acl is NULL\n",
         })
        EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
    EXPECT_EQ(none, nullptr);
}

}  // namespace

/*
 * Covers how a server reply becomes a caller's response, and how frame memory blocks are allocated
 * and freed. copyAndReturnResponse copies the messages of an OXCmdResponse into an
 * oxadmin_response and returns OXADMIN_TRUE or OXADMIN_FALSE by the reply's ok state. The
 * accessors then read codes, modifiers, reasons and texts, with defaults outside the range.
 * soxadmin_memory blocks carry two header words in front of the caller's bytes, the second being
 * the class. The array tests expect OxTextArray to hand over its strings only when every slot was
 * filled exactly once.
 */
#include "adminapi/frame/memory.h"
#include "adminapi/frame/response.h"
#include "runtime/names/rvobject.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Every status gets modifier 7, which the accessor test reads back through getmodifier.
OXCmdResponse replyWith(std::initializer_list<std::uint32_t> statuses) {
    OXCmdResponse r;
    for (std::uint32_t s : statuses) r.addMsg(s, 7);
    return r;
}

TEST(Responses, ReasonComesFromTheFirstMessageOnly) {
    // The reason follows only the first message: {0, 0x14C01434} gives 0 while {0x14C01434, 0}
    // gives 1, and an empty reply gives 0.
    struct Case { std::initializer_list<std::uint32_t> statuses; unsigned reason; } cases[] = {
        {{0x14C01433u}, 0}, {{0x14C01434u}, 1}, {{0x15E3A078u}, 1}, {{0x1005B1CCu}, 1},
        {{0u, 0x14C01434u}, 0}, {{0x14C01434u, 0u}, 1}, {{}, 0},
    };
    for (const auto& c : cases) {
        oxadmin_response rsp = nullptr;
        copyAndReturnResponse(replyWith(c.statuses), &rsp, nullptr);
        ASSERT_NE(rsp, nullptr);
        EXPECT_EQ(oxadmin_response_getreason(rsp), c.reason);
        // The count includes messages whose status is 0.
        EXPECT_EQ(oxadmin_response_getcount(rsp), c.statuses.size());
        oxadmin_free(rsp);
    }
}

TEST(Responses, AccessorsGiveDefaultsOutsideTheRange) {
    oxadmin_response rsp = nullptr;
    // Two error messages make the copy report failure.
    EXPECT_EQ(copyAndReturnResponse(replyWith({0x14C012F7u, 0x1005B38Au}), &rsp, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_response_getok(rsp), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 0), 0x14C012F7u);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 1), 0x1005B38Au);
    EXPECT_EQ(oxadmin_response_getmodifier(rsp, 1), 7);
    // One past the end, a negative index and a far index all give 0, 0 and null.
    for (int bad : {2, -1, 1000}) {
        EXPECT_EQ(oxadmin_response_getcode(rsp, bad), 0u);
        EXPECT_EQ(oxadmin_response_getmodifier(rsp, bad), 0);
        EXPECT_EQ(oxadmin_response_getmessage(rsp, bad), nullptr);
    }
    char* text = oxadmin_response_getmessage(rsp, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "The user does not exist.");
    // The message text is a separate allocation the caller releases with oxadmin_free.
    oxadmin_free(text);
    oxadmin_free(rsp);
}

TEST(Responses, TheServersDetailFollowsTheCatalogueText) {
    OXCmdResponse reply;
    reply.addMsg(0x1005B38Au, 0, ZUTF8String_6_0("line 1, column 9: expected a value"));
    reply.addMsg(0x14C012F7u);  // the catalogue's own text: nothing added
    oxadmin_response rsp = nullptr;
    copyAndReturnResponse(reply, &rsp, nullptr);
    char* text = oxadmin_response_getmessage(rsp, 0);
    // The server's detail is appended in parentheses after the catalogue text; the second message
    // carries none, so nothing is added.
    EXPECT_STREQ(text, "An argument is missing or is not valid. (line 1, column 9: expected a value)");
    oxadmin_free(text);
    text = oxadmin_response_getmessage(rsp, 1);
    EXPECT_STREQ(text, "The user does not exist.");
    oxadmin_free(text);
    oxadmin_free(rsp);
}

TEST(Responses, EmptyReplyKeepsItsOkFlag) {
    oxadmin_response rsp = nullptr;
    // Without messages, ok stays true; without a context the code set is "local" and utf8 is 0.
    EXPECT_EQ(copyAndReturnResponse(OXCmdResponse(), &rsp, nullptr), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_response_getcount(rsp), 0u);
    EXPECT_EQ(oxadmin_response_getok(rsp), OXADMIN_TRUE);
    EXPECT_EQ(rsp->codesetName.str(), "local");
    EXPECT_EQ(rsp->utf8, 0);
    oxadmin_free(rsp);
}

TEST(Responses, PointerFormTakesTheReplyAndNullReplyIsAFailure) {
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(copyAndReturnResponse(new OXCmdResponse(replyWith({0})), &rsp, nullptr), OXADMIN_TRUE);  // no leak
    oxadmin_free(rsp);
    rsp = nullptr;
    // A null reply still produces a failure response carrying a status code.
    EXPECT_EQ(copyAndReturnResponse(static_cast<OXCmdResponse*>(nullptr), &rsp, nullptr), OXADMIN_FALSE);
    ASSERT_NE(rsp, nullptr);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 0), 0x10652064u);
    oxadmin_free(rsp);
}

TEST(Responses, FailureResponseIsInTheGivenCodeSet) {
    // A "UTF8" code set sets utf8 to 1; the reason differs by status (0 here, 1 for 0x1005B300
    // below).
    soxadmin_response* r = oxFailureResponse(0x1005B38Au, "UTF8");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->isOk());
    EXPECT_EQ(r->utf8, 1);
    EXPECT_EQ(r->reason, 0u);
    oxadmin_free(r);
    // A null code set name falls back to "local".
    r = oxFailureResponse(0x1005B300u, nullptr);
    EXPECT_EQ(r->codesetName.str(), "local");
    EXPECT_EQ(r->reason, 1u);
    oxadmin_free(r);
}

// The two header words sit right before the caller's bytes; a plain block (strings, arrays) is
// aligned for pointers, an object for anything. Each is released from where it was allocated
// (the sanitizer build sees a wrong offset as a bad free).
TEST(Memory, BlocksCarryTheirClassAndFreeIgnoresNull) {
    // Zero bytes gives null rather than an empty block.
    EXPECT_EQ(soxadmin_memory::new2(0, OX_CLASS_PLAIN), nullptr);
    for (std::uint32_t cls : {std::uint32_t{OX_CLASS_PLAIN}, std::uint32_t{OX_CLASS_USER}, 99u}) {
        void* p = soxadmin_memory::new2(13, cls);
        ASSERT_NE(p, nullptr);
        // Steps back two 32-bit words to read the header: the first is 0 and the second is the
        // class.
        const auto* words = static_cast<const std::uint32_t*>(p) - 2;
        EXPECT_EQ(words[0], 0u);
        EXPECT_EQ(words[1], cls);
        EXPECT_EQ(soxadmin_memory::classOf(p), cls);
        // Plain blocks need pointer alignment; every other class, known or not, is aligned for
        // std::max_align_t.
        const std::size_t alignment = cls == OX_CLASS_PLAIN ? alignof(void*) : alignof(std::max_align_t);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << cls;
        // Writes all 13 requested bytes, so a block shorter than asked shows up under the
        // sanitizers.
        std::memset(p, 0x5A, 13);
        if (cls == OX_CLASS_USER)
            soxadmin_memory::releaseRaw(p);  // nothing was constructed in it
        else
            oxadmin_free(p);  // an unknown class is only released
    }
    oxadmin_free(nullptr);
}

TEST(Arrays, EmptyListLeavesTheArrayAlone) {
    ZArrayList_6_0 list;
    unsigned int count = 5;
    char** sentinel = reinterpret_cast<char**>(0x1);
    char** array = sentinel;
    // An empty list succeeds, sets count to 0 and leaves the array pointer untouched.
    EXPECT_EQ(convertListToArray("UTF8", list, &count, &array), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(array, sentinel);
}

// The array a list operation hands back keeps the texts' order whether they are added in turn or
// set in any order; one that misses a text, or outgrows what it started, hands back nothing (the
// sanitizer build would report what it leaked).
TEST(Arrays, ATextArrayIsHandedOverWholeOrNotAtAll) {
    unsigned int count = 9;
    char** array = nullptr;
    OxTextArray added("UTF8");
    // start fixes the number of slots that take will expect to be filled.
    ASSERT_TRUE(added.start(3));
    for (const char* name : {"ann", "bob", "cid"}) ASSERT_TRUE(added.add(name));
    ASSERT_EQ(added.take(&count, &array), 1);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(array[0], "ann");
    EXPECT_STREQ(array[2], "cid");
    for (unsigned i = 0; i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);

    OxTextArray set("UTF8");
    ASSERT_TRUE(set.start(2));
    ASSERT_TRUE(set.set(1, "bob"));
    ASSERT_TRUE(set.set(0, "ann"));
    // Setting slot 0 a second time fails here and again at take.
    EXPECT_FALSE(set.set(0, "again"));
    EXPECT_EQ(set.take(&count, &array), 0) << "a text set twice fails the array";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(array, nullptr);

    OxTextArray missing("UTF8");
    ASSERT_TRUE(missing.start(2));
    ASSERT_TRUE(missing.add("ann"));
    array = reinterpret_cast<char**>(0x1);
    // With one of two slots empty, take fails, sets count to 0 and sets array to null, overwriting
    // the marker.
    EXPECT_EQ(missing.take(&count, &array), 0);
    EXPECT_EQ(array, nullptr);

    OxTextArray over("UTF8");
    ASSERT_TRUE(over.start(1));
    ASSERT_TRUE(over.add("ann"));
    // Adding beyond the size given to start fails.
    EXPECT_FALSE(over.add("bob"));
    EXPECT_EQ(over.take(&count, &array), 0);
}

TEST(Arrays, NamesAreConvertedToTheCallersCodeSet) {
    // Saves the current LC_CTYPE so it can be restored after the test.
    const char* old = setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    // Needs the German ISO-8859-1 locale installed on the machine.
    ASSERT_NE(setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "run scripts/bootstrap";
    RVObject obj;
    obj.addStringValue("users", "M\xC3\xBCller");
    obj.addStringValue("users", "bob");
    for (const char* codeset : {"UTF8", "local"}) {
        unsigned int count = 0;
        char** array = nullptr;
        ASSERT_EQ(convertSelectedNamesToArray(codeset, obj, "users", &count, &array), 1);
        ASSERT_EQ(count, 2u);
        // "UTF8" keeps the two-byte UTF-8 sequence; "local" converts it to the single byte of the
        // locale's ISO-8859-1 encoding.
        EXPECT_STREQ(array[0], std::strcmp(codeset, "UTF8") == 0 ? "M\xC3\xBCller" : "M\xFCller");
        EXPECT_STREQ(array[1], "bob");
        for (unsigned i = 0; i < count; ++i) oxadmin_free(array[i]);
        oxadmin_free(array);
    }
    setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace

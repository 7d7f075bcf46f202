// A list reply read straight from its bytes must give what the record form gives: the texts of
// the one attribute in order, the messages of a refusal, and other shapes and faults told apart.
#include "adminapi/protocol/list_reply.h"
#include "adminapi/frame/memory.h"
#include "adminapi/frame/response.h"
#include "runtime/names/names_response.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using names_codec::ReplyShape;

std::vector<std::uint8_t> encoded(const NamesResponse& reply) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
    EXPECT_TRUE(reply.encode(bytes, status));
    return bytes;
}

// The texts a reply gives, through the array a list operation hands back.
struct Read {
    ReplyShape shape;
    OXCmdResponse rsp;
    std::vector<std::string> texts;
    std::uint32_t status = 0;
};

// As the library reads a list reply: the texts held where they lie in the reply's bytes and kept
// there once it is read in full (inPlace), or each copied as it is read.
Read read(const std::vector<std::uint8_t>& bytes, std::size_t size, bool inPlace = true) {
    Read out{};
    OxTextArray texts("UTF8");
    std::vector<std::uint8_t> answer(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    out.shape = inPlace ? oxlist::decodeReplyKeeping(answer, "userid", out.rsp, texts, out.status)
                        : oxlist::decodeReply(answer.data(), answer.size(), "userid", out.rsp, texts, out.status);
    unsigned int count = 0;
    char** array = nullptr;
    if (texts.take(&count, &array) && count > 0) {
        for (unsigned i = 0; i < count; ++i) {
            out.texts.emplace_back(array[i]);
            oxadmin_free(array[i]);
        }
        oxadmin_free(array);
    }
    return out;
}

TEST(ListReply, TheTextsComeInOrderAndRefusalsKeepTheirMessages) {
    NamesResponse listed;
    for (const char* name : {"ann", "", "M\xc3\xbcller"}) listed.payload().addStringValue("userid", name);
    const std::vector<std::uint8_t> bytes = encoded(listed);
    for (bool inPlace : {true, false}) {
        Read r = read(bytes, bytes.size(), inPlace);
        EXPECT_EQ(r.shape, ReplyShape::Read);
        EXPECT_TRUE(r.rsp.isOk());
        EXPECT_EQ(r.texts, (std::vector<std::string>{"ann", "", "M\xc3\xbcller"}));
    }
    Read r{};

    NamesResponse none;  // no attribute at all: an empty list, as the record form reads it
    r = read(encoded(none), encoded(none).size());
    EXPECT_EQ(r.shape, ReplyShape::Read);
    EXPECT_TRUE(r.texts.empty());

    NamesResponse refused;
    refused.addMsg(0x15E40021u);
    r = read(encoded(refused), encoded(refused).size());
    EXPECT_EQ(r.shape, ReplyShape::Read);
    EXPECT_FALSE(r.rsp.isOk());
    EXPECT_EQ(r.rsp.firstStatus(), 0x15E40021u);
}

TEST(ListReply, OtherShapesAndFaultsAreToldApart) {
    NamesResponse two, otherName, otherKind, scoped;
    two.payload().addStringValue("userid", "ann");
    two.payload().addStringValue("more", "x");
    otherName.payload().addStringValue("groupid", "g");
    otherKind.payload().addIntegerValue("userid", 7);
    scoped.payload().addStringValue("userid", "ann");
    scoped.payload().addStringValue("userid", "bob", "scope");
    for (const NamesResponse* reply : {&two, &otherName, &otherKind, &scoped}) {
        const std::vector<std::uint8_t> bytes = encoded(*reply);
        EXPECT_EQ(read(bytes, bytes.size()).shape, ReplyShape::Other);
    }

    NamesResponse listed;
    for (const char* name : {"ann", "bob"}) listed.payload().addStringValue("userid", name);
    const std::vector<std::uint8_t> bytes = encoded(listed);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const Read r = read(bytes, n);
        EXPECT_EQ(r.shape, ReplyShape::Invalid) << n;
        EXPECT_NE(r.status, 0u) << n;
        EXPECT_TRUE(r.texts.empty()) << n;
    }
}

// Texts kept in their reply are the caller's like any other: freed one by one in any order, the
// array before or after them, the reply's bytes going with the last one.
TEST(ListReply, TextsKeptInTheirReplyAreFreedOneByOne) {
    NamesResponse listed;
    for (const char* name : {"ann", "", "M\xc3\xbcller", "bob"}) listed.payload().addStringValue("userid", name);
    std::vector<std::uint8_t> answer = encoded(listed);
    const std::uint8_t* begin = answer.data();
    const std::uint8_t* end = begin + answer.size();
    OXCmdResponse rsp;
    std::uint32_t status = 0;
    OxTextArray texts("UTF8");
    ASSERT_EQ(oxlist::decodeReplyKeeping(answer, "userid", rsp, texts, status), ReplyShape::Read);
    EXPECT_TRUE(answer.empty()) << "the reply's bytes were taken over, not copied";
    unsigned int count = 0;
    char** array = nullptr;
    ASSERT_EQ(texts.take(&count, &array), 1);
    ASSERT_EQ(count, 4u);
    const std::vector<std::string> expected{"ann", "", "M\xc3\xbcller", "bob"};
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_EQ(array[i], expected[i]);
        EXPECT_TRUE(reinterpret_cast<std::uint8_t*>(array[i]) > begin &&
                    reinterpret_cast<std::uint8_t*>(array[i]) < end);
        EXPECT_EQ(soxadmin_memory::classOf(array[i]), OX_CLASS_PLAIN);
    }
    char* kept[] = {array[0], array[1], array[2], array[3]};
    oxadmin_free(kept[2]);
    oxadmin_free(kept[2]);  // a second free of one text while its reply lives is no more
    EXPECT_EQ(std::string(kept[3]), "bob");
    oxadmin_free(array);
    oxadmin_free(kept[0]);
    oxadmin_free(kept[3]);
    EXPECT_EQ(std::string(kept[1]), "");
    oxadmin_free(kept[1]);  // the last: the reply goes (the sanitizer build sees a leak otherwise)

    // A local code page gets converted copies: the reply stays the reader's.
    std::vector<std::uint8_t> again = encoded(listed);
    OxTextArray local("local");
    ASSERT_EQ(oxlist::decodeReplyKeeping(again, "userid", rsp, local, status), ReplyShape::Read);
    EXPECT_FALSE(again.empty());
    ASSERT_EQ(local.take(&count, &array), 1);
    ASSERT_EQ(count, 4u);
    EXPECT_STREQ(array[3], "bob");
    for (unsigned i = 0; i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}

}  // namespace

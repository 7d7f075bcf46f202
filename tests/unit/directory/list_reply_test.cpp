// A list reply read straight from its bytes must give what the record form gives: the texts of
// the one attribute in order, the messages of a refusal, and other shapes and faults told apart.
#include "adminapi/commands/list_reply.h"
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

Read read(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    Read out{};
    OxTextArray texts("UTF8");
    out.shape = oxlist::decodeReply(bytes.data(), size, "userid", out.rsp, texts, out.status);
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
    Read r = read(bytes, bytes.size());
    EXPECT_EQ(r.shape, ReplyShape::Read);
    EXPECT_TRUE(r.rsp.isOk());
    EXPECT_EQ(r.texts, (std::vector<std::string>{"ann", "", "M\xc3\xbcller"}));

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

}  // namespace

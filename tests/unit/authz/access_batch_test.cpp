// The access batch written and read as bytes, against the record form it must equal: the command
// the library sends, and the reply it reads (results shared where they explain themselves alike,
// other shapes and faults told apart).
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "wire/access_batch.h"
#include "wire/catalog_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a one-entry attribute list with a string value. It serves as a request context and as
// reply permission information.
AznAttrList listOf(const char* name, const char* value) {
    AznAttrList l;
    l.add(name, AznAttrValue::string(value));
    return l;
}

// Both commands: objectAccess for the caller, objectAccessAs for a named user (an empty id too,
// which is still a user id and no objectAccess).
TEST(AccessBatch, TheCommandIsTheRecordFormByteForByte) {
    const AznAttrList context = listOf("ticket", "42");
    // The five requests cover every mix of empty and non-empty object and permission, plus a
    // non-ASCII UTF-8 object that carries a context.
    const std::vector<oxaccess::Request> requests = {
        {"/a", "r"}, {"", "r"}, {"/b", ""}, {"", ""}, {"/c/\xc3\xa9", "Tx", &context}};
    // The batch is encoded three times: for the caller, for a named user, and for an empty id.
    for (const oxaccess::ForUser& user : {oxaccess::ForUser(), oxaccess::ForUser("ann"), oxaccess::ForUser("")}) {
        SCOPED_TRACE(user ? "for \"" + std::string(*user) + "\"" : std::string("for the caller"));
        std::vector<std::uint8_t> encoded;
        ASSERT_EQ(oxaccess::encodeRequest(user, requests, "en_US.UTF-8", encoded), 0u);

        // The expected bytes are built by hand in the generic record form: userid first when a
        // user is given, then one nested accessobject record per request, then the locale. An
        // empty object or permission is left out of its record rather than sent as an empty
        // string. The batch encoder must produce exactly these bytes.
        NamesCmd cmd(user ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess);
        if (user) cmd.payload().addStringValue(oxattr::kUserId, std::string(*user).c_str());
        for (const oxaccess::Request& q : requests) {
            RVObject r;
            if (!q.object.empty()) r.addStringValue(oxattr::kObjResource, std::string(q.object).c_str());
            if (!q.permission.empty()) r.addStringValue(oxattr::kObjAccessPerm, std::string(q.permission).c_str());
            if (q.context) r.addAttrListValue(oxattr::kObjAppContext, *q.context);
            cmd.payload().addObjectValue(oxattr::kAccessObject, r);
        }
        cmd.payload().addStringValue(oxattr::kObjLocale, "en_US.UTF-8");
        std::vector<std::uint8_t> records;
        std::uint32_t status = 0;
        ASSERT_TRUE(cmd.encode(records, status));
        EXPECT_EQ(encoded, records);

        // readUser starts with a different value, so the equality check below proves decodeRequest
        // overwrites it.
        oxaccess::ForUser readUser = "someone else";
        std::vector<oxaccess::Request> read;
        std::deque<AznAttrList> contexts;
        ASSERT_TRUE(oxaccess::decodeRequest(records.data(), records.size(), readUser, read, contexts));
        EXPECT_EQ(readUser, user);
        ASSERT_EQ(read.size(), requests.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].object, requests[i].object) << i;
            EXPECT_EQ(read[i].permission, requests[i].permission) << i;
            // Only whether a context is present is compared here. Its content is checked below for
            // the one request that has one.
            EXPECT_EQ(read[i].context != nullptr, requests[i].context != nullptr) << i;
        }
        // Index 4 is the fifth request, the only one given &context.
        ASSERT_NE(read[4].context, nullptr);
        EXPECT_TRUE(read[4].context->find("ticket"));

        // Every shorter message is refused, never read past its end.
        for (std::size_t n = 0; n < records.size(); ++n)
            EXPECT_FALSE(oxaccess::decodeRequest(records.data(), n, readUser, read, contexts)) << n;
    }
}

// Shapes the batch reader leaves to the record form.
TEST(AccessBatch, OtherCommandShapesAreNotRead) {
    // shapeOf encodes whatever fill put in the payload through the generic encoder, ignoring its
    // status. It returns only whether decodeRequest accepted the resulting bytes.
    auto shapeOf = [](std::uint32_t code, auto fill) {
        NamesCmd cmd(code);
        fill(cmd.payload());
        std::vector<std::uint8_t> bytes;
        std::uint32_t status = 0;
        cmd.encode(bytes, status);
        oxaccess::ForUser user;
        std::vector<oxaccess::Request> read;
        std::deque<AznAttrList> contexts;
        return oxaccess::decodeRequest(bytes.data(), bytes.size(), user, read, contexts);
    };
    const std::uint32_t access = oxcmd::kObjectAccess, as = oxcmd::kObjectAccessAs;
    RVObject twoNames;
    twoNames.addStringValue(oxattr::kObjResource, "/a");
    twoNames.addStringValue(oxattr::kObjResource, "/b");
    RVObject extra;
    extra.addStringValue("objother", "x");
    RVObject plain;
    plain.addStringValue(oxattr::kObjResource, "/a");
    // This is the one accepted shape: a single request naming one object. Each later case adds or
    // removes one thing from it.
    EXPECT_TRUE(shapeOf(access, [&](RVObject& p) { p.addObjectValue(oxattr::kAccessObject, plain); }));
    // A command with no request record at all is refused.
    EXPECT_FALSE(shapeOf(access, [](RVObject&) {}));
    // A request naming its object twice is refused, and so is an unknown attribute inside the
    // request or beside it.
    EXPECT_FALSE(shapeOf(access, [&](RVObject& p) { p.addObjectValue(oxattr::kAccessObject, twoNames); }));
    EXPECT_FALSE(shapeOf(access, [&](RVObject& p) { p.addObjectValue(oxattr::kAccessObject, extra); }));
    EXPECT_FALSE(shapeOf(access, [&](RVObject& p) {
        p.addObjectValue(oxattr::kAccessObject, plain);
        p.addStringValue("objother", "x");
    }));
    // The locale is accepted only unscoped; giving it the scope ascope is enough to have the
    // command refused.
    EXPECT_FALSE(shapeOf(access, [&](RVObject& p) {
        p.addObjectValue(oxattr::kAccessObject, plain);
        p.addStringValue(oxattr::kObjLocale, "C", "ascope");
    }));
    // The user id makes objectAccessAs: it belongs to that code alone, once.
    auto forUser = [&](std::initializer_list<const char*> ids) {
        // Each id is added as a repeated userid ahead of the one plain request.
        return [&plain, ids](RVObject& p) {
            for (const char* id : ids) p.addStringValue(oxattr::kUserId, id);
            p.addObjectValue(oxattr::kAccessObject, plain);
        };
    };
    // objectAccessAs needs exactly one userid, so none or two are refused. A userid under
    // objectAccess, or under an unrelated command code, is refused as well.
    EXPECT_TRUE(shapeOf(as, forUser({"ann"})));
    EXPECT_FALSE(shapeOf(as, forUser({})));
    EXPECT_FALSE(shapeOf(as, forUser({"ann", "bob"})));
    EXPECT_FALSE(shapeOf(access, forUser({"ann"})));
    EXPECT_FALSE(shapeOf(oxcmd::kObjectShow, forUser({"ann"})));
}

TEST(AccessBatch, TheReplyIsTheRecordFormAndAlikeResultsShareTheirExplanation) {
    const AznAttrList permitted = listOf("decision", "permitted");
    const AznAttrList denied = listOf("decision", "denied");
    // Each permission list is encoded to text once up front. Rows passed the same text can then
    // share one decoded list on reading.
    const std::string p = oxaccess::ReplyWriter::encodeInfo(permitted), d = oxaccess::ReplyWriter::encodeInfo(denied);
    std::vector<std::uint8_t> encoded;
    // The writer is told the row count up front; finish returns zero once that many rows have been
    // added.
    oxaccess::ReplyWriter writer(encoded, 3);
    writer.add(0, 1, p);
    writer.add(0, 0, d);
    // A failing status with a denied outcome reuses the permitted text, because status, outcome
    // and information are written independently.
    writer.add(0x15E40022u, 0, p);
    ASSERT_EQ(writer.finish(), 0u);

    NamesResponse records;
    // The expected bytes have one accessobject record per row, holding status, outcome and
    // permission information in row order, encoded by the generic response encoder.
    auto add = [&](std::uint32_t status, std::uint32_t outcome, const AznAttrList& info) {
        RVObject r;
        r.addIntegerValue(oxattr::kObjStatus, status);
        r.addIntegerValue(oxattr::kObjAuthzOutcome, outcome);
        r.addAttrListValue(oxattr::kObjPermInfo, info);
        records.payload().addObjectValue(oxattr::kAccessObject, r);
    };
    add(0, 1, permitted);
    add(0, 0, denied);
    add(0x15E40022u, 0, permitted);
    std::vector<std::uint8_t> expected;
    std::uint32_t status = 0;
    ASSERT_TRUE(records.encode(expected, status));
    EXPECT_EQ(encoded, expected);

    OXCmdResponse rsp;
    std::vector<oxaccess::Result> results;
    // Read means the bytes had the batch reply shape. rsp gets the response-level part, and
    // results gets one entry per row.
    ASSERT_EQ(oxaccess::decodeReply(expected.data(), expected.size(), rsp, results, status), oxaccess::ReplyShape::Read);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].outcome, 1u);
    EXPECT_EQ(results[1].outcome, 0u);
    EXPECT_EQ(results[2].status, 0x15E40022u);
    // Rows 0 and 2 carried identical encoded text, so the reader returns the same list pointer for
    // both rather than two equal copies.
    EXPECT_EQ(results[0].permInfo, results[2].permInfo);  // one list for both
    EXPECT_TRUE(results[1].permInfo->find("decision"));
    EXPECT_TRUE(rsp.isOk());
}

TEST(AccessBatch, RefusalsOtherShapesAndFaultsAreToldApart) {
    OXCmdResponse rsp;
    std::vector<oxaccess::Result> results;
    std::uint32_t status = 0;
    std::vector<std::uint8_t> bytes;

    // A response holding only a message and no accessobject records is reported as Other, not
    // Invalid. A server refusal therefore stays distinct from corrupt bytes.
    NamesResponse refusal;
    refusal.addMsg(0x15E40021u);
    ASSERT_TRUE(refusal.encode(bytes, status));
    EXPECT_EQ(oxaccess::decodeReply(bytes.data(), bytes.size(), rsp, results, status), oxaccess::ReplyShape::Other);

    // An unknown top-level attribute also makes the reply Other.
    NamesResponse extra;
    extra.payload().addStringValue("other", "x");
    ASSERT_TRUE(extra.encode(bytes, status));
    EXPECT_EQ(oxaccess::decodeReply(bytes.data(), bytes.size(), rsp, results, status), oxaccess::ReplyShape::Other);

    std::vector<std::uint8_t> good;
    oxaccess::ReplyWriter writer(good, 1);
    writer.add(0, 1, oxaccess::ReplyWriter::encodeInfo(listOf("decision", "permitted")));
    ASSERT_EQ(writer.finish(), 0u);
    // Every truncation of a valid one-row reply, from zero bytes up to one short of the full
    // length, is Invalid and leaves a nonzero status.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(oxaccess::decodeReply(good.data(), n, rsp, results, status), oxaccess::ReplyShape::Invalid) << n;
        EXPECT_NE(status, 0u);
    }
    std::vector<std::uint8_t> short1;
    // Two rows are announced here but only one is added before finish.
    oxaccess::ReplyWriter unfinished(short1, 2);
    unfinished.add(0, 1, oxaccess::ReplyWriter::encodeInfo(listOf("decision", "permitted")));
    EXPECT_NE(unfinished.finish(), 0u);  // fewer results than announced are never sent
    EXPECT_TRUE(short1.empty());
}

}  // namespace

// Command traces do not choose the road: with them on, a list and an access batch still go as bytes
// where the protocol carries bytes, and their trace is the one the record road writes for the same
// command and reply.
#include "adminapi/frame/context.h"
#include "adminapi/frame/memory.h"
#include "adminapi/frame/reply_texts.h"
#include "adminapi/protocol/mts_command_protocol.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/names_response.h"
#include "unit/frame/trace_capture.h"
#include "unit/protocol/fake_client.h"
#include "wire/access_batch.h"
#include "wire/catalog_names.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The remote protocol on a scripted transport, taking the bytes road or (like a protocol that
// carries no bytes) the record road only; it counts what went as bytes.
class Remote : public MTSCommandProtocol {
public:
    Remote(MTSClient* client, bool bytes) : MTSCommandProtocol(client), bytes_(bytes) {
        setIDPasswordDomain("sec_master", "pw", "Default");
    }
    int carried = 0;

protected:
    bool carriesEncoded() const override { return bytes_; }
    std::uint32_t carryEncoded(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override {
        ++carried;
        return MTSCommandProtocol::carryEncoded(request, reply);
    }

private:
    bool bytes_;
};

// What one run of an operation leaves: its trace without the time and thread of each line, what it
// handed back (as text), and how many commands went as bytes.
struct Outcome {
    std::string trace;
    std::string result;
    int carried = 0;
    bool textsKept = false;  // the list's texts are held in the reply that carried them
};

// A line's stamp is "<date> <time>Z [<thread>] "; a line without one stays as it is.
std::string_view withoutStamp(std::string_view line) {
    const std::size_t date = line.find(' ');
    if (date == std::string_view::npos || date == 0) return line;
    const std::size_t time = line.find(' ', date + 1);
    if (time == std::string_view::npos || line[time - 1] != 'Z' || line.substr(time + 1, 1) != "[") return line;
    const std::size_t close = line.find("] ", time + 2);
    if (close == std::string_view::npos || close == time + 2) return line;
    for (std::size_t i = time + 2; i < close; ++i)
        if (line[i] < '0' || line[i] > '9') return line;
    return line.substr(close + 2);
}

std::string withoutStamps(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) (out += withoutStamp(line)) += "\n";
    return out;
}

using Operation = std::function<std::string(oxadmin_context ctx, bool& textsKept)>;

Outcome run(bool bytes, std::uint32_t callStatus, const std::vector<std::uint8_t>& answer, const Operation& op) {
    FakeClient client;
    client.callStatus = callStatus;
    client.replyBytes = answer;
    auto* protocol = new Remote(&client, bytes);
    soxadmin_context* ctx = oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, protocol, "UTF8", "Default");
    Outcome r;
    {
        TraceCapture trace;
        r.result = op(ctx, r.textsKept);
        r.trace = withoutStamps(trace.text());
    }
    r.carried = protocol->carried;
    oxadmin_free(ctx);
    return r;
}

std::string responseText(oxadmin_response rsp) {
    std::string text = oxadmin_response_getok(rsp) ? "ok" : "refused";
    for (unsigned i = 0; i < oxadmin_response_getcount(rsp); ++i)
        text += " " + std::to_string(oxadmin_response_getcode(rsp, static_cast<int>(i)));
    oxadmin_free(rsp);
    return text;
}

std::string listUsers(oxadmin_context ctx, bool& textsKept) {
    unsigned count = 0;
    char** ids = nullptr;
    oxadmin_response rsp = nullptr;
    oxadmin_user_list(ctx, "*", 0, &count, &ids, &rsp);
    std::string text = responseText(rsp);
    for (unsigned i = 0; i < count; ++i) text += std::string(" ") + ids[i];
    textsKept = count > 0 && oxIsReplyText(oxWordBefore(ids[0]));
    for (unsigned i = 0; i < count; ++i) oxadmin_free(ids[i]);
    oxadmin_free(ids);
    return text;
}

std::string checkAccess(oxadmin_context ctx, bool&) {
    const char* objids[] = {"/Management/a", "/Management/b"};
    const char* permissions[] = {"T", "r"};
    oxadmin_accessOutdata* results = nullptr;
    oxadmin_response rsp = nullptr;
    oxadmin_protobj_multiaccess(ctx, objids, permissions, nullptr, &results, 2, &rsp);
    std::string text = responseText(rsp);
    for (int i = 0; results && i < 2; ++i) {
        text += " " + std::to_string(oxadmin_accessOutdata_getAccessResult(results[i]));
        oxadmin_free(results[i]);
    }
    oxadmin_free(results);
    return text;
}

std::vector<std::uint8_t> encoded(const NamesResponse& reply) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
    EXPECT_TRUE(reply.encode(bytes, status));
    return bytes;
}

std::vector<std::uint8_t> userIds() {
    NamesResponse reply;
    reply.payload().addStringValue(oxattr::kLoginId, "alice");
    reply.payload().addStringValue(oxattr::kLoginId, "bob");
    return encoded(reply);
}

std::vector<std::uint8_t> accessResults() {
    std::vector<std::uint8_t> bytes;
    oxaccess::ReplyWriter writer(bytes, 2);
    AznAttrList why;
    why.add("reason", AznAttrValue::string("granted by the ACL"));
    writer.add(0, OXADMIN_ACCESS_PERMITTED, oxaccess::ReplyWriter::encodeInfo(why));
    writer.add(0x14C01432u, OXADMIN_ACCESS_DENIED, oxaccess::ReplyWriter::encodeInfo(AznAttrList()));
    EXPECT_EQ(writer.finish(), 0u);
    return bytes;
}

std::vector<std::uint8_t> refusal() {
    NamesResponse reply;
    reply.addMsg(0x14C0A001u);
    return encoded(reply);
}

TEST(RoadTrace, TracedCommandsStayOnTheBytesRoadAndTraceWhatTheRecordRoadTraces) {
    constexpr std::uint32_t kTransportDown = 0x1354A4F0u;
    const struct Case {
        const char* name;
        Operation op;
        std::uint32_t callStatus;
        std::vector<std::uint8_t> answer;
        const char* replyLine;  // a line the reply must show in the trace
    } cases[] = {
        {"list", listUsers, 0, userIds(), "NamesResponse information returned by the policy server:"},
        {"access batch", checkAccess, 0, accessResults(), "NamesResponse information returned by the policy server:"},
        {"refused list", listUsers, 0, refusal(), "API RSP: [ 0X14c0a001"},
        {"refused batch", checkAccess, 0, refusal(), "API RSP: [ 0X14c0a001"},
        {"transport down", listUsers, kTransportDown, {}, "API RSP: [ 0X1354a4f0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome bytes = run(true, c.callStatus, c.answer, c.op);
        const Outcome records = run(false, c.callStatus, c.answer, c.op);
        EXPECT_EQ(bytes.carried, 1);
        EXPECT_EQ(records.carried, 0);
        EXPECT_EQ(bytes.result, records.result);
        EXPECT_NE(bytes.trace.find("NamesCmd information sent to the policy server"), std::string::npos)
            << bytes.trace;
        EXPECT_NE(bytes.trace.find(c.replyLine), std::string::npos) << bytes.trace;
        EXPECT_EQ(bytes.trace, records.trace);
    }
}

TEST(RoadTrace, ATracedListKeepsItsTextsInTheReply) {
    const Outcome traced = run(true, 0, userIds(), listUsers);
    EXPECT_EQ(traced.result, "ok alice bob");
    EXPECT_TRUE(traced.textsKept);
    EXPECT_NE(traced.trace.find("loginid[1] = \"bob\""), std::string::npos) << traced.trace;
}

}  // namespace

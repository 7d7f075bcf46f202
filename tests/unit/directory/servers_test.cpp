/*
 * Tests the server task calls. performtask sends a server id, a task, the process locale and an
 * optional input attribute list, then returns result lines and fills an optional output list.
 * gettasklist returns task lines and result lines the same way, and replicate sends only the
 * server id. A nonzero plug-in status in an ok reply fails the call but still delivers the answer,
 * while a refusal leaves every output empty. Trace checks cover entry and exit lines and the
 * level-9 attribute dumps. The last test drives the protocol object's show, restore and list
 * requests directly.
 */
#include "adminapi/frame/text_list.h"
#include "runtime/azn/attrlist.h"
#include "support/stub_server.h"
#include "unit/frame/trace_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

// Status from the argument checks, with or without a context.
constexpr std::uint32_t kInvalid = OXADMIN_STATUS_INVALID_ARGUMENT;
// Put first in the response when a reply carries a nonzero outdata_pluginstatus; the plug-in's own
// status follows it.
constexpr std::uint32_t kPluginFailed = 0x14C011CEu;
constexpr std::uint32_t kRefused = 0x14C0A004u;  // any refusal by the server

using Op = std::function<oxadmin_boolean(oxadmin_context, oxadmin_response*)>;
using Names = std::vector<std::string>;

// An attribute list the test creates and deletes, as a caller would.
class AttrList {
public:
    // Creates the handle through the azn C API, as a caller would, and deletes it in the
    // destructor; copying is deleted so one handle is never deleted twice.
    AttrList() { azn_attrlist_create(&h_); }
    ~AttrList() { azn_attrlist_delete(&h_); }
    AttrList(const AttrList&) = delete;
    AttrList& operator=(const AttrList&) = delete;
    azn_attrlist_h_t* handle() { return &h_; }
    // Resolves the handle to its list object, so tests can compare it with an AznAttrList.
    AznAttrList& list() { return *static_cast<AznAttrList*>(azn_handle_resolve(h_)); }

private:
    azn_attrlist_h_t h_ = AZN_C_INVALID_HANDLE;
};

// A task reply: results, an output list and, when not 0, the plug-in's status.
RVObject taskReply(const Names& results, const AznAttrList& out, std::uint32_t pluginStatus = 0) {
    // Builds the reply: each result line becomes one "results" value, in order. outdata is always
    // added, even when empty. A plug-in status of 0 adds no attribute.
    RVObject r;
    for (const std::string& line : results) r.addStringValue("results", line.c_str());
    r.addAttrListValue("outdata", out);
    if (pluginStatus) r.addIntegerValue("outdata_pluginstatus", pluginStatus);
    return r;
}

// Passing nullptr to setlocale only queries the current locale's name; performtask and gettasklist
// must send this same name.
std::string locale() { return std::setlocale(LC_ALL, nullptr); }

TEST(Servers, PerformTaskSendsTheTaskWithLocaleAndInputAndReadsTheAnswer) {
    AttrList in, out;
    // The sent indata must equal the list behind this handle.
    azn_attrlist_add_entry(*in.handle(), "verbose", "yes");
    AznAttrList answer;
    answer.add("sessions", AznAttrValue::string("12"));
    StubServer server;
    server.replyOk(taskReply({"12 sessions", "done"}, answer));
    Response rsp;
    unsigned int count = 0;
    char** results = nullptr;
    ASSERT_EQ(oxadmin_server_performtask(server.ctx, "web01", "server list sessions", in.handle(), out.handle(),
                                         &count, &results, rsp.out()),
              OXADMIN_TRUE);
    // Command code for performtask.
    EXPECT_EQ(server.lastCode(), 13204u);
    // The first recorded send, read attribute by attribute rather than as payload text.
    const RVObject& sent = server.sent.at(0).payload();
    EXPECT_EQ(sent.getStringValue("serverid").str(), "web01");
    EXPECT_EQ(sent.getStringValue("task").str(), "server list sessions");
    EXPECT_EQ(sent.getStringValue("locale").str(), locale());
    AznAttrList sentIn;
    ASSERT_TRUE(sent.attrListValue("indata", sentIn));
    EXPECT_EQ(sentIn, in.list());
    // Result lines come back in reply order as count strings, freed with freeArray.
    EXPECT_EQ(toVector(count, results), (Names{"12 sessions", "done"}));
    // The output list now holds the reply's outdata.
    EXPECT_EQ(out.list(), answer);
    freeArray(count, results);

    // Without lists nothing is sent for them and the returned attributes are ignored.
    ASSERT_EQ(oxadmin_server_performtask(server.ctx, "web01", "stats", nullptr, nullptr, &count, &results, rsp.out()),
              OXADMIN_TRUE);
    // With null list handles the payload holds exactly serverid, task and locale, in that order.
    EXPECT_EQ(server.sent.at(1).payload().length("indata"), 0u);
    EXPECT_EQ(server.sent.at(1).payload().names(), (std::vector<std::string>{"serverid", "task", "locale"}));
    freeArray(count, results);
}

TEST(Servers, AFailedPlugInFailsTheTaskButItsAnswerIsDelivered) {
    AttrList out;
    AznAttrList answer;
    answer.add("detail", AznAttrValue::string("no such junction"));
    StubServer server;
    // Plug-in status 0x2A in an otherwise ok reply.
    server.replyOk(taskReply({"error: no such junction"}, answer, 0x2A));
    Response rsp;
    unsigned int count = 0;
    char** results = nullptr;
    EXPECT_EQ(oxadmin_server_performtask(server.ctx, "web01", "show /j", nullptr, out.handle(), &count, &results,
                                         rsp.out()),
              OXADMIN_FALSE);
    // Two statuses: kPluginFailed first, then the plug-in's own status as it arrived.
    ASSERT_EQ(rsp.count(), 2u);
    EXPECT_EQ(rsp.code(0), kPluginFailed);
    EXPECT_EQ(rsp.code(1), 0x2Au);
    // Although the call returns FALSE, the result lines and the output list are filled.
    EXPECT_EQ(toVector(count, results), (Names{"error: no such junction"}));
    EXPECT_EQ(out.list(), answer);
    freeArray(count, results);

    // The task list withholds the tasks of a failed reply, not its result lines.
    RVObject reply = taskReply({"plug-in not loaded"}, answer, 0x2B);
    // One task line, which gettasklist must withhold because this reply carries plug-in status
    // 0x2B.
    reply.addStringValue("tasks", "show");
    server.replyOk(reply);
    unsigned int taskcount = 0;
    char** tasks = nullptr;
    EXPECT_EQ(oxadmin_server_gettasklist(server.ctx, "web01", nullptr, &taskcount, &tasks, nullptr, &count, &results,
                                         rsp.out()),
              OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(1), 0x2Bu);
    EXPECT_EQ(taskcount, 0u);
    EXPECT_EQ(tasks, nullptr);
    EXPECT_EQ(toVector(count, results), (Names{"plug-in not loaded"}));
    freeArray(count, results);
}

TEST(Servers, ARefusedTaskReturnsNothingButTheServersMessages) {
    StubServer server;
    server.replyFailure(kRefused);
    Response rsp;
    // Outputs start at 9 and at the dummy pointer 0x1, so the test can see the failing call reset
    // them; the test never dereferences 0x1.
    unsigned int count = 9, taskcount = 9;
    char** results = reinterpret_cast<char**>(0x1);
    char** tasks = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(oxadmin_server_performtask(server.ctx, "gone", "stats", nullptr, nullptr, &count, &results, rsp.out()),
              OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kRefused);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(results, nullptr);

    // Set again, because the failed call above already set it to null.
    results = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(oxadmin_server_gettasklist(server.ctx, "gone", nullptr, &taskcount, &tasks, nullptr, &count, &results,
                                         rsp.out()),
              OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kRefused);
    // All four outputs are cleared by a refused task list.
    EXPECT_EQ(taskcount, 0u);
    EXPECT_EQ(tasks, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(results, nullptr);
}

TEST(Servers, TaskListSendsLocaleAndInputAndReturnsTasksAndResults) {
    AttrList in;
    azn_attrlist_add_entry(*in.handle(), "lang", "de");
    // An empty output list; the task lines are added next, in order.
    RVObject reply = taskReply({"2 tasks"}, AznAttrList());
    reply.addStringValue("tasks", "stats on|off");
    reply.addStringValue("tasks", "show <junction>");
    StubServer server;
    server.replyOk(reply);
    Response rsp;
    unsigned int taskcount = 0, count = 0;
    char** tasks = nullptr;
    char** results = nullptr;
    ASSERT_EQ(oxadmin_server_gettasklist(server.ctx, "web01", in.handle(), &taskcount, &tasks, nullptr, &count,
                                         &results, rsp.out()),
              OXADMIN_TRUE);
    // Command code for the task list.
    EXPECT_EQ(server.lastCode(), 13205u);
    const RVObject& sent = server.sent.at(0).payload();
    // No task is sent; indata is present because an input list was given, and it comes after the
    // locale.
    EXPECT_EQ(sent.names(), (std::vector<std::string>{"serverid", "locale", "indata"}));
    EXPECT_EQ(sent.getStringValue("locale").str(), locale());
    EXPECT_EQ(toVector(taskcount, tasks), (Names{"stats on|off", "show <junction>"}));
    EXPECT_EQ(toVector(count, results), (Names{"2 tasks"}));
    freeArray(taskcount, tasks);
    freeArray(count, results);
}

TEST(Servers, ReplicateSendsTheServerAndHandsBackARefusal) {
    TraceCapture trace;
    StubServer server;
    Response rsp;
    // A null server id still goes out as serverid="", and with no reply queued the call succeeds.
    ASSERT_EQ(oxadmin_server_replicate(server.ctx, nullptr, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(server.lastCode(), 13206u);
    EXPECT_EQ(server.lastPayload(), R"(serverid="")");

    server.replyFailure(kRefused);
    EXPECT_EQ(oxadmin_server_replicate(server.ctx, "web01", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(server.lastPayload(), R"(serverid="web01")");
    // On failure the response exists and carries the server's status.
    ASSERT_NE(rsp.get(), nullptr);
    EXPECT_EQ(rsp.code(), kRefused);
    const std::string t = trace.text();
    // The exit line gives the reason ctxRsp is not ok.
    EXPECT_NE(t.find("bca.12:4 API EXIT: oxadmin_server_replicate() returned OXADMIN_FALSE, ctxRsp is not ok\n"),
              std::string::npos)
        << t;
}

// Each row fails twice, once with the real context and once with a null context, and both give the
// invalid-argument status. Replicate is checked for a null context and a null response.
TEST(Servers, InvalidArgumentsFailWithoutSending) {
    StubServer server;
    unsigned int count = 0;
    char** array = nullptr;
    struct Case {
        const char* what;
        Op op;
    } cases[] = {
        {"performtask without a task",
         [&](auto c, auto r) {
             return oxadmin_server_performtask(c, "s", nullptr, nullptr, nullptr, &count, &array, r);
         }},
        {"performtask without a server",
         [&](auto c, auto r) {
             return oxadmin_server_performtask(c, nullptr, "t", nullptr, nullptr, &count, &array, r);
         }},
        {"performtask without a result count",
         [&](auto c, auto r) {
             return oxadmin_server_performtask(c, "s", "t", nullptr, nullptr, nullptr, &array, r);
         }},
        {"gettasklist without a task array",
         [&](auto c, auto r) {
             return oxadmin_server_gettasklist(c, "s", nullptr, &count, nullptr, nullptr, &count, &array, r);
         }},
        {"gettasklist without results",
         [&](auto c, auto r) {
             return oxadmin_server_gettasklist(c, "s", nullptr, &count, &array, nullptr, &count, nullptr, r);
         }},
    };
    for (const auto& c : cases) {
        Response rsp;
        EXPECT_EQ(c.op(server.ctx, rsp.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(rsp.code(), kInvalid) << c.what;
        Response noContext;
        // With a null context the status must still be written into the response.
        EXPECT_EQ(c.op(nullptr, noContext.out()), OXADMIN_FALSE) << c.what;
        EXPECT_EQ(noContext.code(), kInvalid) << c.what;
    }
    Response rsp;
    EXPECT_EQ(oxadmin_server_replicate(nullptr, "s", rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    // Without a response pointer, only the return value shows the failure.
    EXPECT_EQ(oxadmin_server_replicate(server.ctx, "s", nullptr), OXADMIN_FALSE);
    // No call reached the server, the null-response one included.
    EXPECT_EQ(server.count(), 0u);
}

TEST(Servers, TheAttributeListsAreDumpedAtTheDetailLevel) {
    // Distinct values mark which dump a trace line belongs to.
    AttrList in, out;
    azn_attrlist_add_entry(*in.handle(), "asked", "in-value");
    AznAttrList answer;
    answer.add("answered", AznAttrValue::string("out-value"));
    StubServer server;
    server.replyOk(taskReply({"ok"}, answer));
    Response rsp;
    unsigned int count = 0;
    char** results = nullptr;
    {
        // Level 9 turns on the detail lines; the block ends the capture after this one call.
        TraceCapture trace(9);
        oxadmin_server_performtask(server.ctx, "web01", "go", in.handle(), out.handle(), &count, &results, rsp.out());
        const std::string t = trace.text();
        // The entry line at level 4 lists the server and task but not the lists.
        EXPECT_NE(t.find("bca.12:4 API ENTRY: oxadmin_server_performtask() -- ctx = sec_master@Default; server= "
                         "web01; task= go\n"),
                  std::string::npos)
            << t;
        // The dumps' own lines, on the family's sub-component: the input before the command goes,
        // the output before the EXIT line.
        const auto inDump = t.find("string: 'in-value'");
        // Marks where the command went out, so the input dump can be checked to come before it.
        const auto sentAt = t.find("NamesCmd information sent");
        const auto outDump = t.find("string: 'out-value'");
        const auto exitAt = t.find("API EXIT: oxadmin_server_performtask() returns resultcount = 1; results = ok\n");
        EXPECT_NE(t.find("bca.12:9 "), std::string::npos) << t;
        ASSERT_NE(inDump, std::string::npos) << t;
        ASSERT_NE(outDump, std::string::npos) << t;
        ASSERT_NE(exitAt, std::string::npos) << t;
        // The input is dumped before sending and the output before the exit line.
        EXPECT_LT(inDump, sentAt) << t;
        EXPECT_LT(outDump, exitAt) << t;
    }
    freeArray(count, results);
    {
        // At level 4 the same call must produce no list dump.
        TraceCapture trace(4);
        oxadmin_server_performtask(server.ctx, "web01", "go", in.handle(), out.handle(), &count, &results, rsp.out());
        EXPECT_EQ(trace.text().find("string: 'in-value'"), std::string::npos) << "no dump below the detail level";
    }
    freeArray(count, results);
}

// The server commands that no exported function sends yet: their requests as the catalogue says.
TEST(Servers, CommandMethodsWithoutAnOperationBuildTheirRequests) {
    StubServer server;
    // The protocol methods take an OXCmdResponse directly rather than the C response.
    OXCmdResponse rsp;
    RVObject record;
    ZArrayList_6_0 ids;
    // serverShow sends code 13200 with only the server id.
    server.protocol->serverShow("web01", record, rsp);
    EXPECT_EQ(server.lastCode(), 13200u);
    EXPECT_EQ(server.lastPayload(), R"(serverid="web01")");
    // The port, mode and version go out as bare numbers, and the final 1 as listen=true.
    server.protocol->serverRestore("web01", "front", "web01/host", "h.example", 7234, 1, 3, 1, rsp);
    EXPECT_EQ(server.lastCode(), 13201u);
    EXPECT_EQ(server.lastPayload(),
              R"(serverid="web01" description="front" userid="web01/host" host="h.example" port=7234 mode=1 )"
              R"(version=3 listen=true)");
    RVObject listed;
    listed.addStringValue("serverid", "web01");
    listed.addStringValue("serverid", "web02");
    server.replyOk(listed);
    // The sink writes the listed server ids into ids.
    ZArrayListSink sink(ids);
    // A list call sends no payload, and two ids in the reply give two entries.
    server.protocol->serverList(sink, rsp);
    EXPECT_EQ(server.lastCode(), 13203u);
    EXPECT_EQ(server.lastPayload(), "");
    ASSERT_EQ(ids.size(), 2u);
    // The refusal is queued while ids still holds two entries, so an empty list afterwards shows
    // the earlier contents were dropped.
    server.replyFailure(kRefused);
    ZArrayListSink again(ids);
    server.protocol->serverList(again, rsp);
    EXPECT_EQ(ids.size(), 0u) << "cleared before sending, filled only from an ok reply";
}

}  // namespace

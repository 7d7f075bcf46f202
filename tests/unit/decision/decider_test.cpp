// Deciders against authorization servers on loopback ports: answers, failover, batches in parts
// from one generation, refusals, connections kept and made again, threads sharing a decider.
#include "unit/decision/stub_replica.h"
#include "unit/frame/trace_capture.h"

#include <oxadmin/azn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace decision_test {
namespace {

using namespace std::chrono_literals;

// Copies the first "reason" string of a list and releases the library's copy; a failed lookup
// gives "(none)".
std::string reasonOf(azn_attrlist_h_t list) {
    char* text = nullptr;
    if (azn_attrlist_get_entry_string_value(list, "reason", 0, &text) != AZN_S_COMPLETE) return "(none)";
    std::string s = text;
    azn_release_string(&text);
    return s;
}

TEST(Decider, AnswersInRequestOrderWithSharedExplanations) {
    StubReplica server;
    // The stub reports this staleness, which the decisions pass back unchanged as 1500.
    server.script.staleMs = 1500;
    Decider d = open(configFile({server.entry(10)}));
    azn_attrlist_h_t context = AZN_C_INVALID_HANDLE;
    ASSERT_EQ(azn_attrlist_create(&context), AZN_S_COMPLETE);
    // The stub records the value it is sent for k, checked as "v" below.
    azn_attrlist_add_entry(context, "k", "v");

    // The stub grants /pub/ and denies /priv/ objects, hence PDPD; the context is deleted right
    // after the call, before any result is read.
    Checked c = check(d.get(), {"/pub/a", "/priv/b", "/pub/c", "/priv/d"}, "alice", 1, &context);
    azn_attrlist_delete(&context);
    ASSERT_EQ(c.ok, OXADMIN_TRUE) << message(c.rsp.get(), 0);
    EXPECT_EQ(oxadmin_response_getok(c.rsp.get()), OXADMIN_TRUE);
    EXPECT_EQ(outcomes(c.out.get()), "PDPD");
    // A denial the server gave is not an error: its status is 0.
    EXPECT_EQ(oxadmin_decisions_status(c.out.get(), 1), 0u);
    // 7 is the generation the stub answers from.
    EXPECT_EQ(oxadmin_decisions_generation(c.out.get()), 7);
    EXPECT_EQ(oxadmin_decisions_stale_ms(c.out.get()), 1500);
    EXPECT_EQ(server.script.principal, "alice");
    EXPECT_EQ(server.script.context, "v");

    const azn_attrlist_h_t granted = oxadmin_decisions_explanation(c.out.get(), 0);
    EXPECT_NE(granted, AZN_C_INVALID_HANDLE);
    EXPECT_EQ(oxadmin_decisions_explanation(c.out.get(), 2), granted) << "answers explained alike share one list";
    EXPECT_NE(oxadmin_decisions_explanation(c.out.get(), 1), granted);
    EXPECT_EQ(reasonOf(granted), "granted");
    EXPECT_EQ(reasonOf(oxadmin_decisions_explanation(c.out.get(), 3)), "denied");
    // Index 4 lies past the four decisions: there is no explanation and the result is denied.
    EXPECT_EQ(oxadmin_decisions_explanation(c.out.get(), 4), AZN_C_INVALID_HANDLE);
    EXPECT_EQ(oxadmin_decisions_result(c.out.get(), 4), OXADMIN_ACCESS_DENIED);

    // Unexplained, for an unauthenticated principal, from a server that never heard from upstream.
    server.script.staleMs = UINT64_MAX;
    oxadmin_decisions one = nullptr;
    oxadmin_response rsp = nullptr;
    // A null principal reaches the stub as "(unauthenticated)"; rsp is freed at once since only
    // the decisions are checked.
    ASSERT_EQ(oxadmin_decider_check(d.get(), nullptr, "/pub/x", "r", nullptr, 0, &one, &rsp), OXADMIN_TRUE);
    Decisions owned(one);
    oxadmin_free(rsp);
    EXPECT_EQ(outcomes(one), "P");
    EXPECT_EQ(oxadmin_decisions_explanation(one, 0), AZN_C_INVALID_HANDLE);
    EXPECT_EQ(oxadmin_decisions_stale_ms(one), -1);
    EXPECT_EQ(server.script.principal, "(unauthenticated)");
}

TEST(Decider, FailsOverByRankAndReturnsToTheFirstAfterRetrySeconds) {
    // A port with nothing listening, given rank 5, so it is tried first and fails to connect.
    const std::uint16_t first = closedPort();
    StubReplica emptyAtBind, emptyAtCall, last;
    // kReplicaEmpty at bind (rank 20) and at the call (rank 25) both fail over, unlike the
    // refusals in RefusedBatchFailsTheCall; rank 30 answers.
    emptyAtBind.script.bindStatus = oxstatus::kReplicaEmpty;
    emptyAtCall.script.refusal = oxstatus::kReplicaEmpty;
    // Listed out of rank order: rank decides, not the file.
    Decider d = open(configFile({last.entry(30), "127.0.0.1:" + std::to_string(first) + ":5:", emptyAtCall.entry(25),
                                 emptyAtBind.entry(20)}));

    Checked c = check(d.get(), {"/pub/a"});
    ASSERT_EQ(c.ok, OXADMIN_TRUE) << message(c.rsp.get(), 0);
    EXPECT_EQ(outcomes(c.out.get()), "P");
    // Each failing server was tried once: one bind for rank 20, one call for rank 25.
    EXPECT_EQ(emptyAtBind.script.bindCount(), 1);
    EXPECT_EQ(emptyAtCall.script.pinsSeen().size(), 1u);
    EXPECT_EQ(last.script.pinsSeen().size(), 1u);

    // The first comes up; within retry-seconds the servers that failed are left alone.
    StubReplica back(first);
    // Within retry-seconds rank 30 answers again, the new stub is never bound and rank 20 is not
    // bound again.
    c = check(d.get(), {"/pub/a"});
    ASSERT_EQ(c.ok, OXADMIN_TRUE);
    EXPECT_EQ(last.script.pinsSeen().size(), 2u);
    EXPECT_EQ(back.script.bindCount(), 0);
    EXPECT_EQ(emptyAtBind.script.bindCount(), 1);

    // The sleep must outlast the retry-seconds in the file configFile writes; after it, rank 5 is
    // tried first and answers /priv/a itself.
    std::this_thread::sleep_for(1100ms);
    c = check(d.get(), {"/priv/a"});
    ASSERT_EQ(c.ok, OXADMIN_TRUE);
    EXPECT_EQ(outcomes(c.out.get()), "D");
    EXPECT_EQ(back.script.pinsSeen().size(), 1u) << "rank 5 answers again";
    EXPECT_EQ(last.script.pinsSeen().size(), 2u);
}

TEST(Decider, NoServerAnsweringDeniesEveryDecision) {
    Decider d = open(configFile({"127.0.0.1:" + std::to_string(closedPort()) + ":1:",
                                 "127.0.0.1:" + std::to_string(closedPort()) + ":2:"}));
    for (int round = 0; round < 2; ++round) {  // the second with both left alone: each is tried anyway
        Checked c = check(d.get(), {"/pub/a", "/pub/b", "/priv/c"}, "alice", 1);
        // The call fails yet still returns decisions: every one denied with DECISION_UNAVAILABLE,
        // no explanation, generation 0 and staleness -1.
        EXPECT_EQ(c.ok, OXADMIN_FALSE);
        ASSERT_NE(c.out, nullptr);
        EXPECT_EQ(outcomes(c.out.get()), "DDD");
        for (unsigned int i = 0; i < 3; ++i) {
            EXPECT_EQ(oxadmin_decisions_status(c.out.get(), i), OXADMIN_STATUS_DECISION_UNAVAILABLE);
            EXPECT_EQ(oxadmin_decisions_explanation(c.out.get(), i), AZN_C_INVALID_HANDLE);
        }
        EXPECT_EQ(oxadmin_decisions_generation(c.out.get()), 0);
        EXPECT_EQ(oxadmin_decisions_stale_ms(c.out.get()), -1);
        // The response's first code sums up the failure; the second, below, comes from the last
        // server tried.
        EXPECT_EQ(oxadmin_response_getcode(c.rsp.get(), 0), OXADMIN_STATUS_DECISION_UNAVAILABLE);
        // Then the last server's failure, named.
        EXPECT_EQ(oxadmin_response_getcode(c.rsp.get(), 1), oxstatus::kCannotConnect);
        EXPECT_NE(message(c.rsp.get(), 1).find("127.0.0.1:"), std::string::npos) << message(c.rsp.get(), 1);
    }
}

// 40,000 questions go in three parts, the later two pinned to the first part's generation; a
// generation gone restarts the batch once, and twice gone fails it.
TEST(Decider, LargeBatchesComeFromOneGeneration) {
    std::vector<std::string> objects;
    std::string expected;
    // Every third object is under /pub/ and so granted: index 0 gives P, 1 and 2 give D.
    for (int i = 0; i < 40000; ++i) {
        objects.push_back((i % 3 == 0 ? "/pub/" : "/priv/") + std::to_string(i));
        expected += i % 3 == 0 ? 'P' : 'D';
    }
    struct Case {
        int gone;
        std::vector<std::int64_t> pins;
        std::uint32_t status;
        std::int64_t generation;
    };
    // A pin of 0 means unpinned. With gone 1, the second part's pin 7 is gone, so the batch
    // restarts unpinned and ends on 8, 8; with gone 2, the restart's pin 8 is gone too and the
    // call fails with no decisions.
    const Case cases[] = {{0, {0, 7, 7}, 0, 7},
                          {1, {0, 7, 0, 8, 8}, 0, 8},
                          {2, {0, 7, 0, 8}, oxstatus::kGenerationGone, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE("generation gone " + std::to_string(k.gone) + " times");
        StubReplica server;
        // How many times the stub reports a pinned generation as gone.
        server.script.goneLeft = k.gone;
        Decider d = open(configFile({server.entry(10)}));
        Checked c = check(d.get(), objects, "alice", 1);
        EXPECT_EQ(server.script.pinsSeen(), k.pins);
        if (k.status != 0) {
            EXPECT_EQ(c.ok, OXADMIN_FALSE);
            EXPECT_EQ(c.out, nullptr);
            EXPECT_EQ(oxadmin_response_getcode(c.rsp.get(), 0), k.status);
            continue;
        }
        ASSERT_EQ(c.ok, OXADMIN_TRUE);
        EXPECT_EQ(oxadmin_decisions_generation(c.out.get()), k.generation);
        EXPECT_EQ(outcomes(c.out.get()), expected);
        // Explanations of later parts are told apart from the first part's, and shared within each.
        const azn_attrlist_h_t firstPart = oxadmin_decisions_explanation(c.out.get(), 0);
        // 39999 and 39996 are multiples of 3, so both are /pub/, granted and in the last part;
        // index 0 is granted too, but in the first part, so its handle differs.
        const azn_attrlist_h_t lastPart = oxadmin_decisions_explanation(c.out.get(), 39999);
        EXPECT_NE(firstPart, lastPart);
        EXPECT_EQ(reasonOf(lastPart), "granted");
        EXPECT_EQ(oxadmin_decisions_explanation(c.out.get(), 39996), lastPart);
    }
}

// A server that answers but refuses the batch fails the call; it is not failed over.
TEST(Decider, RefusedBatchFailsTheCall) {
    for (std::uint32_t refusal : {oxstatus::kPrincipalNotAllowed, oxstatus::kDecodeInvalid}) {
        StubReplica refusing, next;
        // Any refusal other than kReplicaEmpty ends the call at rank 1, so rank 2 is never bound.
        refusing.script.refusal = refusal;
        Decider d = open(configFile({refusing.entry(1), next.entry(2)}));
        Checked c = check(d.get(), {"/pub/a"});
        EXPECT_EQ(c.ok, OXADMIN_FALSE);
        EXPECT_EQ(c.out, nullptr);
        EXPECT_EQ(oxadmin_response_getcode(c.rsp.get(), 0), refusal);
        EXPECT_EQ(next.script.bindCount(), 0);
    }
}

TEST(Decider, KeepsConnectionsAndMakesThemAgain) {
    // optional lets the stub be destroyed and built again on the same port.
    std::optional<StubReplica> server(std::in_place);
    const std::uint16_t port = server->port();
    Decider d = open(configFile({server->entry(10)}));
    // Three checks over one kept connection give one bind.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(check(d.get(), {"/pub/a"}).ok, OXADMIN_TRUE);
    EXPECT_EQ(server->script.bindCount(), 1) << "one connection for every check";

    oxadmin_response rsp = nullptr;
    // Close drops the connection but leaves the decider usable for later checks.
    EXPECT_EQ(oxadmin_decider_close(d.get(), &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    EXPECT_EQ(check(d.get(), {"/pub/a"}).ok, OXADMIN_TRUE);
    EXPECT_EQ(server->script.bindCount(), 2) << "a closed decider connects again";

    server.reset();  // the server restarts: the kept connection is gone
    server.emplace(port);
    // The lost connection is replaced without failing the check, and the new stub sees one bind.
    Checked c = check(d.get(), {"/pub/a"});
    EXPECT_EQ(c.ok, OXADMIN_TRUE) << message(c.rsp.get(), 0);
    EXPECT_EQ(server->script.bindCount(), 1);
}

TEST(Decider, ThreadsShareOneDecider) {
    StubReplica server;
    Decider d = open(configFile({server.entry(10)}));
    std::vector<std::thread> threads;
    // Mismatches are counted here, since several threads write to it, and checked after every
    // thread has joined.
    std::atomic<int> wrong{0};
    // 4 threads of 25 checks each make 100 checks, and each two-object batch is one call to the
    // stub.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Threads alternate /pub/ and /priv/ for the first object; the second is always
                // /pub/y and granted.
                const bool pub = (t + i) % 2 == 0;
                Checked c = check(d.get(), {pub ? "/pub/x" : "/priv/x", "/pub/y"}, "alice", 1);
                if (c.ok != OXADMIN_TRUE || outcomes(c.out.get()) != (pub ? "PP" : "DP") ||
                    reasonOf(oxadmin_decisions_explanation(c.out.get(), 1)) != "granted")
                    ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(server.script.pinsSeen().size(), 100u);
}

TEST(Decider, TracesOnItsOwnSubComponent) {
    StubReplica server;
    // The closed port at rank 1 is tried first, so the trace also carries a decision line naming
    // 127.0.0.1.
    Decider d = open(configFile({server.entry(10), "127.0.0.1:" + std::to_string(closedPort()) + ":1:"}));
    TraceCapture trace;
    EXPECT_EQ(check(d.get(), {"/pub/a"}).ok, OXADMIN_TRUE);
    const std::string t = trace.text();
    // The entry and exit lines name oxadmin_decider_checkmany, and the exit line gives its return
    // of 1.
    for (const char* line : {"bca.16:4 API ENTRY: oxadmin_decider_checkmany() -- decider = ",
                             "bca.16:4 decision: 127.0.0.1:", "bca.16:4 API EXIT: oxadmin_decider_checkmany() returned 1"})
        EXPECT_NE(t.find(line), std::string::npos) << line << " in\n" << t;
}

TEST(Decider, MissingArgumentsAreRefused) {
    StubReplica server;
    const std::string file = configFile({server.entry(10)});
    Decider d = open(file);
    const char* objects[] = {"/pub/a", nullptr};
    const char* permissions[] = {"r", "r"};
    oxadmin_decider opened = nullptr;
    oxadmin_decisions out = nullptr;
    oxadmin_response rsp = nullptr;
    // Takes ownership of each rsp and clears it, so every call starts with a null rsp; refused
    // means OXADMIN_FALSE with INVALID_ARGUMENT as the first code.
    auto refused = [&](oxadmin_boolean rc) {
        Response owned(rsp);
        rsp = nullptr;
        return rc == OXADMIN_FALSE && oxadmin_response_getcode(owned.get(), 0) == OXADMIN_STATUS_INVALID_ARGUMENT;
    };
    EXPECT_TRUE(refused(oxadmin_decider_open(nullptr, 0, &opened, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_open(file.c_str(), 1, &opened, &rsp))) << "flags must be 0";
    EXPECT_TRUE(refused(oxadmin_decider_open(file.c_str(), 0, nullptr, &rsp)));
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(refused(oxadmin_decider_close(nullptr, &rsp)));
    // In order: a null decider, count 0, null objects, count 2 over a null second object, null
    // permissions, a count of 2 paired with a null list, and a null out.
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(nullptr, "a", 1, objects, permissions, nullptr, 0, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 0, objects, permissions, nullptr, 0, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 1, nullptr, permissions, nullptr, 0, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 2, objects, permissions, nullptr, 0, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 1, objects, nullptr, nullptr, 0, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 1, objects, permissions, nullptr, 2, &out, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_checkmany(d.get(), "a", 1, objects, permissions, nullptr, 0, nullptr, &rsp)));
    EXPECT_TRUE(refused(oxadmin_decider_check(d.get(), "a", nullptr, "r", nullptr, 0, &out, &rsp)));
    EXPECT_EQ(out, nullptr);
    // With no place for a response the call fails and out stays null.
    EXPECT_EQ(oxadmin_decider_check(d.get(), "a", "/pub/a", "r", nullptr, 0, &out, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(server.script.bindCount(), 0) << "nothing refused reached a server";

    // Accessors on a null decisions handle give empty values; stale_ms gives 0 here, not the -1 of
    // unknown staleness.
    EXPECT_EQ(oxadmin_decisions_count(nullptr), 0u);
    EXPECT_EQ(oxadmin_decisions_result(nullptr, 0), OXADMIN_ACCESS_DENIED);
    EXPECT_EQ(oxadmin_decisions_status(nullptr, 0), 0u);
    EXPECT_EQ(oxadmin_decisions_explanation(nullptr, 0), AZN_C_INVALID_HANDLE);
    EXPECT_EQ(oxadmin_decisions_generation(nullptr), 0);
    EXPECT_EQ(oxadmin_decisions_stale_ms(nullptr), 0);
}

}  // namespace
}  // namespace decision_test

// oxacld's answers from a replica: who may ask for whom, batches pinned to a generation, the
// clients it refuses, and the tasks only administrators (and the management server it follows)
// may run.
#include "oxacld/decide_session.h"
#include "oxacld/decider.h"
#include "policy/policy_rows_codec.h"
#include "replica/policy_replica.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oxpolicy::PolicyRows;

// A tree with one ACL at /App: alice may read, the others only traverse. "app-host" is a
// configured server's account, "boss" an administrator.
PolicyRows rowsAt(std::int64_t generation, bool bobReads = false) {
    PolicyRows rows;
    rows.generation = generation;
    rows.domain = "Default";
    rows.objects = {{"/", 0, 0, 0}, {"/App", 1, 0, 0}};
    rows.acls = {{1, "app"}};
    rows.actionGroups = {{1, "primary"}};
    rows.actions = {{10, 1, 'T'}, {11, 1, 'r'}};
    rows.entries = {{1, oxpolicy::kEntryUser, 200, {10, 11}}, {1, oxpolicy::kEntryAnyOther, 0, {10}}};
    if (bobReads) rows.entries.insert(rows.entries.begin() + 1, {1, oxpolicy::kEntryUser, 201, {10, 11}});
    rows.users = {{200, "alice"}, {201, "bob"}, {202, "app-host"}, {203, "boss"}};
    rows.groups = {{300, "administrators"}};
    rows.memberships = {{203, 300}};
    rows.servers = {{202, "app-host"}};
    return rows;
}

class Decider : public ::testing::Test {
protected:
    void SetUp() override { take(rowsAt(5)); }
    void take(const PolicyRows& rows) {
        const std::vector<std::uint8_t> bytes = oxpolicy::encodeRows(rows);
        ASSERT_EQ(replica.takeSnapshot(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                  0u);
    }
    oxacld::Client client(const std::string& name) {
        oxacld::Client c;
        EXPECT_EQ(decider.identify(name, "", c), 0u) << name;
        return c;
    }
    oxdecide::DecideReply ask(const oxacld::Client& who, const char* user, std::int64_t pin = 0) {
        oxdecide::DecideRequest request;
        request.pinGeneration = pin;
        if (user) {
            request.principal.kind = oxdecide::PrincipalKind::User;
            request.principal.loginId = user;
        }
        request.questions = {{"/App", "r", nullptr}, {"/App/doc", "T", nullptr}};
        return decider.decide(request, who);
    }
    static std::string outcomes(const oxdecide::DecideReply& r) {
        std::string out;
        for (const auto& a : r.answers) out += a.permitted ? "P" : "D";
        return out;
    }

    oxreplica::PolicyReplica replica{"Default"};
    oxacld::Decider decider{replica, nullptr};
};

TEST_F(Decider, AServerAsksForAnyoneAUserOnlyForItself) {
    const oxacld::Client server = client("APP-host");  // login ids ignore ASCII case
    EXPECT_TRUE(server.server);
    EXPECT_EQ(outcomes(ask(server, "alice")), "PP");
    EXPECT_EQ(outcomes(ask(server, "bob")), "DP");
    EXPECT_EQ(outcomes(ask(server, nullptr)), "DD");  // unauthenticated: no entry for it
    EXPECT_EQ(ask(server, "nobody").status, oxstatus::kUserUnknown);
    EXPECT_EQ(ask(server, "alice").generation, 5);

    const oxacld::Client alice = client("alice");
    EXPECT_FALSE(alice.server);
    EXPECT_EQ(outcomes(ask(alice, "ALICE")), "PP");
    for (const char* other : {"bob", "nobody"}) EXPECT_EQ(ask(alice, other).status, oxstatus::kPrincipalNotAllowed);
    EXPECT_EQ(ask(alice, nullptr).status, oxstatus::kPrincipalNotAllowed);

    oxacld::Client stranger;
    EXPECT_EQ(decider.identify("carol", "", stranger), oxstatus::kClientNotConfigured);
    oxreplica::PolicyReplica empty("Default");
    oxacld::Decider none(empty, nullptr);
    EXPECT_EQ(none.identify("alice", "", stranger), oxstatus::kReplicaEmpty);
}

// Later parts of a batch name the generation the first came from: answered from it while it is
// held (even after newer ones arrived), refused once it is gone.
TEST_F(Decider, ABatchPinnedToAGenerationIsAnsweredFromItOrRefused) {
    const oxacld::Client server = client("app-host");
    EXPECT_EQ(outcomes(ask(server, "bob")), "DP");
    take(rowsAt(6, true));
    EXPECT_EQ(outcomes(ask(server, "bob")), "PP");
    const oxdecide::DecideReply pinned = ask(server, "bob", 5);
    EXPECT_EQ(pinned.generation, 5);
    EXPECT_EQ(outcomes(pinned), "DP");
    for (std::int64_t g = 7; g < 12; ++g) {
        take(rowsAt(g));
        ask(server, "bob");
    }
    EXPECT_EQ(ask(server, "bob", 5).status, oxstatus::kGenerationGone);
    EXPECT_EQ(ask(server, "bob", 99).status, oxstatus::kGenerationGone);
}

TEST_F(Decider, OnlyAdministratorsRunTasks) {
    EXPECT_EQ(decider.task("status", client("alice")).status, oxstatus::kNotAuthorized);
    EXPECT_EQ(decider.task("status", client("app-host")).status, oxstatus::kNotAuthorized);
    const oxdecide::TaskReply status = decider.task("status", client("boss"));
    EXPECT_EQ(status.status, 0u);
    ASSERT_FALSE(status.lines.empty());
    EXPECT_EQ(status.lines[0], "generation 5");
    EXPECT_EQ(decider.task("frobnicate", client("boss")).status, oxstatus::kTaskUnknown);
}

TEST(DecideSession, CommonNameOfASubject) {
    EXPECT_EQ(oxacld::commonName("CN=app-host,O=Default"), "app-host");
    EXPECT_EQ(oxacld::commonName("O=Default,CN=a\\,b"), "a,b");
    EXPECT_EQ(oxacld::commonName("O=Default"), "");
    EXPECT_EQ(oxacld::commonName(""), "");
}

}  // namespace

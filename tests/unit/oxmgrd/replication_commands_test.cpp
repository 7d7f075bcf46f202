// The replicas' commands: who may read the policy, a snapshot, the changes since a generation
// (which a replica applies to reach the server's own rows), and the wait for a newer generation.
#include "authz_fixture.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/server_registry.h"
#include "policy/policy_rows_codec.h"
#include "runtime/names/rvobject_impl.h"

#include <chrono>
#include <future>
#include <thread>

using namespace oxmgrd_test;

namespace {

class ReplicationCommands : public AuthzFixture {
protected:
    void SetUp() override {
        AuthzFixture::SetUp();
        server.policy = &cache;
        oxmgrd::Transaction tx(*store, true);
        // What configuration makes: an account registered as a server under its own name.
        appServer = addUser("app-host1", 0);
        oxmgrd::ServerRecord record;
        record.name = record.principal = "app-host1";
        oxmgrd::restoreServer(*store, record, 1);
        // A record an administrator restored naming another principal gives it nothing.
        record.name = "other-host";
        record.principal = "plain";
        oxmgrd::restoreServer(*store, record, 1);
        tx.commit();
    }

    std::uint32_t runAs(const oxmgrd::Principal& who, std::uint32_t code, const RVObject& payload = {}) {
        NamesCmd cmd(code, payload);
        reply = NamesResponse();
        return oxmgrd::Dispatcher::standard().execute(*store, who, server, cmd, reply);
    }

    static RVObject since(std::int64_t generation, std::uint32_t wait = 0) {
        RVObject r;
        r.addStringValue(oxattr::kGeneration, std::to_string(generation).c_str());
        r.addIntegerValue(oxattr::kWait, wait);
        return r;
    }

    std::string format() const { return reply.payload().getStringValue(oxattr::kPolicyFormat).str(); }
    std::string data() const {
        const auto* a = reply.payload().impl().main.find(oxattr::kPolicyData);
        return a && a->count() ? a->strings().front() : std::string();
    }

    oxpolicy::PolicyRows storeRows() {
        oxmgrd::Transaction tx(*store, false);
        oxpolicy::PolicyRows rows = store->loadPolicy();
        rows.domain = server.domain;
        return rows;
    }

    oxmgrd::PolicyCache cache;
    oxmgrd::Principal appServer;
};

TEST_F(ReplicationCommands, AdministratorsAndConfiguredServersReadThePolicy) {
    EXPECT_EQ(runAs(admin, oxcmd::kPolicySnapshot), 0u);
    EXPECT_EQ(runAs(appServer, oxcmd::kPolicySnapshot), 0u);
    EXPECT_EQ(runAs(plain, oxcmd::kPolicySnapshot), oxstatus::kNotAuthorized);  // named by a restored record only
    EXPECT_EQ(runAs(alice, oxcmd::kPolicyChanges, since(1)), oxstatus::kNotAuthorized);
}

TEST_F(ReplicationCommands, ASnapshotIsTheStoresRowsOfItsDomain) {
    ASSERT_EQ(runAs(appServer, oxcmd::kPolicySnapshot), 0u);
    EXPECT_EQ(format(), "snapshot");
    oxpolicy::PolicyRows sent;
    ASSERT_EQ(oxpolicy::decodeRows(data(), sent), 0u);
    const oxpolicy::PolicyRows expected = storeRows();
    EXPECT_EQ(sent.domain, "T");
    EXPECT_EQ(sent.generation, expected.generation);
    EXPECT_EQ(sent.objects.size(), expected.objects.size());
    ASSERT_EQ(sent.servers.size(), 1u);  // the configured account, not the restored "plain"
    EXPECT_EQ(sent.servers[0].name, "app-host1");
}

// A replica that applies what it is sent holds the server's rows, generation after generation;
// one at a generation the server never sent it gets a whole snapshot.
TEST_F(ReplicationCommands, ChangesBringAReplicaToTheServersRows) {
    ASSERT_EQ(runAs(appServer, oxcmd::kPolicySnapshot), 0u);
    oxpolicy::PolicyRows replica;
    ASSERT_EQ(oxpolicy::decodeRows(data(), replica), 0u);

    ASSERT_EQ(runAs(appServer, oxcmd::kPolicyChanges, since(replica.generation)), 0u);
    EXPECT_EQ(format(), "current");

    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "docs"}}), 0u);
    ASSERT_EQ(run(oxcmd::kAclAttach, {{oxattr::kObjId, "/App"}, {oxattr::kAclName, "docs"}}), 0u);
    ASSERT_EQ(runAs(appServer, oxcmd::kPolicyChanges, since(replica.generation)), 0u);
    ASSERT_EQ(format(), "changes");
    oxpolicy::PolicyChanges changes;
    ASSERT_EQ(oxpolicy::decodeChanges(data(), changes), 0u);
    ASSERT_EQ(oxpolicy::applyChanges(replica, changes), 0u);
    const oxpolicy::PolicyRows now = storeRows();
    EXPECT_EQ(replica.generation, now.generation);
    ASSERT_EQ(replica.acls.size(), now.acls.size());
    EXPECT_EQ(replica.acls.back().name, "docs");
    ASSERT_EQ(replica.objects.size(), now.objects.size());
    for (std::size_t i = 0; i < now.objects.size(); ++i) EXPECT_EQ(replica.objects[i].acl, now.objects[i].acl);

    ASSERT_EQ(runAs(appServer, oxcmd::kPolicyChanges, since(replica.generation - 1)), 0u);
    EXPECT_EQ(format(), "snapshot");
    EXPECT_EQ(runAs(appServer, oxcmd::kPolicyChanges, since(-3)), oxstatus::kInvalidArgument);
}

// A current replica waits on the server until the generation moves, however that happens: here a
// write by another session while it waits.
TEST_F(ReplicationCommands, ACurrentReplicaWaitsForTheNextGeneration) {
    ASSERT_EQ(runAs(appServer, oxcmd::kPolicySnapshot), 0u);
    oxpolicy::PolicyRows replica;
    ASSERT_EQ(oxpolicy::decodeRows(data(), replica), 0u);
    const std::int64_t generation = replica.generation;
    auto waiting = std::async(std::launch::async, [&] {
        auto other = oxmgrd::sqlite::SqliteStore::open(dir.file("store.db"), oxmgrd::Store::Mode::Existing);
        NamesCmd cmd(oxcmd::kPolicyChanges, since(generation, 30));
        NamesResponse answer;
        const auto start = std::chrono::steady_clock::now();
        oxmgrd::Dispatcher::standard().execute(*other, appServer, server, cmd, answer);
        return std::make_pair(answer.payload().getStringValue(oxattr::kPolicyFormat).str(),
                              std::chrono::steady_clock::now() - start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(run(oxcmd::kAclCreate, {{oxattr::kAclId, "later"}}), 0u);
    const auto [answered, took] = waiting.get();
    EXPECT_EQ(answered, "changes");
    EXPECT_LT(took, std::chrono::seconds(20));  // woken by the write, not by the end of its wait
}

}  // namespace

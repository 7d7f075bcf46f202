// Single sign-on and server commands through the standard dispatcher, where the store can be
// looked at directly: sealed passwords at rest, credentials that follow the single sign-on flag,
// the server registry, and the management server's own tasks.
#include "authz_fixture.h"
#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/domain/master_key.h"
#include "oxmgrd/domain/server_registry.h"
#include "oxmgrd/domain/sso_cipher.h"
#include "runtime/svc/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace oxmgrd;
using namespace oxstatus;
using oxmgrd::sqlite::Statement;
using oxmgrd_test::AuthzFixture;

constexpr const char* kPassword = "Back-end-S3cret!";

std::array<std::uint8_t, MasterKey::kSize> keyBytes(std::uint8_t fill) {
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    bytes.fill(fill);
    return bytes;
}

TEST(SsoCipher, SealsForOneKeyAndOnePlace) {
    MasterKey key, other;
    key.setForTesting(keyBytes(1));
    other.setForTesting(keyBytes(2));
    const SsoCipher cipher(key), wrongKey(other);
    const std::string here = SsoCipher::context(3, 7);
    const std::string sealed = *cipher.seal(kPassword, here);

    EXPECT_EQ(sealed.find(kPassword), std::string::npos);
    EXPECT_NE(*cipher.seal(kPassword, here), sealed);  // a fresh IV every time
    EXPECT_EQ(cipher.open(sealed, here), kPassword);
    EXPECT_EQ(*cipher.open(*cipher.seal("", here), here), "");

    std::string altered = sealed;
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        const SsoCipher& with;
        std::string sealed, context;
    } refused[] = {
        {"another key", wrongKey, sealed, here},
        {"another user's row", cipher, sealed, SsoCipher::context(4, 7)},
        {"another resource's row", cipher, sealed, SsoCipher::context(3, 8)},
        {"altered", cipher, altered, here},
        {"cut short", cipher, sealed.substr(0, 20), here},
        {"not sealed", cipher, kPassword, here},
    };
    for (const auto& r : refused) EXPECT_FALSE(r.with.open(r.sealed, r.context)) << r.what;

    EXPECT_FALSE(SsoCipher(MasterKey()).usable());  // no key loaded: nothing is sealed
}

class SsoServerCommands : public AuthzFixture {
protected:
    void SetUp() override {
        AuthzFixture::SetUp();
        key.setForTesting(keyBytes(9));
        runtime.self = {"oxmgrd-test", "this one", "", "localhost", 7135, 0, 10000, true};
        server.masterKey = &key;
        server.runtime = &runtime;
        Transaction tx(*store, true);
        store->setFlag(alice.id, kSsoUser, true);
        registerSelf(*store, runtime.self, 1);
        tx.commit();
    }

    std::uint32_t createCredential(const std::string& resource, const char* type, const std::string& user) {
        return run(oxcmd::kResourceCredCreate, {{oxattr::kResourceId, resource},
                                                 {oxattr::kResourceType, type},
                                                 {oxattr::kUserId, user},
                                                 {oxattr::kResourceUserId, "svc-" + user},
                                                 {oxattr::kResourcePassword, kPassword}});
    }
    std::uint32_t showCredential(const std::string& resource, const std::string& user) {
        return run(oxcmd::kResourceCredShow,
                   {{oxattr::kResourceId, resource}, {oxattr::kResourceType, oxsso::kWebResource}, {oxattr::kUserId, user}});
    }
    std::int64_t credentialRows() {
        Statement q = store->db().prepare("SELECT COUNT(*) FROM sso_credentials");
        q.step();
        return q.integer(0);
    }

    // Runs a task on this server: its plug-in status.
    std::uint32_t task(const std::string& text) {
        EXPECT_EQ(run(oxcmd::kServerPerformTask, {{oxattr::kServerId, ""}, {oxattr::kTask, text}}), 0u) << text;
        return reply.payload().integerValue("outdata_pluginstatus");
    }

    MasterKey key;
    ServerRuntime runtime;
};

TEST_F(SsoServerCommands, PasswordsAreSealedAtRestAndBoundToTheirRow) {
    ASSERT_EQ(run(oxcmd::kResourceCreate, {{oxattr::kResourceId, "payroll"}, {oxattr::kResourceType, oxsso::kWebResource}}),
              0u);
    ASSERT_EQ(run(oxcmd::kResourceCreate, {{oxattr::kResourceId, "wiki"}}), 0u);
    ASSERT_EQ(createCredential("payroll", oxsso::kWebResource, "alice"), 0u);
    store->setFlag(bob.id, kSsoUser, true);
    ASSERT_EQ(createCredential("wiki", oxsso::kWebResource, "bob"), 0u);

    Statement q = store->db().prepare("SELECT sealed_password FROM sso_credentials");
    while (q.step()) EXPECT_EQ(q.text(0).find(kPassword), std::string::npos) << q.text(0);
    ASSERT_EQ(showCredential("payroll", "alice"), 0u);
    EXPECT_EQ(texts(oxattr::kResourcePassword), std::vector<std::string>{kPassword});
    EXPECT_EQ(texts(oxattr::kResourceUserId), std::vector<std::string>{"svc-alice"});

    // Alice's sealed password copied onto Bob's row does not open there; the show names the
    // resource and reveals nothing.
    store->db().exec(
        "UPDATE sso_credentials SET sealed_password = (SELECT sealed_password FROM sso_credentials c"
        " JOIN principals p ON p.id = c.principal_ref WHERE p.login_id = 'alice')"
        " WHERE principal_ref = (SELECT id FROM principals WHERE login_id = 'bob')");
    EXPECT_EQ(showCredential("wiki", "bob"), kSsoPasswordUnreadable);
    EXPECT_NE(detail().find("wiki"), std::string::npos) << detail();
    EXPECT_EQ(run(oxcmd::kResourceCredList, {{oxattr::kUserId, "bob"}}), kSsoPasswordUnreadable);
    EXPECT_TRUE(texts(oxattr::kResourceId).empty());

    // A server with another master key cannot read them; one without a key seals nothing.
    key.setForTesting(keyBytes(10));
    EXPECT_EQ(showCredential("payroll", "alice"), kSsoPasswordUnreadable);
    server.masterKey = nullptr;
    EXPECT_EQ(createCredential("wiki", oxsso::kWebResource, "alice"), kMasterKeyUnusable);
}

TEST_F(SsoServerCommands, OnlySingleSignOnUsersHoldCredentials) {
    ASSERT_EQ(run(oxcmd::kResourceCreate, {{oxattr::kResourceId, "payroll"}}), 0u);
    ASSERT_EQ(run(oxcmd::kResourceGroupCreate, {{oxattr::kResourceGroupId, "finance"}}), 0u);
    EXPECT_EQ(createCredential("payroll", oxsso::kWebResource, "bob"), kNotSsoUser);
    ASSERT_EQ(createCredential("payroll", oxsso::kWebResource, "alice"), 0u);
    ASSERT_EQ(createCredential("finance", oxsso::kResourceGroup, "alice"), 0u);
    EXPECT_EQ(credentialRows(), 2);

    // Clearing the flag takes the user's credentials away; so does leaving the domain.
    ASSERT_EQ(run(oxcmd::kUserModGsoUser, {{oxattr::kLoginId, "alice"}}), 0u);  // gsouser absent: false
    EXPECT_EQ(credentialRows(), 0);
    store->setFlag(alice.id, kSsoUser, true);
    ASSERT_EQ(createCredential("payroll", oxsso::kWebResource, "alice"), 0u);
    RVObject remove = request({{oxattr::kLoginId, "alice"}});
    remove.addBooleanValue(oxattr::kRegistry, false);
    ASSERT_EQ(run(oxcmd::kUserDelete, remove), 0u);
    EXPECT_EQ(credentialRows(), 0);
}

TEST_F(SsoServerCommands, DeletingAResourceTakesItsCredentialsAndMembershipsAlong) {
    ASSERT_EQ(run(oxcmd::kResourceCreate, {{oxattr::kResourceId, "payroll"}}), 0u);
    // Web resources and groups have a namespace each.
    ASSERT_EQ(run(oxcmd::kResourceGroupCreate, {{oxattr::kResourceGroupId, "payroll"}}), 0u);
    ASSERT_EQ(run(oxcmd::kResourceGroupModifyAddRes, {{oxattr::kResourceGroupId, "payroll"}, {oxattr::kResourceId, "PAYROLL"}}),
              0u);
    ASSERT_EQ(createCredential("payroll", oxsso::kWebResource, "alice"), 0u);
    ASSERT_EQ(createCredential("payroll", oxsso::kResourceGroup, "alice"), 0u);

    ASSERT_EQ(run(oxcmd::kResourceDelete, {{oxattr::kResourceId, "payroll"}}), 0u);
    EXPECT_EQ(credentialRows(), 1);
    ASSERT_EQ(run(oxcmd::kResourceGroupShow, {{oxattr::kResourceGroupId, "payroll"}}), 0u);
    EXPECT_TRUE(texts(oxattr::kResourceId).empty());
    ASSERT_EQ(run(oxcmd::kResourceCredList, {{oxattr::kUserId, "alice"}}), 0u);
    EXPECT_EQ(texts(oxattr::kResourceType), std::vector<std::string>{oxsso::kResourceGroup});
}

TEST_F(SsoServerCommands, ServersAreFoundByNameAndOnlyThisOneAnswersTasks) {
    RVObject other = request({{oxattr::kServerId, "webseal-1"}, {oxattr::kHost, "web1.example"}});
    other.addIntegerValue(oxattr::kPort, 7234);
    other.addBooleanValue(oxattr::kListen, true);
    ASSERT_EQ(run(oxcmd::kServerRestore, other), 0u);
    ASSERT_EQ(run(oxcmd::kServerList), 0u);
    EXPECT_EQ(texts(oxattr::kServerId), (std::vector<std::string>{"oxmgrd-test", "webseal-1"}));
    ASSERT_EQ(run(oxcmd::kServerShow, {{oxattr::kServerId, "WEBSEAL-1"}}), 0u);
    EXPECT_EQ(texts(oxattr::kHost), std::vector<std::string>{"web1.example"});
    EXPECT_EQ(reply.payload().integerValue(oxattr::kPort), 7234u);

    const struct {
        std::uint32_t code;
        const char* server;
        std::uint32_t status;
    } cases[] = {
        {oxcmd::kServerPerformTask, "oxmgrd-TEST", 0},   // its own name, in any case
        {oxcmd::kServerPerformTask, "", 0},              // the one answering
        {oxcmd::kServerPerformTask, "webseal-1", kServerUnreachable},
        {oxcmd::kServerPerformTask, "nowhere", kServerUnknown},
        {oxcmd::kServerGetTaskList, "webseal-1", kServerUnreachable},
        {oxcmd::kServerGetTaskList, "nowhere", kServerUnknown},
        {oxcmd::kServerReplicate, "oxmgrd-test", 0},
        {oxcmd::kServerReplicate, "webseal-1", kServerUnreachable},
        {oxcmd::kServerReplicate, "nowhere", kServerUnknown},
        {oxcmd::kServerShow, "nowhere", kServerUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code, {{oxattr::kServerId, c.server}, {oxattr::kTask, "help"}}), c.status)
            << c.code << " " << c.server;
    // A secure domain's store does not register the management server; it is known all the same.
    store->db().exec("DELETE FROM servers WHERE name = 'oxmgrd-test'");
    ASSERT_EQ(run(oxcmd::kServerList), 0u);
    EXPECT_EQ(texts(oxattr::kServerId), (std::vector<std::string>{"oxmgrd-test", "webseal-1"}));
    ASSERT_EQ(run(oxcmd::kServerShow, {{oxattr::kServerId, ""}}), 0u);
    EXPECT_EQ(texts(oxattr::kServerId), std::vector<std::string>{"oxmgrd-test"});
    EXPECT_EQ(reply.payload().integerValue(oxattr::kPort), 7135u);
}

TEST_F(SsoServerCommands, TasksAnswerWithLinesAttributesAndAPluginStatus) {
    const struct {
        const char* text;
        std::uint32_t status;
    } cases[] = {
        {"help", 0},
        {"HELP trace", 0},
        {"help nothing", kTaskUnknown},
        {"", kTaskUnknown},
        {"frobnicate now", kTaskUnknown},
        {"trace", kTaskInvalid},
        {"trace show extra", kTaskInvalid},
        {"trace set bca.32 4", kTaskInvalid},
        {"trace set nosuch 4", kTaskInvalid},
        {"trace set bca 10", kTaskInvalid},
        {"audit 0", kTaskInvalid},
        {"audit 3", 0},
        {"server show nowhere", kServerUnknown},
        {"server show oxmgrd-test", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(task(c.text), c.status) << c.text;

    EXPECT_EQ(task("trace set rvc.5 7"), 0u);
    EXPECT_EQ(task("trace show"), 0u);
    std::vector<std::string> lines = texts(oxattr::kResults);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "rvc.5 = 7"), lines.end());
    AznAttrList out;
    ASSERT_TRUE(reply.payload().attrListValue(oxattr::kOutData, out));
    ASSERT_NE(out.value("rvc", 5), nullptr);
    EXPECT_EQ(out.value("rvc", 5)->ulong, 7u);
    rv_svc_set_level(rvc_svc_handle, 5, 0);

    runtime.stats.record(oxcmd::kResourceShow, 0, 1.0);
    runtime.stats.record(oxcmd::kResourceShow, kSsoResourceUnknown, 3.0);
    EXPECT_EQ(task("stats"), 0u);
    lines = texts(oxattr::kResults);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "13503 resourceShow: 2 answered, 1 failed, 2.000 ms average"),
              lines.end());
    ASSERT_TRUE(reply.payload().attrListValue(oxattr::kOutData, out));
    ASSERT_NE(out.find("resourceShow"), nullptr);
    EXPECT_EQ(out.value("resourceShow", 0)->ulong, 2u);
    EXPECT_EQ(out.value("resourceShow", 1)->ulong, 1u);

    ASSERT_EQ(run(oxcmd::kServerGetTaskList, {{oxattr::kServerId, ""}}), 0u);
    EXPECT_EQ(texts(oxattr::kTasks), taskUsages());
    EXPECT_EQ(reply.payload().integerValue("outdata_pluginstatus"), 0u);
}

TEST(ServerRegistry, NamesAndVersions) {
    EXPECT_EQ(ownServerName("build7.example.com"), "oxmgrd-build7");
    EXPECT_EQ(ownServerName(""), "oxmgrd-localhost");
    EXPECT_EQ(ownServerName("bad\nhost"), "oxmgrd-localhost");
    EXPECT_EQ(versionNumber("1.2.3"), 10203u);
    EXPECT_EQ(versionNumber("2.0"), 20000u);
    EXPECT_EQ(versionNumber("1.250.0-rc1"), 19900u);
}

}  // namespace

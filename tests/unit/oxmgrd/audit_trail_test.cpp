// The audit trail's guarantees that a live server cannot show: a change and its record commit
// together (a change whose record cannot be written is not made), a refused change is recorded
// after its rollback, and the object is read from the catalogue's request shape.
#include "oxmgrd/commands/audit_trail.h"

#include "runtime/svc/statuses.h"
#include "store_fixture.h"
#include "wire/catalog.h"

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

void mark(CommandContext& ctx, const RVObject&, NamesResponse&) { ctx.store.setSetting("ran", "yes"); }
void markThenFail(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    mark(ctx, request, reply);
    reply.addMsg(oxstatus::kUserUnknown);
}

// Real catalogue codes, so that the object is read as the server reads it.
constexpr CommandSpec kCommands[] = {
    {oxcmd::kUserModDesc, "userModDesc", Access::Administrators, true, mark},
    {oxcmd::kUserDelete, "userDelete", Access::Administrators, true, markThenFail},
    {oxcmd::kUserShow, "userShow", Access::Administrators, false, mark},
};

class AuditTrailTest : public oxmgrd_test::StoreFixture {
protected:
    std::uint32_t run(const Principal& who, std::uint32_t code) {
        NamesCmd cmd(code);
        cmd.payload().addStringValue(oxattr::kLoginId, "plain");
        NamesResponse reply;
        return dispatcher.execute(*store, who, server, cmd, reply, Caller{"192.0.2.9", 0});
    }
    bool ran() {
        Transaction tx(*store, false);
        return store->setting("ran").has_value();
    }
    std::vector<AuditRecord> records() {
        Transaction tx(*store, false);
        return queryAuditRecords(*store, AuditFilter{});
    }

    Dispatcher dispatcher{std::span<const CommandSpec>(kCommands)};
    ServerIdentity server{"T", "1.0"};
};

TEST_F(AuditTrailTest, AChangeAndItsRecordCommitTogetherAndARefusalIsRecordedAfterItsRollback) {
    EXPECT_EQ(run(admin, oxcmd::kUserModDesc), 0u);
    EXPECT_TRUE(ran());
    std::vector<AuditRecord> got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].user, "admin");
    EXPECT_EQ(got[0].address, "192.0.2.9");
    EXPECT_EQ(got[0].command, "userModDesc");
    EXPECT_EQ(got[0].object, "plain");
    EXPECT_TRUE(got[0].ok);

    // Refused by the handler, and by the access rule: rolled back, and recorded all the same.
    {
        Transaction tx(*store, true);
        store->db().exec("DELETE FROM settings WHERE name = 'ran'");
        tx.commit();
    }
    EXPECT_EQ(run(admin, oxcmd::kUserDelete), oxstatus::kUserUnknown);
    EXPECT_EQ(run(plain, oxcmd::kUserModDesc), oxstatus::kNotAuthorized);
    EXPECT_FALSE(ran());
    got = records();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].user, "plain");
    EXPECT_EQ(got[0].status, oxstatus::kNotAuthorized);
    EXPECT_EQ(got[1].command, "userDelete");
    EXPECT_FALSE(got[1].ok);
    EXPECT_EQ(got[1].status, oxstatus::kUserUnknown);

    // Reads leave no record.
    EXPECT_EQ(run(admin, oxcmd::kUserShow), 0u);
    EXPECT_EQ(records().size(), 3u);

    // A change whose record cannot be written is not made.
    {
        Transaction tx(*store, true);
        store->db().exec("DELETE FROM settings WHERE name = 'ran'");
        store->db().exec("DROP TABLE audit_records");
        tx.commit();
    }
    EXPECT_EQ(run(admin, oxcmd::kUserModDesc), oxstatus::kStoreFailure);
    EXPECT_FALSE(ran());
}

TEST_F(AuditTrailTest, TheObjectIsTheRequestsFirstNamingAttributeAndNeverASecret) {
    struct Case {
        std::uint32_t code;
        std::vector<std::pair<const char*, const char*>> request;
        const char* object;
    } cases[] = {
        {oxcmd::kUserCreate, {{"loginid", "bob"}, {"dn", "cn=bob"}, {"pwd", "Secret-1"}}, "bob"},
        {oxcmd::kGroupModAdd, {{"groupid", "staff"}}, "staff"},
        {oxcmd::kAclAttach, {{"objid", "/App"}, {"aclname", "default"}}, "/App"},
        // A policy's value is no name: the user it is for, or none for the global policy.
        {oxcmd::kPolicySetMinPasswordLength, {{"value", "12"}, {"userid", "bob"}}, "bob"},
        {oxcmd::kPolicySetMinPasswordLength, {{"value", "12"}}, ""},
        {oxcmd::kDomainCreate, {{"name", "east"}, {"userid", "east_admin"}, {"password", "Secret-2"}}, "east"},
        {oxcmd::kResourceCredCreate, {{"resourceid", "mail"}, {"resourcepassword", "Secret-3"}}, "mail"},
        {12345678, {{"loginid", "bob"}}, ""},  // not in the catalogue
    };
    for (const Case& c : cases) {
        RVObject request;
        for (const auto& [name, value] : c.request) request.addStringValue(name, value);
        EXPECT_EQ(auditObject(c.code, request), c.object) << c.code;
    }
}

}  // namespace

/*
 * Tests the command dispatcher. A table of CommandSpec rows ties each code to a name, an access
 * rule and a handler, and execute looks up the row, checks the principal against the rule, runs
 * the handler and commits its writes only when the reply is OK. The test handlers store the
 * caller's login id under the "ran" setting, so after each execute the test reads that setting
 * back to learn whether a handler ran and whether its write survived. The standard dispatcher is
 * also checked against the command catalogue, and against requests that only read.
 */
#include "oxmgrd/commands/dispatcher.h"

#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

// The test dispatcher is built from kTestCommands alone, so these codes need only differ from one
// another and from 99999, which the unknown-code case relies on finding in no row.
constexpr std::uint32_t kAny = 90001, kAdmin = 90002, kSelf = 90003, kFailing = 90004, kBroken = 90005,
                        kSometimes = 90006;

// Each handler leaves a mark in the store, so a test can see whether it ran and was committed.
void mark(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    // Writing the setting is the mark: ranAs later finds it only if the dispatcher committed the
    // handler's transaction.
    ctx.store.setSetting("ran", ctx.principal.loginId);
    reply.payload().addStringValue("principal", ctx.principal.loginId.c_str());
}
// Writes the mark and then adds an error status, so the reply is not OK and the test expects the
// write to be rolled back.
void markThenFail(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    mark(ctx, request, reply);
    reply.addMsg(oxstatus::kUserUnknown);
}
// Writes and then throws; the dispatcher turns the StoreError into a kStoreFailure reply, and
// OnlyAnOkReplyIsCommitted checks the write is gone.
void throwStoreError(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    mark(ctx, request, reply);
    throw StoreError(oxstatus::kStoreFailure, "disk full");
}

// A command that writes only when its request says so.
void readSetting(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    // value_or("") answers an empty string when no mark has been stored, so the handler never
    // writes.
    reply.payload().addStringValue("ran", ctx.store.setting("ran").value_or("").c_str());
}
// Passed to readsWhenNot: the kSometimes row runs as a read unless the request carries at least
// one "write" attribute.
bool asksToWrite(const RVObject& request) { return request.length("write") > 0; }

constexpr CommandSpec kTestCommands[] = {
    {kAny, "test.any", Access::AnyPrincipal, true, mark},
    {kAdmin, "test.admin", Access::Administrators, true, mark},
    {kSelf, "test.self", Access::AdministratorsOrSelf, true, mark},
    {kFailing, "test.failing", Access::Administrators, true, markThenFail},
    {kBroken, "test.broken", Access::AnyPrincipal, true, throwStoreError},
    readsWhenNot({kSometimes, "test.sometimes", Access::Administrators, true, readSetting}, asksToWrite),
};

// StoreFixture provides the store, the data directory and the principals plain, admin and deleg,
// plus the admins group.
class DispatcherTest : public oxmgrd_test::StoreFixture {
protected:
    // The reply is reset first so that each check sees only this call's statuses and payload; the
    // loginid attribute is what the AdministratorsOrSelf rule compares with the caller.
    std::uint32_t run(const Principal& who, std::uint32_t code, const char* loginid = nullptr) {
        NamesCmd cmd(code);
        if (loginid) cmd.payload().addStringValue("loginid", loginid);
        reply = NamesResponse();
        return dispatcher.execute(*store, who, server, cmd, reply);
    }
    std::optional<std::string> ranAs() {
        // A read transaction around the lookup; the result is empty when no handler's write was
        // committed.
        Transaction tx(*store, false);
        std::optional<std::string> who = store->setting("ran");
        return who;
    }
    void forget() {
        Transaction tx(*store, true);
        // The mark is deleted in a committed write so that each table case starts with no trace of
        // the one before.
        store->db().exec("DELETE FROM settings WHERE name = 'ran'");
        tx.commit();
    }

    Dispatcher dispatcher{std::span<const CommandSpec>(kTestCommands)};
    // The domain name "T" is what the configuration query answers under "domain".
    ServerIdentity server{"T", "1.0"};
    NamesResponse reply;
};

TEST_F(DispatcherTest, AuthorizationFollowsTheTable) {
    struct Case {
        const char* what;
        const Principal& who;
        std::uint32_t code;
        const char* loginid;
        std::uint32_t status;
    } cases[] = {
        {"any principal", plain, kAny, nullptr, 0},
        {"administrative, by an administrator", admin, kAdmin, nullptr, 0},
        {"administrative, by a plain user", plain, kAdmin, nullptr, oxstatus::kNotAuthorized},
        {"administrative, by a delegator", deleg, kAdmin, nullptr, oxstatus::kNotAuthorized},
        {"self", plain, kSelf, "plain", 0},
        {"self, other case", plain, kSelf, "PLAIN", 0},
        {"someone else", plain, kSelf, "admin", oxstatus::kNotAuthorized},
        {"someone else without a name", plain, kSelf, nullptr, oxstatus::kNotAuthorized},
        {"someone else, by an administrator", admin, kSelf, "plain", 0},
        {"unknown code", admin, 99999, nullptr, oxstatus::kUnknownCommand},
    };
    // For a refused case the reply must carry the refusal as its first status and the mark must be
    // absent; for an accepted one the mark and the "principal" payload both name the caller.
    for (const Case& t : cases) {
        forget();
        EXPECT_EQ(run(t.who, t.code, t.loginid), t.status) << t.what;
        EXPECT_EQ(reply.isOk(), t.status == 0) << t.what;
        if (t.status == 0) {
            EXPECT_EQ(ranAs(), t.who.loginId) << t.what;
            EXPECT_EQ(reply.payload().getStringValue("principal").str(), t.who.loginId) << t.what;
        } else {
            EXPECT_EQ(reply.firstStatus(), t.status) << t.what;
            EXPECT_FALSE(ranAs()) << t.what << ": the handler ran";
        }
    }
}

TEST_F(DispatcherTest, MembershipIsReadAtEveryCommand) {
    // Refused first, then plain is made a member of admins and the same call succeeds: membership
    // is looked up per command, not kept from an earlier one.
    EXPECT_EQ(run(plain, kAdmin), oxstatus::kNotAuthorized);
    {
        Transaction tx(*store, true);
        store->addMember(admins, plain.id);
        tx.commit();
    }
    EXPECT_EQ(run(plain, kAdmin), 0u);
}

TEST_F(DispatcherTest, OnlyAnOkReplyIsCommitted) {
    EXPECT_EQ(run(admin, kFailing), oxstatus::kUserUnknown);
    EXPECT_FALSE(ranAs());

    // A thrown StoreError also rolls back, and the reply then holds only the failure: one status
    // and an empty payload, even though mark had added a "principal" value.
    EXPECT_EQ(run(admin, kBroken), oxstatus::kStoreFailure);
    EXPECT_FALSE(ranAs());
    // The failure replaces whatever the handler had put in the reply.
    EXPECT_EQ(reply.getMsgCount(), 1u);
    EXPECT_TRUE(reply.payload().isEmpty());
}

TEST(DispatcherTable, ACodeMayBeInOnlyOneRow) {
    const CommandSpec a[] = {{1, "a", Access::AnyPrincipal, false, mark}};
    const CommandSpec b[] = {{2, "b", Access::AnyPrincipal, false, mark}, {1, "c", Access::Administrators, false, mark}};
    // Code 1 appears in both spans, so building the dispatcher throws std::logic_error instead of
    // letting one row shadow the other.
    EXPECT_THROW(Dispatcher({std::span<const CommandSpec>(a), std::span<const CommandSpec>(b)}), std::logic_error);
}

TEST_F(DispatcherTest, ConfigurationQueryAnswersAnyPrincipal) {
    // Code 13400 is the configuration query; it must exist in the standard table, be open to any
    // principal and not write.
    const CommandSpec* spec = Dispatcher::standard().find(13400);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->access, Access::AnyPrincipal);
    EXPECT_FALSE(spec->writes);

    NamesCmd cmd(13400);
    EXPECT_EQ(Dispatcher::standard().execute(*store, plain, server, cmd, reply), 0u);
    const RVObject& conf = reply.payload();
    EXPECT_EQ(conf.getStringValue("LDAP").str(), "TRUE");
    for (const char* other : {"active_directory", "active_directory_multidomain", "Keystone"})
        EXPECT_EQ(conf.getStringValue(other).str(), "FALSE") << other;
    EXPECT_EQ(conf.getStringValue("domain").str(), "T");
    EXPECT_EQ(conf.getStringValue("principal").str(), "plain");
}

// A request that only reads takes no write lock (another connection holds it meanwhile) and
// leaves no audit record; the same command's writing request is recorded, refused or not.
TEST_F(DispatcherTest, ARequestThatOnlyReadsRunsAsARead) {
    // Sends kSometimes with or without the "write" attribute, which decides through asksToWrite
    // whether the request runs as a read.
    auto sometimes = [&](const Principal& who, bool write) {
        NamesCmd cmd(kSometimes);
        if (write) cmd.payload().addStringValue("write", "yes");
        reply = NamesResponse();
        return dispatcher.execute(*store, who, server, cmd, reply);
    };
    auto recorded = [&] {
        Transaction tx(*store, false);
        AuditFilter all;
        // count is raised to 1000 so that the size reflects every record the tests can have made.
        all.count = 1000;
        return store->auditRecords(all).size();
    };
    {
        // While another connection holds a write transaction, a read request by an administrator
        // still succeeds, showing that it did not wait for the write lock.
        auto other = oxmgrd::sqlite::SqliteStore::open(dir.file("store.db"), Store::Mode::Existing);
        Transaction writing(*other, true);
        EXPECT_EQ(sometimes(admin, false), 0u);
    }
    const std::size_t before = recorded();
    // A refused read leaves the audit count unchanged; the refused write and the accepted write
    // that follow add one record each, hence before + 2.
    EXPECT_EQ(sometimes(plain, false), oxstatus::kNotAuthorized);
    EXPECT_EQ(recorded(), before);
    EXPECT_EQ(sometimes(plain, true), oxstatus::kNotAuthorized);
    EXPECT_EQ(sometimes(admin, true), 0u);
    EXPECT_EQ(recorded(), before + 2);
}

// The server answers every command of the catalogue, with the catalogue's access rule and write
// flag, so the library, the tool and the server cannot disagree about who may run what.
TEST(StandardDispatcher, AnswersEveryCatalogueCommandAsTheCatalogueSays) {
    for (const oxcat::Command& row : oxcat::commands()) {
        // Commands run in the caller's process must have no row here; every other catalogue row
        // must match by code, name, access rule and write flag.
        if (oxcat::runsLocally(row)) {  // carried out in the caller's process, never sent here
            EXPECT_EQ(Dispatcher::standard().find(row.code), nullptr) << row.method;
            continue;
        }
        const CommandSpec* spec = Dispatcher::standard().find(row.code);
        ASSERT_NE(spec, nullptr) << row.method;
        EXPECT_STREQ(spec->name, row.method);
        EXPECT_EQ(spec->access, accessOf(row.access)) << row.method;
        EXPECT_EQ(spec->writes, row.modifies) << row.method;
    }
}

TEST_F(DispatcherTest, AFailedCommandLeavesNoTrace) {
    // groupModAdd with a known and then an unknown user: all or nothing.
    NamesCmd add(oxcmd::kGroupModAdd);
    add.payload().addStringValue(oxattr::kGroupId, "delegators");
    add.payload().addStringValue(oxattr::kUserId, "plain");
    add.payload().addStringValue(oxattr::kUserId, "nobody");
    // The known user is added before the unknown one fails the command, so mayDelegate staying
    // false shows the whole command was rolled back.
    EXPECT_EQ(Dispatcher::standard().execute(*store, admin, server, add, reply), oxstatus::kUserUnknown);
    EXPECT_FALSE(mayDelegate(*store, plain));
    // Non-administrators are refused before anything runs.
    NamesResponse refused;
    EXPECT_EQ(Dispatcher::standard().execute(*store, plain, server, add, refused), oxstatus::kNotAuthorized);
}

}  // namespace

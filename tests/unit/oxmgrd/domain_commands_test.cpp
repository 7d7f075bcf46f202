// Secure domains in the server: who may manage them, the store each gets, names that must never
// reach a path, and what deleting one leaves on disk (also while a session still holds its store).
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/domain_stores.h"
#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

namespace fs = std::filesystem;

// Builds a DomainRegistry over the fixture's data directory, where domain stores are created under
// "domains", and keeps the management domain, whose identity is the default server identity for
// every command.
class DomainCommands : public oxmgrd_test::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        registry = std::make_unique<DomainRegistry>(DataDir(dir.path()), ServerIdentity{"T", "1.0"},
                                                    oxmgrd_test::kFastHash);
        // The empty name resolves to the management domain.
        management = registry->resolve("");
        ASSERT_TRUE(management);
    }

    using Attrs = std::vector<std::pair<const char*, std::string>>;

    // who defaults to admin and in defaults to the management domain's identity, so a case can
    // swap either one to see how authorization changes.
    std::uint32_t run(std::uint32_t code, const Attrs& attrs = {}, bool registryFlag = false,
                      const Principal* who = nullptr, const ServerIdentity* in = nullptr) {
        NamesCmd cmd(code);
        for (const auto& [name, value] : attrs) cmd.payload().addStringValue(name, value.c_str());
        // Every delete carries the registry flag: with true the domain's store file is removed,
        // with false it is moved to domains/deleted.
        if (code == oxcmd::kDomainDelete) cmd.payload().addBooleanValue(oxattr::kRegistry, registryFlag);
        reply = NamesResponse();
        return Dispatcher::standard().execute(*store, who ? *who : admin, in ? *in : management->identity(), cmd,
                                              reply);
    }
    std::uint32_t create(const std::string& name, const std::string& adminId = "boss",
                         const std::string& password = "Boss-pass-1", const std::string& description = "") {
        return run(oxcmd::kDomainCreate, {{oxattr::kName, name},
                                          {oxattr::kUserId, adminId},
                                          {oxattr::kPassword, password},
                                          {oxattr::kDescription, description}});
    }
    std::uint32_t remove(const std::string& name, bool registryFlag) {
        return run(oxcmd::kDomainDelete, {{oxattr::kName, name}}, registryFlag);
    }
    // Collects every kName value of a domain-list reply, in the order the server gave them.
    std::vector<std::string> list() {
        EXPECT_EQ(run(oxcmd::kDomainList), 0u);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < reply.payload().length(oxattr::kName); ++i)
            out.push_back(reply.payload().getStringValue(oxattr::kName, i).str());
        return out;
    }
    // The names of the files in a folder of the data directory.
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> out;
        std::error_code ec;
        // With an error_code, a folder that does not exist yields an empty list instead of
        // throwing; sorting keeps comparisons independent of directory order.
        for (const auto& e : fs::directory_iterator(dir.file(folder), ec))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<DomainRegistry> registry;
    std::shared_ptr<Domain> management;
    NamesResponse reply;
};

TEST_F(DomainCommands, OnlyAdministratorsOfTheManagementDomainManageDomains) {
    // An identity not obtained from the registry, so it is not the management domain; an
    // administrator in such a session is refused.
    ServerIdentity secure{"Sales", "1.0"};  // an administrator's session in a secure domain
    struct Case {
        const char* what;
        const Principal& who;
        const ServerIdentity* in;
        std::uint32_t status;
    } cases[] = {
        {"management administrator", admin, nullptr, 0},
        {"plain user of the management domain", plain, nullptr, oxstatus::kNotAuthorized},
        {"delegator of the management domain", deleg, nullptr, oxstatus::kNotAuthorized},
        {"administrator in a secure domain", admin, &secure, oxstatus::kNotAuthorized},
    };
    // Every case runs all five domain commands against the name "T". For permitted callers the
    // status may still be an error, such as a name already taken or a domain that cannot be
    // deleted, so only kNotAuthorized is ruled out.
    for (const Case& c : cases) {
        for (std::uint32_t code : {oxcmd::kDomainList, oxcmd::kDomainShow, oxcmd::kDomainCreate,
                                   oxcmd::kDomainModDesc, oxcmd::kDomainDelete}) {
            const std::uint32_t status = run(code, {{oxattr::kName, "T"}}, false, &c.who, c.in);
            if (c.status) EXPECT_EQ(status, c.status) << c.what << " " << code;
            else EXPECT_NE(status, oxstatus::kNotAuthorized) << c.what << " " << code;
        }
    }
}

TEST_F(DomainCommands, CreateMakesAStoreOfItsOwnWithTheFirstAdministrator) {
    ASSERT_EQ(create("Sales", "boss", "Boss-pass-1", "Sales team"), 0u);
    EXPECT_EQ(list(), std::vector<std::string>{"Sales"});
    // Looked up in another case, the domain is still found and reported under the case it was
    // created with.
    ASSERT_EQ(run(oxcmd::kDomainShow, {{oxattr::kName, "SALES"}}), 0u);
    EXPECT_EQ(reply.payload().getStringValue(oxattr::kPobjId).str(), "Sales");
    EXPECT_EQ(reply.payload().getStringValue(oxattr::kPobjDesc).str(), "Sales team");

    const std::vector<std::string> files = filesIn("domains");
    ASSERT_EQ(files.size(), 1u);
    // The store file's name begins with the domain name and a dot; the test fixes nothing after
    // the dot.
    EXPECT_EQ(files[0].rfind("Sales.", 0), 0u) << files[0];
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("domains/" + files[0]).c_str(), &st), 0);
    // The new store is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::shared_ptr<Domain> sales = registry->resolve("sales");
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->name(), "Sales");
    EXPECT_FALSE(sales->identity().managementDomain);
    EXPECT_EQ(sales->identity().domains, registry.get());
    // Borrows a pooled connection to the new domain's own store, in which the first administrator
    // must exist, belong to the administrators group and hold the given password.
    DomainStore db = Domain::borrow(sales);
    ASSERT_TRUE(db);
    Transaction tx(*db, false);
    std::optional<Principal> boss = db->findPrincipal("boss");
    ASSERT_TRUE(boss);
    const char* const administrators[] = {kAdministratorsGroup};
    EXPECT_TRUE(db->isMemberOfAny(boss->id, administrators));
    EXPECT_TRUE(verifyPassword("Boss-pass-1", *db->passwordHash(boss->id)));
    // Each domain has its own users.
    EXPECT_FALSE(db->findPrincipal("admin"));
    // Users do not leak between stores either way: boss is not in the management store and admin
    // is not in Sales.
    Transaction mtx(*store, false);
    EXPECT_FALSE(store->findPrincipal("boss"));
}

TEST_F(DomainCommands, RefusedCreatesLeaveNothingBehind) {
    ASSERT_EQ(create("Sales"), 0u);
    struct Case {
        const char* name;
        const char* adminId;
        const char* password;
        std::uint32_t status;
    } cases[] = {
        {"../escape", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"a/b", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"..", "boss", "pw", oxstatus::kDomainNameInvalid},
        {".hidden", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"-x", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"with space", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"back\\slash", "boss", "pw", oxstatus::kDomainNameInvalid},
        {"SALES", "boss", "pw", oxstatus::kDomainNameTaken},
        {"t", "boss", "pw", oxstatus::kDomainNameTaken},  // the management domain, in another case
        {"Other", "", "pw", oxstatus::kNameInvalid},
        {"Other", "boss", "", oxstatus::kInvalidArgument},
    };
    // Names that could climb out of the folder, hide a file, start like an option, be empty or
    // contain spaces or separators are rejected before any file exists; taken names are matched
    // ignoring case, including the management domain's.
    for (const Case& c : cases) EXPECT_EQ(create(c.name, c.adminId, c.password), c.status) << c.name;
    // The name limit is 64 bytes: 65 'a's are refused and 64 are accepted.
    EXPECT_EQ(create(std::string(65, 'a')), oxstatus::kDomainNameInvalid);
    EXPECT_EQ(create(std::string(64, 'a')), 0u);
    // Sorted ignoring case, so the 64 'a's come before "Sales".
    EXPECT_EQ(list(), (std::vector<std::string>{std::string(64, 'a'), "Sales"}));  // in name order, ignoring case
    EXPECT_EQ(filesIn("domains").size(), 2u);
    // The refused "../escape" left no file above the domains folder.
    EXPECT_FALSE(fs::exists(dir.file("escape")));
}

TEST_F(DomainCommands, DeleteRemovesTheStoreOrKeepsItAside) {
    ASSERT_EQ(create("Kept"), 0u);
    ASSERT_EQ(create("Gone"), 0u);
    const std::vector<std::string> before = filesIn("domains");
    ASSERT_EQ(before.size(), 2u);
    // Picks whichever listed file carries the "Kept." prefix, since the order of the two files is
    // not fixed by their creation order.
    const std::string kept = before[0].rfind("Kept.", 0) == 0 ? before[0] : before[1];

    EXPECT_EQ(remove("kept", false), 0u);
    EXPECT_EQ(remove("GONE", true), 0u);
    // "kept" (flag false) was moved to domains/deleted under the same file name, and "GONE" (flag
    // true) was removed, so the domains folder itself is empty.
    EXPECT_TRUE(filesIn("domains").empty());
    EXPECT_EQ(filesIn("domains/deleted"), std::vector<std::string>{kept});
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(registry->resolve("Kept"));

    // A kept-aside domain is gone from the registry; the management domain cannot be deleted, and
    // a path-like name is rejected before any file is touched.
    EXPECT_EQ(remove("Kept", true), oxstatus::kDomainUnknown);
    EXPECT_EQ(remove("t", true), oxstatus::kManagementDomainFixed);
    EXPECT_EQ(remove("../store.db", true), oxstatus::kDomainNameInvalid);
    EXPECT_TRUE(fs::exists(dir.file("store.db")));
}

TEST_F(DomainCommands, ADeletedDomainsFilesWaitForItsLastConnection) {
    ASSERT_EQ(create("Sales"), 0u);
    std::shared_ptr<Domain> sales = registry->resolve("Sales");
    ASSERT_TRUE(sales);
    // This connection stays lent for the whole test.
    DomainStore held = Domain::borrow(sales);
    ASSERT_TRUE(held);
    // A second connection, given back: it waits idle in the pool, and the delete closes it.
    Domain::borrow(sales).reset();
    EXPECT_EQ(sales->idleConnections(), 1u);
    EXPECT_EQ(sales->openConnections(), 2u);
    const std::string path = sales->storePath();

    // Deleting closes the idle connection and refuses new borrows, but the lent one keeps the
    // store file on disk.
    ASSERT_EQ(remove("Sales", true), 0u);
    EXPECT_TRUE(sales->deleted());
    EXPECT_FALSE(Domain::borrow(sales));  // no new connection
    EXPECT_EQ(sales->idleConnections(), 0u);
    EXPECT_EQ(sales->openConnections(), 1u);  // the lent one alone
    EXPECT_FALSE(registry->resolve("Sales"));
    EXPECT_TRUE(fs::exists(path));  // still in use

    // Made again under the same name: a store of its own, not the old one.
    ASSERT_EQ(create("Sales", "other", "Other-pass-1"), 0u);
    std::shared_ptr<Domain> again = registry->resolve("Sales");
    ASSERT_TRUE(again);
    EXPECT_NE(again->storePath(), path);
    EXPECT_FALSE(again->deleted());

    // Giving back the last lent connection removes the old store and its WAL file; the connection
    // is closed rather than pooled, so nothing remains open.
    held.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_TRUE(fs::exists(again->storePath()));
    EXPECT_EQ(sales->openConnections(), 0u);  // given back after the delete: closed, not pooled
}

TEST_F(DomainCommands, ADeletedDomainWithOnlyIdleConnectionsGoesAtOnce) {
    ASSERT_EQ(create("Sales"), 0u);
    std::shared_ptr<Domain> sales = registry->resolve("Sales");
    ASSERT_TRUE(sales);
    {
        // Two connections at once; the write through a leaves a WAL file, and leaving the block
        // returns both to the pool as idle.
        DomainStore a = Domain::borrow(sales), b = Domain::borrow(sales);
        ASSERT_TRUE(a && b);
        Transaction tx(*a, true);
        a->setSetting("touched", "yes");  // a WAL file beside the store
        tx.commit();
    }
    ASSERT_EQ(sales->idleConnections(), 2u);
    const std::string path = sales->storePath();
    // With no connection on loan, the delete closes both idle ones and removes the store and its
    // WAL file immediately.
    ASSERT_EQ(remove("Sales", true), 0u);
    EXPECT_EQ(sales->openConnections(), 0u);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

TEST_F(DomainCommands, DescriptionsOfSecureDomainsAndOfTheManagementDomain) {
    ASSERT_EQ(create("Sales"), 0u);
    // Domain names are matched ignoring case, and the management domain "T" takes a description
    // like any secure domain.
    EXPECT_EQ(run(oxcmd::kDomainModDesc, {{oxattr::kName, "sales"}, {oxattr::kDescription, "Sellers"}}), 0u);
    EXPECT_EQ(run(oxcmd::kDomainModDesc, {{oxattr::kName, "T"}, {oxattr::kDescription, "Managers"}}), 0u);
    EXPECT_EQ(run(oxcmd::kDomainModDesc, {{oxattr::kName, "Nowhere"}, {oxattr::kDescription, "x"}}), oxstatus::kDomainUnknown);
    EXPECT_EQ(run(oxcmd::kDomainShow, {{oxattr::kName, "Nowhere"}}), oxstatus::kDomainUnknown);

    // Show reports each domain under its stored name along with the description just set.
    for (auto [name, id, description] : {std::tuple{"SALES", "Sales", "Sellers"}, std::tuple{"t", "T", "Managers"}}) {
        ASSERT_EQ(run(oxcmd::kDomainShow, {{oxattr::kName, name}}), 0u) << name;
        EXPECT_EQ(reply.payload().getStringValue(oxattr::kPobjId).str(), id);
        EXPECT_EQ(reply.payload().getStringValue(oxattr::kPobjDesc).str(), description);
    }
    // The management domain is not listed among the secure domains.
    EXPECT_EQ(list(), std::vector<std::string>{"Sales"});
}

}  // namespace

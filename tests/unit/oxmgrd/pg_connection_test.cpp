// The connection to a PostgreSQL store: where a password may come from, parameters that stay
// data, and a database that goes away during a transaction (a private cluster, support/pg_cluster.h).
#include "oxmgrd/store/postgresql/pg_connection.h"
#include "pg_fixture.h"
#include "runtime/svc/statuses.h"
#include "unit/ikm/test_pki.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxmgrd::postgresql;

namespace {

std::uint32_t statusOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const StoreError& e) {
        return e.status();
    }
    return 0;
}

TEST(PgLocation, APasswordComesOnlyFromAPrivateFile) {
    const struct {
        const char* conninfo;
        std::uint32_t status;
    } strings[] = {
        {"postgresql://oxmgrd@db.example/policy?sslmode=verify-full", 0},
        {"host=db.example dbname=policy user=oxmgrd", 0},
        {"postgresql://oxmgrd:secret@db.example/policy", oxstatus::kStoreLocationRefused},
        {"postgresql://oxmgrd@db.example/policy?password=secret", oxstatus::kStoreLocationRefused},
        {"host=db.example password=secret", oxstatus::kStoreLocationRefused},
        {"host=db.example password='' user=x", 0},
        {"host=db.example dbname='unterminated", oxstatus::kStoreLocationRefused},
    };
    for (const auto& c : strings) {
        EXPECT_EQ(statusOf([&] { checkConnectionString(c.conninfo); }), c.status) << c.conninfo;
        try {
            checkConnectionString(c.conninfo);
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << "the message repeats the password";
        }
    }

    testpki::TempDir dir;
    const std::string file = dir.file("pw");
    std::ofstream(file) << "s3cret\nignored\n";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(statusOf([&] { readPasswordFile(file); }), oxstatus::kStoreLocationRefused) << "readable by others";
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(readPasswordFile(file), "s3cret");
    ASSERT_EQ(::symlink(file.c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(statusOf([&] { readPasswordFile(dir.file("link")); }), oxstatus::kStoreLocationRefused) << "through a link";
    EXPECT_EQ(statusOf([&] { readPasswordFile(dir.file("missing")); }), oxstatus::kStoreLocationRefused);

    EXPECT_TRUE(isPostgresLocation("postgresql://x/y"));
    EXPECT_TRUE(isPostgresLocation("postgres://x/y"));
    EXPECT_FALSE(isPostgresLocation("/var/lib/oxmgrd/store.db"));
}

TEST(PgLocation, OnlyNamesThisServerMakesBecomeIdentifiers) {
    EXPECT_EQ(quoteIdentifier("domain_sales_1f"), "\"domain_sales_1f\"");
    for (const char* bad : {"", "Sales", "a-b", "x\"; DROP SCHEMA public; --", "1abc",
                            "a234567890123456789012345678901234567890123456789012345678901234"})
        EXPECT_EQ(statusOf([&] { quoteIdentifier(bad); }), oxstatus::kStoreFailure) << bad;
}

using PgConnectionTest = oxmgrd_test::PgTest;

TEST_F(PgConnectionTest, ParametersStayDataAndATakenNameIsAResult) {
    EXPECT_EQ(statusOf([&] { PgConnection c({cluster()->conninfo(), ""}); }), oxstatus::kStoreConnectionLost)
        << "no password: the server refuses the login";

    PgConnection c(location());
    EXPECT_EQ(c.run("SHOW synchronous_commit").text(0, 0), "on");
    c.exec("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT PRIMARY KEY, n BIGINT)");
    const std::string hostile = "x'); DROP TABLE t; --";
    c.begin(true);
    ASSERT_TRUE(c.runUnlessTaken("INSERT INTO t (name, n) VALUES ($1, $2)", {hostile, "7"}));
    EXPECT_FALSE(c.runUnlessTaken("INSERT INTO t (name, n) VALUES ($1, $2)", {hostile, "8"})) << "name taken";
    // The transaction went on past the refused insert.
    EXPECT_EQ(c.run("INSERT INTO t (name, n) VALUES ($1, NULL)", {std::string("second")}).changed(), 1u);
    c.commit();
    PgResult r = c.run("SELECT name, n FROM t ORDER BY name");
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.text(1, 0), hostile);
    EXPECT_EQ(r.integer(1, 1), 7);
    EXPECT_TRUE(r.isNull(0, 1));
    EXPECT_EQ(statusOf([&] { c.run("SELECT no_such_column FROM t"); }), oxstatus::kStoreFailure);
}

// The database stops in the middle of a transaction: the command fails at once with the status
// that says so, nothing of the transaction runs outside it after a reconnect, and once the
// database is back the same connection serves the next transaction.
TEST_F(PgConnectionTest, ALostConnectionFailsTheTransactionAndIsMadeAgain) {
    PgConnection c(location());
    c.exec("DROP TABLE IF EXISTS lost; CREATE TABLE lost (n BIGINT)");
    c.begin(true);
    c.run("INSERT INTO lost VALUES (1)");
    cluster()->stop();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(statusOf([&] { c.run("INSERT INTO lost VALUES (2)"); }), oxstatus::kStoreConnectionLost);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    cluster()->start();
    EXPECT_EQ(statusOf([&] { c.run("INSERT INTO lost VALUES (3)"); }), oxstatus::kStoreConnectionLost)
        << "a statement of the lost transaction ran on its own";
    EXPECT_FALSE(c.inTransaction());
    c.rollback();
    EXPECT_EQ(c.run("SELECT COUNT(*) FROM lost").integer(0, 0), 0);

    // A commit whose connection is gone fails too, rather than being taken for done.
    c.begin(true);
    c.run("INSERT INTO lost VALUES (4)");
    cluster()->stop();
    EXPECT_EQ(statusOf([&] { c.commit(); }), oxstatus::kStoreConnectionLost);
    cluster()->start();
    EXPECT_EQ(c.run("SELECT COUNT(*) FROM lost").integer(0, 0), 0);

    // Broken between transactions (the database restarted meanwhile): the next transaction
    // begins on a new connection instead of failing once more; while the database is away it
    // fails at once.
    cluster()->stop();
    EXPECT_EQ(statusOf([&] { c.begin(false); }), oxstatus::kStoreConnectionLost);
    cluster()->start();
    c.begin(true);
    c.rollback();
    c.run("SELECT 1");  // connected: the next one breaks at its BEGIN
    cluster()->stop();
    cluster()->start();
    c.begin(true);
    c.run("INSERT INTO lost VALUES (5)");
    c.commit();
    EXPECT_EQ(c.run("SELECT COUNT(*) FROM lost").integer(0, 0), 1);
}

}  // namespace

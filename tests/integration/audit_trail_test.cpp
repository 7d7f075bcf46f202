// The audit trail of a live oxmgrd: changes, refused changes and refused logins are recorded in
// the store with who, from where, what and the outcome; no password reaches the store's files;
// the audit task filters; and records past the retention are pruned at start and as new ones come.
#include "api_support.h"
#include "live_server.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

using namespace oxmgrd_it;

namespace {

constexpr unsigned kLoginFailed = 0x1354A426u;
constexpr unsigned kUserExists = 0x14C01259u;
constexpr unsigned kNotAuthorized = 0x15E40002u;
constexpr unsigned kTaskInvalid = 0x15E4005Du;

using Record = std::map<std::string, std::string>;

// "<id> <time> key=value ..." as the audit task answers; "id" and "time" are keys too.
Record parse(const std::string& line) {
    std::istringstream in(line);
    Record r;
    in >> r["id"] >> r["time"];
    for (std::string word; in >> word;) {
        const std::size_t eq = word.find('=');
        r[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
    }
    return r;
}

// The audit task's records; status receives the task's status (0, or why it was refused).
std::vector<Record> audit(oxadmin_context ctx, const std::string& arguments, unsigned* status = nullptr) {
    unsigned count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const std::string task = "audit " + arguments;
    const oxadmin_boolean ok =
        oxadmin_server_performtask(ctx, "", task.c_str(), nullptr, nullptr, &count, &results, &rsp);
    const std::vector<std::string> lines = take(count, results);
    // A refused task: the library's status, then the task's.
    const unsigned n = oxadmin_response_getcount(rsp);
    const unsigned code = ok ? 0u : n ? oxadmin_response_getcode(rsp, static_cast<int>(n - 1)) : 0xFFFFFFFFu;
    oxadmin_free(rsp);
    if (status) *status = code;
    std::vector<Record> out;
    if (code == 0)
        for (const std::string& line : lines) out.push_back(parse(line));
    return out;
}

// Whether one of records has every field of want.
bool has(const std::vector<Record>& records, const Record& want) {
    for (const Record& r : records) {
        bool all = true;
        for (const auto& [key, value] : want) all = all && r.count(key) && r.at(key) == value;
        if (all) return true;
    }
    return false;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AuditTrail : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << server_.error();
        conf_ = server_.liveClientConf();
        unsigned status = 0;
        admin_ = openContext(conf_, server_.adminUser(), server_.adminPassword(), nullptr, status);
        ASSERT_NE(admin_, nullptr) << std::hex << status;
    }
    void TearDown() override { closeContext(admin_); }

    unsigned createUser(oxadmin_context ctx, const std::string& id, const std::string& password) {
        oxadmin_response rsp = nullptr;
        const std::string dn = "cn=" + id + ",o=Default";
        return codeOf(oxadmin_user_create2(ctx, id.c_str(), dn.c_str(), id.c_str(), "Audited", password.c_str(),
                                           nullptr, OXADMIN_TRUE, OXADMIN_FALSE, &rsp),
                      rsp);
    }

    // Runs sql on the server's store (a second connection, as another process would).
    void sql(const std::string& text) { EXPECT_EQ(server_.storeSql(text), ""); }
    long long count(const std::string& where) {
        return server_.storeNumber("SELECT COUNT(*) FROM audit_records WHERE " + where);
    }

    LiveServer server_;
    std::string conf_;
    oxadmin_context admin_ = nullptr;
};

TEST_F(AuditTrail, ChangesRefusalsAndRefusedLoginsAreRecordedAndNoPasswordReachesTheStore) {
    const std::string passwords[] = {"Created-pass-7391", "Changed-pass-8264", "Guessed-pass-5517", "Sso-pass-6620"};
    ASSERT_EQ(createUser(admin_, "auditee", passwords[0]), 0u);
    EXPECT_EQ(createUser(admin_, "auditee", passwords[0]), kUserExists);
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_user_setpassword(admin_, "auditee", passwords[1].c_str(), &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "mail", "Mail", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssocred_create(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "auditee", "aud", passwords[3].c_str(),
                                            &rsp),
                     rsp),
              0u);
    unsigned status = 0;
    closeContext(openContext(conf_, "auditee", passwords[2], nullptr, status));
    EXPECT_EQ(status, kLoginFailed);
    // A user who is no administrator tries a change.
    oxadmin_context plain = openContext(conf_, "auditee", passwords[1], nullptr, status);
    ASSERT_NE(plain, nullptr) << std::hex << status;
    EXPECT_EQ(createUser(plain, "intruder", passwords[0]), kNotAuthorized);
    closeContext(plain);

    oxadmin_user user = nullptr;
    ASSERT_EQ(codeOf(oxadmin_user_get(admin_, "auditee", &user, &rsp), rsp), 0u);
    oxadmin_free(user);

    const std::vector<Record> records = audit(admin_, "1000");
    const std::string admin = server_.adminUser();
    auto expect = [&](const Record& want) {
        std::string text;
        for (const auto& [k, v] : want) text += k + "=" + v + " ";
        EXPECT_TRUE(has(records, want)) << text;
    };
    expect({{"user", admin}, {"address", "127.0.0.1"}, {"command", "userCreate"}, {"object", "auditee"},
            {"outcome", "ok"}, {"status", "0x00000000"}});
    expect({{"user", admin}, {"command", "userCreate"}, {"object", "auditee"}, {"outcome", "failed"},
            {"status", "0x14C01259"}});
    expect({{"user", admin}, {"command", "userModPwd"}, {"object", "auditee"}, {"outcome", "ok"}});
    expect({{"user", admin}, {"command", "resourceCredCreate"}, {"object", "mail"}, {"outcome", "ok"}});
    expect({{"user", "auditee"}, {"address", "127.0.0.1"}, {"command", "bind"}, {"object", "auditee"},
            {"outcome", "failed"}, {"status", "0x1354A420"}, {"detail", "wrong-password"}});
    expect({{"user", "auditee"}, {"command", "userCreate"}, {"object", "intruder"}, {"outcome", "failed"},
            {"status", "0x15E40002"}});
    // Reads are not changes; a successful login is in the log, not the trail.
    EXPECT_FALSE(has(records, {{"command", "userShow"}}));
    EXPECT_FALSE(has(records, {{"command", "bind"}, {"outcome", "ok"}}));
    // Newest first.
    ASSERT_GE(records.size(), 2u);
    EXPECT_GT(std::stoll(records[0].at("id")), std::stoll(records[1].at("id")));

    // Every byte the store has on disk, the write-ahead log included, and the server's log.
    // (The audit task, the last command, is in the log once every line before it is.)
    std::string files = server_.logWith("code=13204 ");
    for (const std::string& file : server_.storeFiles()) files += bytesOf(file);
    ASSERT_NE(files.find("resourceCredCreate"), std::string::npos);  // the records are there to search
    for (const std::string& password : passwords) EXPECT_EQ(files.find(password), std::string::npos) << password;
}

TEST_F(AuditTrail, TheTaskFiltersByUserObjectTimeAndOutcome) {
    ASSERT_EQ(createUser(admin_, "filtered", "Filtered-pass-1"), 0u);
    EXPECT_EQ(createUser(admin_, "filtered", "Filtered-pass-1"), kUserExists);
    unsigned status = 0;
    // A user id with a space and a percent sign: percent-encoded in the task and its lines.
    closeContext(openContext(conf_, "no such%user", "whatever-1", nullptr, status));
    EXPECT_EQ(status, kLoginFailed);

    struct Case {
        std::string filter;
        std::size_t count;  // records expected
        Record each;        // fields every one has
    };
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string later = std::to_string(now + 3600), earlier = std::to_string(now - 3600);
    const Case cases[] = {
        {"object=FILTERED", 2, {{"object", "filtered"}, {"command", "userCreate"}}},
        {"object=filtered outcome=ok", 1, {{"status", "0x00000000"}}},
        {"object=filtered outcome=failed", 1, {{"status", "0x14C01259"}}},
        {"user=no%20such%25user", 1, {{"user", "no%20such%25user"}, {"detail", "unknown-user"}}},
        {"object=filtered since=" + later, 0, {}},
        {"object=filtered until=" + earlier, 0, {}},
        {"object=filtered since=" + earlier + " until=" + later, 2, {}},
        {"object=filtered since=1970-01-01T00:00:00Z", 2, {}},
        {"1 object=filtered", 1, {{"outcome", "failed"}}},  // the newest
        {"outcome=failed user=" + server_.adminUser(), 1, {{"object", "filtered"}}},
    };
    for (const Case& c : cases) {
        unsigned code = 0;
        const std::vector<Record> got = audit(admin_, c.filter, &code);
        EXPECT_EQ(code, 0u) << c.filter;
        EXPECT_EQ(got.size(), c.count) << c.filter;
        for (const Record& r : got)
            for (const auto& [key, value] : c.each) EXPECT_EQ(r.at(key), value) << c.filter << ": " << key;
    }
    for (const char* wrong : {"outcome=maybe", "since=yesterday", "colour=red", "0", "1001", "user=", "user=%4"}) {
        unsigned code = 0;
        audit(admin_, wrong, &code);
        EXPECT_EQ(code, kTaskInvalid) << wrong;
    }
}

TEST_F(AuditTrail, RecordsPastTheRetentionArePrunedAtStartAndAsNewOnesAreWritten) {
    ASSERT_EQ(server_.stop(), 0);
    std::ofstream(server_.dataDir() + "/oxmgrd.conf", std::ios::app) << "audit-retention = 2\n";
    const long long now = static_cast<long long>(std::time(nullptr));
    const std::string old = std::to_string(now - 3 * 86400), recent = std::to_string(now - 86400);
    auto insert = [&](const std::string& at, int rows, const std::string& object) {
        sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
            ") INSERT INTO audit_records (at, \"user\", address, command, object, ok, status)"
            " SELECT " + at + ", 'someone', '192.0.2.1', 'userCreate', '" + object + "', 1, 0 FROM n");
    };
    insert(old, 250, "expired");
    insert(recent, 3, "kept");
    ASSERT_TRUE(server_.restart()) << server_.error();
    EXPECT_EQ(count("object = 'expired'"), 0);
    EXPECT_EQ(count("object = 'kept'"), 3);

    // While it runs, each new record takes a bounded batch of expired ones with it.
    closeContext(admin_);
    conf_ = server_.liveClientConf();  // the new port
    unsigned status = 0;
    admin_ = openContext(conf_, server_.adminUser(), server_.adminPassword(), nullptr, status);
    ASSERT_NE(admin_, nullptr) << std::hex << status;
    insert(old, 150, "expired");
    ASSERT_EQ(createUser(admin_, "newcomer", "Newcomer-pass-1"), 0u);
    EXPECT_EQ(count("object = 'expired'"), 50);
    ASSERT_EQ(createUser(admin_, "newcomer2", "Newcomer-pass-2"), 0u);
    EXPECT_EQ(count("object = 'expired'"), 0);
    EXPECT_EQ(count("object = 'kept'"), 3);
    EXPECT_EQ(count("object = 'newcomer2' AND ok = 1"), 1);
}

}  // namespace

namespace {

// A server task that only shows something is a read: no record, and no synced write for it. A
// task that changes something is recorded like any change.
TEST_F(AuditTrail, OnlyTasksThatChangeSomethingAreRecorded) {
    const char* tasks = "command = 'serverPerformTask'";
    const long long before = count(tasks);
    ASSERT_GE(before, 0);
    const std::string showing[] = {"stats", "help", "audit 5", "server list", "trace show",
                                   "user lockout " + server_.adminUser()};
    for (const std::string& task : showing)
        EXPECT_EQ(serverTask(admin_, task, {}).status, 0u) << task;
    EXPECT_EQ(count(tasks), before);
    EXPECT_EQ(serverTask(admin_, "user unlock " + server_.adminUser(), {}).status, 0u);
    EXPECT_EQ(count(tasks), before + 1);
}

}  // namespace

// The context functions of the C API against a live oxmgrd: login, the registry query, logout,
// delegated credentials, failures of the server and of the transport, and threads sharing one
// context.
#include "live_server.h"

#include "adminapi/frame/response.h"

#include <oxadmin/oxadmin.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace oxmgrd_it;

namespace {

// A response's first status and the response released.
std::uint32_t firstCode(oxadmin_response rsp) {
    // Reads status 0 and frees the response, so the caller must not use rsp after this call.
    std::uint32_t code = oxadmin_response_getcode(rsp, 0);
    oxadmin_free(rsp);
    return code;
}

class ContextApi : public ::testing::Test {
protected:
    // Copies the client rv.conf, replacing each line that starts with "master-port" (rfind at
    // position 0 is a prefix test) with the server's actual port, for example "master-port =
    // <port()>". Every other line is copied with a newline added.
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        // rv.conf with the ephemeral port, so that port 0 in the calls keeps the configured one.
        std::string conf = server_->readFile(server_->clientRvConf());
        std::istringstream in(conf);
        std::string out;
        for (std::string line; std::getline(in, line);)
            out += (line.rfind("master-port", 0) == 0 ? "master-port = " + std::to_string(server_->port()) : line) + "\n";
        conf = out;
        rvConf_ = server_->dataDir() + "/client/rv-live.conf";
        std::ofstream(rvConf_) << conf;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // Logs in as the administrator; ctx is NULL on failure and rsp holds why.
    oxadmin_boolean login(oxadmin_context* ctx, oxadmin_response* rsp, const char* domain = nullptr,
                          const char* codeset = "UTF8", const char* password = nullptr) {
        return oxadmin_context_create3(server_->adminUser().c_str(),
                                       password ? password : server_->adminPassword().c_str(), domain, codeset,
                                       nullptr, 0, nullptr, nullptr, rvConf_.c_str(), ctx, rsp);
    }

    static LiveServer* server_;
    static std::string rvConf_;
};
LiveServer* ContextApi::server_ = nullptr;
std::string ContextApi::rvConf_;

TEST_F(ContextApi, LoginQueryLogoutAndRelease) {
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(login(&ctx, &rsp), OXADMIN_TRUE) << std::hex << oxadmin_response_getcode(rsp, 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 0), 0u);
    oxadmin_free(rsp);

    EXPECT_STREQ(oxadmin_context_getuserid(ctx), server_->adminUser().c_str());
    EXPECT_STREQ(oxadmin_context_getcodeset(ctx), "UTF8");
    EXPECT_EQ(oxadmin_context_getmgmtsvrport(ctx), server_->port());
    EXPECT_STREQ(oxadmin_context_getmgmtsvrhost(ctx), "localhost");

    // Starts at 99 so the test can tell that the call wrote 1.
    unsigned int registry = 99;
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_TRUE);
    EXPECT_EQ(registry, 1u);  // the built-in registry is DN-based
    oxadmin_free(rsp);

    EXPECT_EQ(oxadmin_context_delete(ctx, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    // Logged out but still allocated: a command now fails with a status, and the release is safe.
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_FALSE);
    EXPECT_NE(firstCode(rsp), 0u);
    oxadmin_free(ctx);
}

TEST_F(ContextApi, RefusedLoginsAndBadArguments) {
    // Starts as a non-null placeholder so the test can see that a failed login writes NULL into
    // ctx.
    oxadmin_context ctx = reinterpret_cast<oxadmin_context>(0x1);
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(login(&ctx, &rsp, nullptr, "UTF8", "wrong password"), OXADMIN_FALSE);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(firstCode(rsp), 0x1354A426u);

    // Code set names are matched exactly: lower case, hyphenated, upper-case "LOCAL" and empty are
    // all refused. The response then reports its code set as "local".
    for (const char* codeset : {"utf8", "UTF-8", "LOCAL", ""}) {
        EXPECT_EQ(login(&ctx, &rsp, nullptr, codeset), OXADMIN_FALSE);
        EXPECT_STREQ(rsp->codesetName.getChars(), "local") << codeset;
        EXPECT_EQ(firstCode(rsp), 0x1005B38Au);
    }
    // A NULL user with no response pointer must still just return FALSE.
    EXPECT_EQ(oxadmin_context_create3(nullptr, "x", nullptr, "UTF8", nullptr, 0, nullptr, nullptr, rvConf_.c_str(), &ctx,
                                      nullptr),
              OXADMIN_FALSE);
    std::string missing = server_->dataDir() + "/no-such-rv.conf";
    // "local" is a valid code set here; the failure comes from the missing configuration file.
    EXPECT_EQ(oxadmin_context_create3("a", "b", nullptr, "local", nullptr, 0, nullptr, nullptr, missing.c_str(), &ctx,
                                      &rsp),
              OXADMIN_FALSE);
    EXPECT_NE(firstCode(rsp), 0u);
}

TEST_F(ContextApi, DomainNamesResolveThroughTheConfiguration) {
    // NULL, "" and the two slash-wrapped names, one written in lower case and one in upper case,
    // all resolve to "Default". "default" is kept as typed but still counts as the management
    // domain.
    struct Case { const char* domain; const char* want; oxadmin_boolean mgmt; } cases[] = {
        {nullptr, "Default", OXADMIN_TRUE},
        {"", "Default", OXADMIN_TRUE},
        {"/domainlocal/", "Default", OXADMIN_TRUE},
        {"/DOMAINMANAGEMENT/", "Default", OXADMIN_TRUE},
        {"default", "default", OXADMIN_TRUE},  // differs only in case: still the management domain
    };
    for (const auto& c : cases) {
        oxadmin_context ctx = nullptr;
        oxadmin_response rsp = nullptr;
        oxadmin_boolean ok = login(&ctx, &rsp, c.domain);
        oxadmin_free(rsp);
        // A failed login records the failure and moves on, so the remaining cases still run; rsp
        // has already been freed at this point.
        if (!ok) {
            ADD_FAILURE() << "login to " << (c.domain ? c.domain : "NULL") << " failed";
            continue;
        }
        EXPECT_STREQ(oxadmin_context_getdomainid(ctx), c.want);
        EXPECT_STREQ(oxadmin_context_getmgmtdomainid(ctx), "Default");
        EXPECT_EQ(oxadmin_context_domainismanagement(ctx), c.mgmt);
        oxadmin_context_delete(ctx, &rsp);
        oxadmin_free(rsp);
        oxadmin_free(ctx);
    }
    // A NULL context returns FALSE.
    EXPECT_EQ(oxadmin_context_domainismanagement(nullptr), OXADMIN_FALSE);
}

TEST_F(ContextApi, DelegatedCredentialSetReplaceClear) {
    ASSERT_EQ(server_->addUser("alice", "Alice-pass-1"), 0);
    std::vector<std::uint8_t> cred = server_->credential("alice");
    ASSERT_FALSE(cred.empty());
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(login(&ctx, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    unsigned int registry = 0;

    EXPECT_EQ(oxadmin_context_setdelcred(ctx, cred.data(), static_cast<unsigned>(cred.size()), &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    EXPECT_EQ(oxadmin_context_hasdelcred(ctx), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_TRUE) << std::hex << oxadmin_response_getcode(rsp, 0);
    oxadmin_free(rsp);

    std::vector<std::uint8_t> forged = cred;
    forged[forged.size() / 2] ^= 0x01;
    EXPECT_EQ(oxadmin_context_setdelcred(ctx, forged.data(), static_cast<unsigned>(forged.size()), &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_FALSE);
    EXPECT_NE(firstCode(rsp), 0u);

    EXPECT_EQ(oxadmin_context_setdelcred(ctx, cred.data(), 0, &rsp), OXADMIN_FALSE);  // length 0: refused, cleared
    EXPECT_EQ(firstCode(rsp), 0x10652065u);
    EXPECT_EQ(oxadmin_context_hasdelcred(ctx), OXADMIN_FALSE);
    // NULL data with a non-zero length gets a different status from the zero-length case.
    EXPECT_EQ(oxadmin_context_setdelcred(ctx, nullptr, 4, &rsp), OXADMIN_FALSE);
    EXPECT_EQ(firstCode(rsp), 0x1005B38Au);

    // After the credential is cleared, commands run as the logged-in administrator again and
    // succeed.
    EXPECT_EQ(oxadmin_context_cleardelcred(ctx, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}

TEST_F(ContextApi, ThreadsShareOneContext) {
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(login(&ctx, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads make 25 calls each, 100 commands in total, on the same context. failures is
    // atomic because all threads increment it; each call must succeed and report registry 1.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                unsigned int registry = 0;
                oxadmin_response r = nullptr;
                if (oxadmin_context_getuserreg(ctx, &registry, &r) != OXADMIN_TRUE || registry != 1) ++failures;
                oxadmin_free(r);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}

TEST_F(ContextApi, ClientOfAnotherDomainIsRefused) {
    LiveServer other;
    ASSERT_TRUE(other.ok()) << other.error();
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    // The key database and stash of a second server's administrator client, sent with this
    // server's rv-live.conf and credentials, must be refused, and ctx must stay NULL.
    std::string kdb = other.dataDir() + "/client/" + other.adminUser() + ".kdb";
    std::string sth = other.dataDir() + "/client/" + other.adminUser() + ".sth";
    EXPECT_EQ(oxadmin_context_create3(server_->adminUser().c_str(), server_->adminPassword().c_str(), nullptr, "UTF8",
                                      nullptr, 0, kdb.c_str(), sth.c_str(), rvConf_.c_str(), &ctx, &rsp),
              OXADMIN_FALSE);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_NE(firstCode(rsp), 0u);
}

// Runs last in this binary: it needs servers of its own to take down.
// The server closes a session idle past its read time-out; the context's next command makes the
// session again (connection and login, with what the context holds) and goes through.
TEST(ContextApiFailures, AContextIdlePastTheReadTimeOutKeepsWorking) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The server is stopped, the one-second read-timeout is appended to its configuration file,
    // and the restart then uses the new setting.
    ASSERT_EQ(server.stop(), 0);
    std::ofstream(server.dataDir() + "/oxmgrd.conf", std::ios::app) << "read-timeout = 1\n";
    ASSERT_TRUE(server.restart()) << server.error();

    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    // The unmodified client rv.conf is used here, so the port is passed explicitly.
    ASSERT_EQ(oxadmin_context_create3(server.adminUser().c_str(), server.adminPassword().c_str(), nullptr, "UTF8",
                                      nullptr, server.port(), nullptr, nullptr, server.clientRvConf().c_str(), &ctx,
                                      &rsp),
              OXADMIN_TRUE);
    oxadmin_free(rsp);
    // 1.6 seconds is longer than the one-second read timeout, so the server has closed the idle
    // session by the time of the next command.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    unsigned int registry = 0;
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_TRUE) << std::hex << firstCode(rsp);
    oxadmin_free(rsp);
    rsp = nullptr;
    EXPECT_EQ(registry, 1u);
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
    // Counts every occurrence of the administrator's bind line; searching from at + 1 moves past
    // each match.
    auto binds = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = text.find("bind user=sec_master"); at != std::string::npos;
             at = text.find("bind user=sec_master", at + 1))
            ++n;
        return n;
    };
    const std::string log = server.logOnce([&](const std::string& text) { return binds(text) >= 2; });
    // Exactly two binds are expected; a third would mean the context reconnected more than once.
    EXPECT_EQ(binds(log), 2u) << log;  // the login and the one that made the session again
}

TEST(ContextApiFailures, DeadOrMissingServerGivesAStatusNotAHang) {
    // Nothing listens on a port that was just closed.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    unsigned int deadPort = ntohs(a.sin_port);
    close(s);

    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    // The explicit host and the dead port override the configuration, and the call must return
    // FALSE with a status.
    EXPECT_EQ(oxadmin_context_create3(server.adminUser().c_str(), server.adminPassword().c_str(), nullptr, "UTF8",
                                      "127.0.0.1", deadPort, nullptr, nullptr, server.clientRvConf().c_str(), &ctx, &rsp),
              OXADMIN_FALSE);
    EXPECT_NE(firstCode(rsp), 0u);

    ASSERT_EQ(oxadmin_context_create3(server.adminUser().c_str(), server.adminPassword().c_str(), nullptr, "UTF8",
                                      nullptr, server.port(), nullptr, nullptr, server.clientRvConf().c_str(), &ctx,
                                      &rsp),
              OXADMIN_TRUE);
    oxadmin_free(rsp);
    unsigned int registry = 0;
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    EXPECT_EQ(server.stop(), 0);  // the server goes away between two commands
    EXPECT_EQ(oxadmin_context_getuserreg(ctx, &registry, &rsp), OXADMIN_FALSE);
    EXPECT_NE(firstCode(rsp), 0u);
    EXPECT_EQ(registry, 0u);
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}

}  // namespace

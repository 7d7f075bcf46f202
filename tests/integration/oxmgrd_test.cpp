// oxmgrd end to end, through the runtime's transport client: the client kit that init made, a
// TLS connection to the live server, binds, commands and delegated credentials.
#include "live_server.h"

#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/mts/sockets.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr std::uint32_t kNotBound = 0x10652097u;
constexpr std::uint32_t kLoginRefused = 0x1354A420u;
constexpr std::uint32_t kUnknownCommand = 0x15E40001u;
constexpr std::uint32_t kCredentialInvalid = 0x15E40003u;
constexpr std::uint32_t kCredentialExpired = 0x15E40004u;
constexpr std::uint32_t kMayNotDelegate = 0x15E40005u;
constexpr std::uint32_t kShowConfiguration = 13400;

class Login : public MTSAuthnInfo {
public:
    Login(std::string user, std::string password, std::string domain)
        : user_(std::move(user)), password_(std::move(password)), domain_(std::move(domain)) {}
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override {
        userid = user_.c_str();
        password = password_.c_str();
        domain = domain_.c_str();
        return 0;
    }

private:
    std::string user_, password_, domain_;
};

// One client of the live server, configured by the generated rv.conf (its port replaced by the
// ephemeral one).
class Connection {
public:
    // The order matters: the configuration is loaded first, then its port is replaced by the live
    // server's. Login takes the domain from that environment, and the client receives a non-owning
    // pointer to login_. A failed load is recorded, but construction continues.
    Connection(const LiveServer& server, const std::string& user, const std::string& password) {
        EXPECT_EQ(env_.load(server.clientRvConf().c_str()), 0u);
        env_.setServerPort(server.port());
        login_ = std::make_unique<Login>(user, password, env_.getLocalDomainName());
        client_ = std::make_unique<MTSClient>(env_, MTS_AUTHN_PASSWORD, login_.get(), 1, env_.getServer().c_str(),
                                              env_.getServerPort(), 0, 1);
    }
    // Unbinds in every case, including after a refused bind or no bind at all; the bad-login test
    // destroys such connections at the end of each loop turn.
    ~Connection() { client_->unbind(); }

    // The transport's status: 0 when bound, kLoginRefused for any rejected login in these tests.
    std::uint32_t bind() { return client_->bindToServer(); }

    // The transport's status; the decoded reply in out when there is one.
    std::uint32_t sendBytes(const std::vector<std::uint8_t>& request, NamesResponse& out,
                            const std::vector<std::uint8_t>* credential = nullptr) {
        // The request bytes go out exactly as given, with no encoding, which lets the
        // malformed-command test send arbitrary bytes.
        MTSBuffer in(MTSBufferID(517, 1536, 0), request.size(), request.data());
        MTSBuffer reply;
        std::uint32_t status;
        // With a credential the server answers as the credential's user rather than the bound one;
        // the delegation test checks this through the reply's principal.
        if (credential) {
            // The descriptor takes a non-const pointer, so the const is cast away; nothing here
            // writes through it.
            azn_buffer_desc cred{credential->size(), const_cast<std::uint8_t*>(credential->data())};
            status = client_->callAsCred(&cred, in, reply);
        } else {
            status = client_->call(in, reply);
        }
        std::uint32_t decodeStatus = 0;
        // The reply is decoded only when the transport succeeded; otherwise out is left as it was
        // and only the transport status comes back.
        if (status == 0) {
            // A reply that fails to decode is reported together with the decoder's own status.
            EXPECT_TRUE(out.decode(reply.getBuffer(), reply.getLength(), decodeStatus)) << decodeStatus;
        }
        return status;
    }
    std::uint32_t send(const NamesCmd& cmd, NamesResponse& out, const std::vector<std::uint8_t>* credential = nullptr) {
        std::vector<std::uint8_t> bytes;
        std::uint32_t status = 0;
        // An encoding failure is recorded, but whatever bytes were produced are still sent.
        EXPECT_TRUE(cmd.encode(bytes, status));
        return sendBytes(bytes, out, credential);
    }
    // The reply's first status (0 when ok) or the transport's status.
    std::uint32_t outcome(std::uint32_t code, NamesResponse& out, const std::vector<std::uint8_t>* cred = nullptr) {
        // The command carries its code and no arguments.
        NamesCmd cmd(code);
        std::uint32_t status = send(cmd, out, cred);
        // A transport failure wins: after a refused bind, call returns kNotBound and that is the
        // result. Otherwise the reply's first status is used, so code 65000 yields
        // kUnknownCommand.
        return status ? status : out.firstStatus();
    }

private:
    // Members are destroyed in reverse order, so client_ goes before the login_ it points to, and
    // both go before env_.
    MTSEnvironment env_;
    std::unique_ptr<Login> login_;
    std::unique_ptr<MTSClient> client_;
};

// One server for the suite, with a plain user and a delegator besides the administrator.
class OxmgrdTest : public ::testing::Test {
protected:
    // One server serves every test in the suite. If it fails to start, no users are added, and
    // SetUp then fails each test with the server's error.
    static void SetUpTestSuite() {
        server_ = new LiveServer();
        if (!server_->ok()) return;
        // addUser returns 0 on success. Only dora gets --delegator, which the delegation test
        // relies on when bob is refused and dora is honoured.
        bobOk_ = server_->addUser("bob", kBobPassword) == 0;
        doraOk_ = server_->addUser("dora", kDoraPassword, {"--delegator"}) == 0;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // ASSERT in SetUp stops the test body from running against a missing server or missing
        // users.
        ASSERT_TRUE(server_->ok()) << server_->error();
        ASSERT_TRUE(bobOk_ && doraOk_);
    }

    static LiveServer& server() { return *server_; }
    // A failed bind is recorded with the user name, but the connection is still returned, so later
    // calls fail with the transport status instead of crashing.
    std::unique_ptr<Connection> bound(const std::string& user, const std::string& password) {
        auto c = std::make_unique<Connection>(server(), user, password);
        EXPECT_EQ(c->bind(), 0u) << user;
        return c;
    }
    std::unique_ptr<Connection> admin() { return bound(server().adminUser(), server().adminPassword()); }

    static constexpr const char* kBobPassword = "bob-pass-1";
    // Each password is valid only for its own user; the bad-login test sends dora's password for
    // bob.
    static constexpr const char* kDoraPassword = "dora-pass-1";
    static inline LiveServer* server_ = nullptr;
    static inline bool bobOk_ = false, doraOk_ = false;
};

TEST_F(OxmgrdTest, AdministratorBindsAndReadsTheConfiguration) {
    auto c = admin();
    NamesResponse reply;
    ASSERT_EQ(c->outcome(kShowConfiguration, reply), 0u);
    const RVObject& conf = reply.payload();
    // The generated domain has LDAP on and the three other directory kinds off; principal must
    // equal the bound administrator.
    EXPECT_EQ(conf.getStringValue("LDAP").str(), "TRUE");
    for (const char* other : {"active_directory", "active_directory_multidomain", "Keystone"})
        EXPECT_EQ(conf.getStringValue(other).str(), "FALSE") << other;
    EXPECT_EQ(conf.getStringValue("domain").str(), "Default");
    EXPECT_EQ(conf.getStringValue("principal").str(), server().adminUser());
}

// A thousand idle TCP connections and a hundred stalled handshakes do not keep an administrator
// from logging in: connections hold no worker.
TEST_F(OxmgrdTest, IdleAndStalledConnectionsDoNotStopALogin) {
    rlimit files{};  // this test holds more descriptors than the usual soft limit
    // Raises the soft limit toward 4096, but never above the hard limit; setrlimit's result is
    // ignored because the limit is read again below. Example: soft 1024 and hard 1024 stay
    // unchanged, and the test is skipped because 1024 < 1200.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096 && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // The 1,100 held sockets need headroom for the test's own descriptors.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < 1200)
        GTEST_SKIP() << "this test needs 1,200 open files; the limit here is " << files.rlim_cur;
    std::vector<int> held;
    // Connections 0 to 999 stay idle; 1000 to 1099 each send five bytes of a record and then stop.
    for (int i = 0; i < 1100; ++i) {
        int fd = -1;
        ASSERT_EQ(oxmts::connectTcp("127.0.0.1", server().port(), 2000, fd), 0u) << i;
        held.push_back(fd);
        if (i >= 1000) {
            const char hello[] = {0x16, 0x03, 0x01, 0x02, 0x00};  // a ClientHello record that never comes
            // MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE
            // that would end the test process.
            ASSERT_EQ(::send(fd, hello, sizeof hello, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof hello));
        }
    }
    const auto start = std::chrono::steady_clock::now();
    auto c = admin();
    NamesResponse reply;
    EXPECT_EQ(c->outcome(kShowConfiguration, reply), 0u);
    // The admin's bind and command must finish within 5 seconds while all 1,100 sockets are still
    // open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The sockets are closed only after the timing, so every one of them is held during the login.
    for (int fd : held) ::close(fd);
}

// The server holds passwords and keys in memory and never dumps core unless told to.
TEST_F(OxmgrdTest, TheServerDumpsNoCore) {
    // Reads the server process's own limits from Linux procfs.
    std::ifstream limits("/proc/" + std::to_string(server().pid()) + "/limits");
    std::string line, core;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) core = line;
    ASSERT_FALSE(core.empty());
    // After the label, the columns are soft limit, hard limit and unit, split by whitespace.
    // "unlimited" in either column fails the test.
    std::istringstream fields(core.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << core;
    EXPECT_EQ(hard, "0") << core;
}

TEST_F(OxmgrdTest, BadLoginsAreRefusedAlikeAndLeaveNoBind) {
    // The five cases are a wrong password, the right password plus one character, an unknown user,
    // bob with dora's valid password, and both fields empty. All must get the same status.
    struct Case {
        std::string user, password;
    } cases[] = {
        {server().adminUser(), "wrong"},
        {server().adminUser(), server().adminPassword() + "x"},
        {"nobody", server().adminPassword()},
        {"bob", kDoraPassword},
        {"", ""},
    };
    for (const Case& t : cases) {
        Connection c(server(), t.user, t.password);
        EXPECT_EQ(c.bind(), kLoginRefused) << t.user << "/" << t.password;
        // The connection stays, the bind does not: calls are refused.
        NamesResponse reply;
        // The call is refused by the transport as not bound, not by the server's command handling.
        EXPECT_EQ(c.outcome(kShowConfiguration, reply), kNotBound) << t.user;
    }
    // A plain user binds and may read the configuration.
    NamesResponse reply;
    EXPECT_EQ(bound("bob", kBobPassword)->outcome(kShowConfiguration, reply), 0u);
    EXPECT_EQ(reply.payload().getStringValue("principal").str(), "bob");
}

TEST_F(OxmgrdTest, MalformedAndUnknownCommandsAreAnsweredWithAStatus) {
    auto c = admin();
    NamesResponse reply;
    // Four bytes that are no encoded command. Transport status 0 means the server answered, and
    // the failure is carried inside the reply.
    ASSERT_EQ(c->sendBytes({0xde, 0xad, 0xbe, 0xef}, reply), 0u);
    EXPECT_FALSE(reply.isOk());
    EXPECT_GE(reply.firstStatus(), 0x10652070u) << std::hex << reply.firstStatus();  // the decoder's statuses
    EXPECT_LE(reply.firstStatus(), 0x10652074u) << std::hex << reply.firstStatus();

    // Assigning a fresh NamesResponse gives each call an empty reply, so the previous decoded
    // status is not read again.
    EXPECT_EQ(c->outcome(65000, reply = NamesResponse()), kUnknownCommand);
    // The session goes on.
    EXPECT_EQ(c->outcome(kShowConfiguration, reply = NamesResponse()), 0u);
}

TEST_F(OxmgrdTest, DelegatedCredentialsAreHonouredOnlyWhenValidAndFromADelegator) {
    const std::vector<std::uint8_t> forBob = server().credential("bob");
    const std::vector<std::uint8_t> forDora = server().credential("dora");
    // The test treats this credential as expiring within about a second: it sleeps 2.1 seconds and
    // then expects kCredentialExpired.
    const std::vector<std::uint8_t> shortLived = server().credential("bob", 1);
    ASSERT_FALSE(forBob.empty());
    ASSERT_FALSE(forDora.empty());
    ASSERT_FALSE(shortLived.empty());
    std::vector<std::uint8_t> tampered = forBob;
    // Flips the low bit of the middle byte; for a 200-byte credential that is byte 100.
    tampered[tampered.size() / 2] ^= 0x01;

    auto dora = bound("dora", kDoraPassword);
    auto bob = bound("bob", kBobPassword);
    auto admin = this->admin();
    NamesResponse reply;
    ASSERT_EQ(dora->outcome(kShowConfiguration, reply, &forBob), 0u);
    EXPECT_EQ(reply.payload().getStringValue("principal").str(), "bob");
    // The administrator was not added with --delegator, yet is honoured too.
    ASSERT_EQ(admin->outcome(kShowConfiguration, reply = NamesResponse(), &forDora), 0u);
    EXPECT_EQ(reply.payload().getStringValue("principal").str(), "dora");

    EXPECT_EQ(dora->outcome(kShowConfiguration, reply = NamesResponse(), &tampered), kCredentialInvalid);
    // bob holds a valid credential but has no delegator flag, so it is refused.
    EXPECT_EQ(bob->outcome(kShowConfiguration, reply = NamesResponse(), &forDora), kMayNotDelegate);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(dora->outcome(kShowConfiguration, reply = NamesResponse(), &shortLived), kCredentialExpired);
    // A refusal changes nothing about the sender's own session.
    EXPECT_EQ(dora->outcome(kShowConfiguration, reply = NamesResponse()), 0u);
    EXPECT_EQ(reply.payload().getStringValue("principal").str(), "dora");
}

TEST(OxmgrdInit, MakesAPrivateDomainOnceAndNeverWritesThePasswordInClear) {
    // A server of its own, separate from the suite's shared one, because init is examined from
    // scratch.
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    namespace fs = std::filesystem;
    struct stat st {};
    ASSERT_EQ(::stat(server.dataDir().c_str(), &st), 0);
    // The data directory must be exactly owner-only: 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> names{"ca.kdb", "ca.sth", "server.kdb", "server.sth", "master.key", "oxmgrd.conf",
                                   "client/sec_master.kdb", "client/sec_master.sth", "client/rv.conf"};
    // A local store file exists only when the store is not PostgreSQL.
    if (!onPostgres()) names.push_back("store.db");
    for (const std::string& name : names) {
        const std::string path = server.dataDir() + "/" + name;
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 077, 0u) << name << " is open to group or others";
    }
    // Every regular file under the data directory is searched for the admin password in clear.
    // storeFiles covers the store's files as well.
    for (const auto& entry : fs::recursive_directory_iterator(server.dataDir())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(server.readFile(entry.path().string()).find(server.adminPassword()), std::string::npos)
            << entry.path();
    }
    for (const std::string& file : server.storeFiles())
        EXPECT_EQ(server.readFile(file).find(server.adminPassword()), std::string::npos) << file;

    // A second init on the same directory must exit 1 with the status text. The bind with the
    // original password below shows the domain was left intact.
    ToolRun again = runOxmgrd({"init", "--data", server.dataDir(), "--password", "another-one"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_NE(again.output.find("0x15E4000B"), std::string::npos) << again.output;
    // The domain in place still works.
    Connection c(server, server.adminUser(), server.adminPassword());
    EXPECT_EQ(c.bind(), 0u);
}

TEST(OxmgrdLifecycle, SigtermStopsCleanlyAndTheLogHoldsEventsButNoSecret) {
    // An own server, because stop ends it and its log is read afterwards.
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string userPassword = "carol-Secret-77";
    const std::string wrongPassword = "not-Carols-password-99";
    ASSERT_EQ(server.addUser("carol", userPassword, {"--admin"}), 0);
    const std::vector<std::uint8_t> credential = server.credential("carol");
    ASSERT_FALSE(credential.empty());
    {
        Connection ok(server, "carol", userPassword);
        ASSERT_EQ(ok.bind(), 0u);
        NamesResponse reply;
        // carol, made with --admin, presents a credential issued for herself.
        EXPECT_EQ(ok.outcome(kShowConfiguration, reply, &credential), 0u);
        Connection refused(server, "carol", wrongPassword);
        EXPECT_EQ(refused.bind(), kLoginRefused);
    }
    EXPECT_EQ(server.stop(), 0);
    // A clean stop removes the port file that the running server keeps in the data directory.
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() + "/oxmgrd.port"));

    const std::string log = server.readFile(server.logFile());
    // Each event fragment must appear somewhere in the log; the failure message prints the whole
    // log.
    for (const char* event : {" start version=", "bind user=carol peer=127.0.0.1:", "refused status=0x1354A420",
                              "command principal=carol code=13400 status=0x00000000", "credential issued user=carol",
                              " stop\n"})
        EXPECT_NE(log.find(event), std::string::npos) << event << "\n" << log;
    // Neither the admin's password, carol's password nor the wrong password may appear in the log.
    for (const std::string& secret : {server.adminPassword(), userPassword, wrongPassword})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // The credential, minus its first four bytes, is searched for in the log as a raw byte string.
    EXPECT_EQ(log.find(std::string(credential.begin() + 4, credential.end())), std::string::npos);
}

}  // namespace

// The local context and its protocol: which commands it carries out in-process, how its handler
// offers them to plug-ins and turns their answers into replies, and what it does to the calling
// thread's cancellation state. The remote protocol refuses the same codes.
#include "adminapi/config/cmd_handler_pi.h"
#include "adminapi/config/local_command_protocol.h"
#include "adminapi/frame/context.h"
#include "adminapi/protocol/mts_command_protocol.h"
#include "local_fixture.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "support/stub_server.h"
#include "wire/catalog.h"

#include <oxadmin/oxadmin.h>

#include <pthread.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kInvalid = 0x1005B38Au;
constexpr std::uint32_t kNotSupported = 0x14C521ADu;
constexpr std::uint32_t kNotHandled = 0x14C0112Du;

// The command codes the local protocol carries out in-process.
constexpr unsigned short kLocalCodes[] = {13803, 13804, 13805, 13806, 13807, 13808,
                                          13809, 13810, 13811, 13812, 13813};

using LocalContext = localcfg::LocalInstall;

TEST_F(LocalContext, IsMadeWithoutIdentityAndRefusesWhatItCannotCarryOut) {
    oxadmin_context ctx = nullptr;
    Response rsp;
    // A local context needs no user, password or domain; the response holds no messages and
    // reports the codeset "local".
    ASSERT_EQ(oxadmin_context_createlocal(nullptr, nullptr, nullptr, "UTF8", &ctx, rsp.out()), OXADMIN_TRUE);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(rsp.ok());
    EXPECT_EQ(rsp.count(), 0u);
    EXPECT_EQ(rsp.codeset(), "local");
    // With no identity the protocol's user ID is empty and there is no management server host.
    EXPECT_STREQ(ctx->protocol->getUserID().getChars(), "");
    EXPECT_EQ(oxadmin_context_getmgmtsvrhost(ctx), nullptr);

    const unsigned char cred[] = {1, 2, 3};
    // Setting delegated credentials on a local context is refused with kNotSupported.
    EXPECT_EQ(oxadmin_context_setdelcred(ctx, cred, sizeof cred, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kNotSupported);

    // Not a local command: answered without reaching the handler.
    oxadmin_user user = nullptr;
    EXPECT_EQ(oxadmin_user_get(ctx, "anyone", &user, rsp.out()), OXADMIN_FALSE);
    // The refusal comes from the protocol, since the user command is not among the local codes.
    EXPECT_EQ(rsp.code(), kNotSupported);
    oxadmin_free(ctx);
}

TEST_F(LocalContext, CreationFailures) {
    oxadmin_context ctx = nullptr;
    Response rsp;
    // Each of these calls has a wrong or missing argument: a lower-case codeset with an identity
    // given, no place for the context, and no response.
    EXPECT_EQ(oxadmin_context_createlocal("u", "p", "d", "utf8", &ctx, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    EXPECT_EQ(rsp.codeset(), "local");
    EXPECT_EQ(oxadmin_context_createlocal("u", "p", "d", "UTF8", nullptr, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    // With no response pointer only the return value shows the refusal.
    EXPECT_EQ(oxadmin_context_createlocal("u", "p", "d", "UTF8", &ctx, nullptr), OXADMIN_FALSE);
    // Without the installation's rv.conf there is no local context either.
    ASSERT_EQ(std::remove(tmp.file("etc/rv.conf").c_str()), 0);
    EXPECT_EQ(oxadmin_context_createlocal(nullptr, nullptr, nullptr, "local", &ctx, rsp.out()), OXADMIN_FALSE);
    // ctx stays null after the failure.
    EXPECT_EQ(ctx, nullptr);
    EXPECT_FALSE(rsp.ok());
}

TEST(LocalProtocol, CarriesOutExactlyTheLocalCodesAndTheRemoteOneRefusesThem) {
    ADMLocalCommandProtocol local;
    // The remote protocol is built with no client, and only canDispatchCommand is called on it.
    MTSCommandProtocol remote(static_cast<MTSClient*>(nullptr));
    for (unsigned short code : kLocalCodes) {
        EXPECT_EQ(local.canDispatchCommand(code), 1) << code;
        // cfgRemoveValue also reaches the management server, for its own file.
        EXPECT_EQ(remote.canDispatchCommand(code), code == 13813 ? 1 : 0) << code;
    }
    // 13802 and 13814 sit just outside the local range and are not taken locally, and neither are
    // the other codes.
    for (unsigned short code : {0, 13800, 13801, 13802, 13814, 13410})
        EXPECT_EQ(local.canDispatchCommand(code), 0) << code;

    NamesCmd configure(oxcmd::kCfgConfigureServer);
    std::unique_ptr<OXCmdResponse> reply(local.sendCommand(&configure));
    // The configure-server command still gets a reply, with kNotSupported as its first status.
    EXPECT_EQ(reply->firstStatus(), kNotSupported);
    // A local command reaches the plug-in, which reports the missing file name.
    NamesCmd set(oxcmd::kCfgSetValue);
    // The caller owns each reply; reset deletes the previous one.
    reply.reset(local.sendCommand(&set));
    EXPECT_EQ(reply->firstStatus(), kInvalid);

    // adminLogin needs no credentials locally: it returns 0 and marks the protocol authenticated
    // until adminLogout.
    EXPECT_EQ(local.isAuthenticated(), 0);
    EXPECT_EQ(local.adminLogin(), 0u);
    EXPECT_EQ(local.isAuthenticated(), 1);
    EXPECT_EQ(local.adminLogout(), 0u);
    EXPECT_EQ(local.isAuthenticated(), 0);
}

// A plug-in that answers as it is told and records what it was asked.
struct Scripted : OXMgmtCmdHandlerPI {
    // The status each callback reports; all are 0 unless a case sets them.
    unsigned long initStatus = 0, closeStatus = 0, handleStatus = 0;
    // accept is what accepts answers, makeReply decides whether handle builds a reply, and
    // replyFails adds a message with status 0x77 to that reply.
    bool accept = true, makeReply = true, replyFails = false;
    // A shared log that the plug-in does not own, so the order of calls across several plug-ins
    // can be checked.
    std::vector<std::string>* log;
    std::string name;
    Scripted(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void initialise(unsigned long& s) override {
        log->push_back(name + ".init");
        s = initStatus;
    }
    void close(unsigned long& s) override {
        log->push_back(name + ".close");
        s = closeStatus;
    }
    int accepts(const NamesCmd&) override { return accept ? 1 : 0; }
    // The reply is allocated with new and handed back through the reference; run below frees it.
    void handle(const long& id, NamesCmd*, OXCmdResponse*& reply, unsigned long& s) override {
        log->push_back(name + ".handle" + std::to_string(id));
        if (makeReply) {
            reply = new NamesResponse;
            if (replyFails) reply->addMsg(0x77u);
        }
        s = handleStatus;
    }
};

TEST(LocalCmdHandler, OffersEachCommandToTheFirstPluginThatAcceptsIt) {
    std::vector<std::string> log;
    // Runs command 13811 through the handler and returns, in order, the reply's ok flag (9 when no
    // reply came back), its first status, and the status the handler gave.
    auto run = [&](AdmLocalCmdHandler& h) {
        NamesCmd cmd(13811);
        OXCmdResponse* reply = nullptr;
        unsigned long status = 0;
        h.handleCmd(0, &cmd, reply, status);
        std::unique_ptr<OXCmdResponse> owned(reply);
        EXPECT_NE(reply, nullptr);
        return std::vector<std::uint32_t>{reply ? static_cast<std::uint32_t>(reply->isOk()) : 9u,
                                          reply ? reply->firstStatus() : 0u, static_cast<std::uint32_t>(status)};
    };
    // Traced through the cases: with no reply and no status, the handler builds a failed reply
    // with kNotHandled in both places. A non-zero status turns an ok reply into a failure. A
    // failed reply keeps its own first status 0x77, while the handler status stays 0x55.
    struct Case {
        const char* what;
        bool accept, makeReply, replyFails;
        unsigned long status;
        std::vector<std::uint32_t> want;  // ok, first status, handler status
    } cases[] = {
        {"nobody accepts", false, true, false, 0, {0, kNotHandled, kNotHandled}},
        {"neither reply nor status", true, false, false, 0, {0, kNotHandled, kNotHandled}},
        {"a status only", true, false, false, 0x55, {0, 0x55, 0x55}},
        {"an ok reply and a status", true, true, false, 0x55, {0, 0x55, 0x55}},
        {"a failed reply and a status", true, true, true, 0x55, {0, 0x77, 0x55}},
        {"an ok reply", true, true, false, 0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdmLocalCmdHandler h;
        auto* first = new Scripted(&log, "a");
        first->accept = c.accept;
        first->makeReply = c.makeReply;
        first->replyFails = c.replyFails;
        first->handleStatus = c.status;
        h.addPlugin(first);
        EXPECT_EQ(run(h), c.want);
    }

    // The second plug-in is asked only when the first declines.
    log.clear();
    AdmLocalCmdHandler h;
    auto* first = new Scripted(&log, "a");
    first->accept = false;
    h.addPlugin(first);
    h.addPlugin(new Scripted(&log, "b"));
    EXPECT_EQ(run(h), (std::vector<std::uint32_t>{1, 0, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"b.handle0"});
}

TEST(LocalCmdHandler, InitialisationStopsAtTheFirstFailureAndCloseReportsTheLast) {
    std::vector<std::string> log;
    {
        AdmLocalCmdHandler h;
        auto* a = new Scripted(&log, "a");
        auto* b = new Scripted(&log, "b");
        auto* c = new Scripted(&log, "c");
        // b fails to initialise, so c is never initialised, the handler stays uninitialised and
        // reports b's status.
        b->initStatus = 5;
        h.addPlugin(a);
        h.addPlugin(b);
        h.addPlugin(c);
        unsigned long status = 0;
        h.initHandler(status);
        EXPECT_EQ(status, 5u);
        EXPECT_FALSE(h.initialised());
    }  // not initialised: nothing closed
    EXPECT_EQ(log, (std::vector<std::string>{"a.init", "b.init"}));

    log.clear();
    {
        AdmLocalCmdHandler h;
        auto* a = new Scripted(&log, "a");
        auto* b = new Scripted(&log, "b");
        auto* c = new Scripted(&log, "c");
        // Two plug-ins fail to close; closeHandler still closes all three in order and reports the
        // status of the last failure, 2.
        a->closeStatus = 1;
        b->closeStatus = 2;
        h.addPlugin(a);
        h.addPlugin(b);
        h.addPlugin(c);
        // status starts at 9 to show that initHandler sets it to 0 on success.
        unsigned long status = 9;
        h.initHandler(status);
        EXPECT_EQ(status, 0u);
        EXPECT_TRUE(h.initialised());
        h.closeHandler(status);
        EXPECT_EQ(status, 2u);
        EXPECT_FALSE(h.initialised());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a.init", "b.init", "c.init", "a.close", "b.close", "c.close"}));
}

TEST(LocalProtocol, RestoresTheCallersCancellationState) {
    // Each state is set on a fresh thread, so the test thread's own state is untouched.
    for (int state : {PTHREAD_CANCEL_ENABLE, PTHREAD_CANCEL_DISABLE}) {
        int seen = -1;
        std::thread([&] {
            pthread_setcancelstate(state, nullptr);
            ADMLocalCommandProtocol local;
            NamesCmd cmd(oxcmd::kCfgGetValue);
            std::unique_ptr<OXCmdResponse> reply(local.sendCommand(&cmd));
            // Setting the state again hands back the one sendCommand left behind, which must be
            // the state set before it.
            pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &seen);
        }).join();
        EXPECT_EQ(seen, state);
    }
}

}  // namespace

/*
 * Drives MTSCommandProtocol over a FakeClient. sendCommand encodes a NamesCmd, hands the bytes to
 * the client and decodes the scripted reply into a response that the caller must delete. The tests
 * check that refused command codes are never sent, that transport failures and bad replies turn
 * into failed responses, and how login, logout and the authentication domain work. They also check
 * how a delegated credential is carried on later calls. The base commandProtocol defaults and its
 * plugin-status check are tested through a minimal subclass and bare NamesResponse objects.
 */
#include "adminapi/protocol/mts_command_protocol.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "unit/protocol/fake_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the encoded bytes of a successful NamesResponse with one string attribute, for use as a
// scripted reply.
std::vector<std::uint8_t> okReply(const char* attr, const char* value) {
    NamesResponse r;
    r.payload().addStringValue(attr, value);
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
    EXPECT_TRUE(r.encode(bytes, status));
    return bytes;
}

TEST(MtsProtocol, RefusedCodesAreNeverSent) {
    FakeClient client;
    MTSCommandProtocol proto(&client);
    client.replyBytes = okReply("x", "y");
    // Each of these codes gets the same refusal status, and client.sent stays empty, so refusal
    // happens before the transport is used.
    for (unsigned code : {0u, 13803u, 13807u, 13812u, 13814u}) {
        NamesCmd cmd(code);
        client.sent.clear();
        OXCmdResponse* r = proto.sendCommand(&cmd);
        EXPECT_FALSE(r->isOk()) << code;
        EXPECT_EQ(r->firstStatus(), 0x14C521ADu) << code;
        EXPECT_TRUE(client.sent.empty()) << code;
        delete r;
    }
    // 13813 lies between two refused codes yet goes through, so refusal is decided code by code
    // rather than by range.
    NamesCmd allowed(13813);
    OXCmdResponse* r = proto.sendCommand(&allowed);
    EXPECT_TRUE(r->isOk());
    EXPECT_FALSE(client.sent.empty());
    // A successful reply is decoded into a NamesResponse whose payload carries the scripted
    // attribute.
    ASSERT_NE(dynamic_cast<NamesResponse*>(r), nullptr);
    EXPECT_EQ(static_cast<NamesResponse*>(r)->payload().getStringValue("x").str(), "y");
    delete r;
}

TEST(MtsProtocol, TransportFailuresAndBadRepliesBecomeStatuses) {
    FakeClient client;
    MTSCommandProtocol proto(&client);
    struct Case { std::uint32_t callStatus; std::vector<std::uint8_t> reply; std::uint32_t want; } cases[] = {
        {0x1354A4F0u, {}, 0x1354A4F0u},         // transport failure passes through
        {0, {}, 0x10652064u},                   // empty reply
        {0, {1, 2, 3}, 0u},                     // garbage: some decoder status
    };
    // A non-zero transport status passes through unchanged, and an empty reply has its own status.
    // Undecodable bytes give some non-zero decoder status whose exact value is not fixed here.
    for (const auto& c : cases) {
        client.callStatus = c.callStatus;
        client.replyBytes = c.reply;
        NamesCmd cmd(13400);
        OXCmdResponse* r = proto.sendCommand(&cmd);
        EXPECT_FALSE(r->isOk());
        if (c.want) {
            EXPECT_EQ(r->firstStatus(), c.want);
        } else {
            EXPECT_NE(r->firstStatus(), 0u);
        }
        delete r;
    }
}

TEST(MtsProtocol, LoginPresentsTheIdentityAndAPlaceholderDomain) {
    FakeClient client;
    MTSCommandProtocol proto(&client);
    EXPECT_EQ(proto.adminLogin2("admin", "pw", ""), 0u);
    EXPECT_EQ(proto.isAuthenticated(), 1);
    // A protocol on a caller's transport leaves its method and authentication alone.
    EXPECT_EQ(client.method, -1);
    EXPECT_EQ(client.info, nullptr);
    client.info = nullptr;

    FakeClient other;
    MTSCommandProtocol proto2(&other);
    other.info = nullptr;
    other.setAuthnInfo(nullptr);
    proto2.setIDPasswordDomain("admin", "pw", "");
    // Reads proto2's stored id, password and domain. An empty domain is replaced by a fixed
    // placeholder text, while a non-empty one passes through as given.
    adminAuthnInfo2 info(&proto2);
    ZUTF8String_6_0 u, p, d;
    info.getAuthnInfo(other, u, p, d);
    EXPECT_EQ(u.str(), "admin");
    EXPECT_EQ(p.str(), "pw");
    EXPECT_EQ(d.str(), "ByyqKqaruEyEusakjv");
    proto2.setIDPasswordDomain("admin", "pw", "Default");
    info.getAuthnInfo(other, u, p, d);
    EXPECT_EQ(d.str(), "Default");

    other.bindStatus = 0x1354A420u;
    // adminLogin returns the bind status unchanged, and a failed bind leaves the protocol
    // unauthenticated.
    EXPECT_EQ(proto2.adminLogin(), 0x1354A420u);
    EXPECT_EQ(proto2.isAuthenticated(), 0);
    other.unbindStatus = 7;
    EXPECT_EQ(proto2.adminLogout(), 7u);
    EXPECT_EQ(proto2.isAuthenticated(), 1);  // a failed logout leaves it counted as logged in
}

TEST(MtsProtocol, DelegatedCredentialIsCopiedReplacedAndCleared) {
    FakeClient client;
    MTSCommandProtocol proto(&client);
    client.replyBytes = okReply("a", "b");
    const unsigned char cred[] = {'c', 'r', 'e', 'd'};
    // The bytes are copied and presented through callAsCred on every later command until they are
    // replaced or cleared.
    EXPECT_EQ(proto.delCredSet(cred, sizeof cred), 0u);
    EXPECT_EQ(proto.isDelCredSet(), 1);
    NamesCmd cmd(13400);
    delete proto.sendCommand(&cmd);
    EXPECT_EQ(client.lastCred, "cred");

    EXPECT_EQ(proto.delCredSet(cred, 0), 0x10652065u);  // length 0 drops the old one too
    EXPECT_EQ(proto.isDelCredSet(), 0);
    delete proto.sendCommand(&cmd);
    EXPECT_EQ(client.lastCred, "");

    // A shorter length replaces the stored credential with only the first two bytes.
    EXPECT_EQ(proto.delCredSet(cred, 2), 0u);
    delete proto.sendCommand(&cmd);
    EXPECT_EQ(client.lastCred, "cr");
    EXPECT_EQ(proto.delCredClear(), 0u);
    EXPECT_EQ(proto.isDelCredSet(), 0);
}

TEST(BaseProtocol, UnsupportedOperationsSaySo) {
    // Overrides only dispatchCommand, so every other call below runs the base class's default
    // behaviour.
    struct Bare : commandProtocol {
        OXCmdResponse* dispatchCommand(NamesCmd*) override { return errorResponse(0x14C521ADu); }
    } bare;
    EXPECT_EQ(bare.adminLogin(), 0x14C521ADu);
    EXPECT_EQ(bare.adminLogout(), 0x14C521ADu);
    EXPECT_EQ(bare.delCredSet(reinterpret_cast<const unsigned char*>("x"), 1), 0x14C521ADu);
    EXPECT_EQ(bare.delCredClear(), 0x14C521ADu);
    EXPECT_EQ(bare.isDelCredSet(), 0);
    EXPECT_EQ(bare.getServer(), nullptr);
    EXPECT_EQ(bare.getServerPort(), 0u);
    // errorResponse is static, and its result must be deleted by the caller.
    OXCmdResponse* r = commandProtocol::errorResponse(0x10652064u);
    EXPECT_FALSE(r->isOk());
    delete r;
}

TEST(BaseProtocol, PluginStatusIsAppendedToTheReply) {
    NamesResponse reply;
    // The plugin status travels as an integer attribute named after the output attribute with
    // azn_admin_svc_pluginstatus appended.
    std::string name = std::string("objoutdata") + azn_admin_svc_pluginstatus;
    reply.payload().addIntegerValue(name.c_str(), 0x1234u);
    // When that attribute is present, two messages are appended: first a fixed status, then the
    // plugin's own status.
    commandProtocol::checkAZNAdminSvcStatus("objoutdata", reply);
    ASSERT_EQ(reply.getMsgCount(), 2u);
    const OXMessage* plugin = reply.getMsg(0);
    const OXMessage* cause = reply.getMsg(1);
    ASSERT_TRUE(plugin && cause);
    EXPECT_EQ(plugin->getStatus(), 0x14C011CEu);
    EXPECT_EQ(cause->getStatus(), 0x1234u);
    NamesResponse clean;
    // Without the attribute the reply is left untouched and still reads as ok.
    commandProtocol::checkAZNAdminSvcStatus("objoutdata", clean);
    EXPECT_TRUE(clean.isOk());
}

}  // namespace

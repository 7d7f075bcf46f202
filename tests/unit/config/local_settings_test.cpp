// The settings, replicas and values of a configuration file changed through the library's
// functions: the forms without a context make a local context, whose plug-in edits the file in
// this process; each change is read back from the file.
#include "adminapi/config/short_names.h"
#include "local_fixture.h"
#include "runtime/ikm/cert_codec.h"
#include "runtime/ikm/ikm_file.h"
#include "runtime/ikm/keydb.h"
#include "runtime/ikm/stash.h"
#include "runtime/svc/paths.h"
#include "runtime/svc/trace.h"
#include "support/stub_server.h"
#include "support/file_text.h"

#include <oxadmin/config.h>
#include <oxadmin/oxadmin.h>

#include <fstream>

namespace {

constexpr std::uint32_t kInvalid = 0x1005B38Au;
constexpr std::uint32_t kListenWithoutPort = 0x15E3A07Au;
constexpr std::uint32_t kKeyFilesMissing = 0x15E3A08Cu;
constexpr std::uint32_t kEntryMissing = 0x15E3A09Eu;
constexpr std::uint32_t kCfgFileFailed = 0x15E3A076u;
constexpr std::uint32_t kReplicaListed = 0x15E3A039u;
constexpr std::uint32_t kReplicaNotListed = 0x15E3A03Au;

// Adds a response holder and a helper that makes a real key database next to the configuration
// file.
class LocalSettings : public localcfg::LocalInstall {
protected:
    Response rsp;

    // The file's key database, made fresh, with its stash; returns its password.
    std::string makeKeyDatabase() {
        const std::string kdb = tmp.file("app.kdb");
        oxikm::IkmFile::create(kdb, 30).close();
        // The database and its stash are written into the configuration under ssl-keyfile and
        // ssl-keyfile-stash, so the library finds them from the file alone.
        std::ofstream(cfg, std::ios::app) << "[ssl]\nssl-keyfile = " << kdb
                                          << "\nssl-keyfile-stash = " << oxikm::stashFileFor(kdb) << "\n";
        std::string password;
        // The password is read from the stash the create call wrote, so callers can compare it
        // after a password change.
        EXPECT_EQ(oxikm::readStash(oxikm::stashFileFor(kdb), password), 0u);
        return password;
    }
};

TEST_F(LocalSettings, PortListeningAndTimeout) {
    ASSERT_EQ(oxadmin_cfg_setport(cfg.c_str(), 7300, rsp.out()), OXADMIN_TRUE) << rsp.code();
    // The value is read from the file on disk after each change.
    EXPECT_EQ(value("ssl", "ssl-listening-port"), "7300");
    // No port while the server listens, and no listening without a port.
    EXPECT_EQ(oxadmin_cfg_setport(cfg.c_str(), 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kListenWithoutPort);
    ASSERT_EQ(oxadmin_cfg_setlistening(cfg.c_str(), 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(value("aznapi-configuration", "listen-flags"), "disable");
    // Once listening is off, port 0 is accepted; turning listening on is then refused, and the
    // flag stays as it was.
    ASSERT_EQ(oxadmin_cfg_setport(cfg.c_str(), 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_cfg_setlistening(cfg.c_str(), 1, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kListenWithoutPort);
    EXPECT_EQ(value("aznapi-configuration", "listen-flags"), "disable");
    // 65536 is one past the largest port number and is refused as invalid.
    EXPECT_EQ(oxadmin_cfg_setport(cfg.c_str(), 65536, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);

    ASSERT_EQ(oxadmin_cfg_setssltimeout(cfg.c_str(), 600, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(value("ssl", "ssl-v3-timeout"), "600");
    // A timeout of 0 stores the default 7200 rather than 0.
    ASSERT_EQ(oxadmin_cfg_setssltimeout(cfg.c_str(), 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(value("ssl", "ssl-v3-timeout"), "7200");
    // 86401 is refused, and the stored value stays 7200.
    EXPECT_EQ(oxadmin_cfg_setssltimeout(cfg.c_str(), 86401, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(value("ssl", "ssl-v3-timeout"), "7200");

    // Comments and other entries survive every edit.
    EXPECT_EQ(test_support::fileText(cfg).rfind("# a configured server\n", 0), 0u);
    // A missing file is not made.
    EXPECT_EQ(oxadmin_cfg_setport(tmp.file("none.conf").c_str(), 1, rsp.out()), OXADMIN_FALSE);
    // The missing file is reported with kCfgFileFailed.
    EXPECT_EQ(rsp.code(), kCfgFileFailed);
}

TEST_F(LocalSettings, KeyDatabasePasswordLifeGivesItANewPassword) {
    // While no key database is named in the file, the password life cannot be set.
    EXPECT_EQ(oxadmin_cfg_setkeyringpwd(cfg.c_str(), 90, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kKeyFilesMissing);

    const std::string before = makeKeyDatabase();
    // Setting a life also gives the database a new password and rewrites the stash, as the changed
    // stash contents and the successful reload show.
    ASSERT_EQ(oxadmin_cfg_setkeyringpwd(cfg.c_str(), 90, rsp.out()), OXADMIN_TRUE) << std::hex << rsp.code();
    EXPECT_EQ(value("ssl", "ssl-pwd-life"), "90");
    std::string after;
    ASSERT_EQ(oxikm::readStash(oxikm::stashFileFor(tmp.file("app.kdb")), after), 0u);
    EXPECT_NE(after, before);
    oxikm::KeyDatabase db;  // opens with its new stash
    EXPECT_EQ(db.load(tmp.file("app.kdb"), oxikm::stashFileFor(tmp.file("app.kdb"))), 0u);

    // A life of 0 stores the default 730, and a negative life is refused.
    ASSERT_EQ(oxadmin_cfg_setkeyringpwd(cfg.c_str(), 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(value("ssl", "ssl-pwd-life"), "730");
    EXPECT_EQ(oxadmin_cfg_setkeyringpwd(cfg.c_str(), -1, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
}

TEST_F(LocalSettings, ApplicationCertificateIsTrustedInTheKeyDatabase) {
    makeKeyDatabase();
    testpki::Ca ca("Application CA");
    const std::string certFile = tmp.file("appl.arm");
    // The CA certificate is written as Base64 text of its DER form.
    std::ofstream(certFile) << oxikm::toB64(oxikm::certToDer(ca.id.cert.get())) << "\n";
    ASSERT_EQ(oxadmin_cfg_setapplicationcert(cfg.c_str(), certFile.c_str(), rsp.out()), OXADMIN_TRUE)
        << std::hex << rsp.code();
    oxikm::KeyDatabase db;
    ASSERT_EQ(db.load(tmp.file("app.kdb"), oxikm::stashFileFor(tmp.file("app.kdb"))), 0u);
    // The certificate is added to the database as a trusted entry under the label APPL_LDAP_CERT.
    ASSERT_NE(db.trusted("APPL_LDAP_CERT"), nullptr);

    // A certificate file that does not exist and a null name are both refused as invalid.
    EXPECT_EQ(oxadmin_cfg_setapplicationcert(cfg.c_str(), tmp.file("missing.arm").c_str(), rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    EXPECT_EQ(oxadmin_cfg_setapplicationcert(cfg.c_str(), nullptr, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
}

TEST_F(LocalSettings, ReplicasThroughTheFunctions) {
    // Port 0 stands for a default: after acl1 is changed to port 0 and 5, its entry reads
    // acl1:7136:5:.
    ASSERT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "acl1", 0, 0, rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "acl2", 7200, 3, rsp.out()), OXADMIN_TRUE);
    // Adding a host that is already listed is refused with kReplicaListed.
    EXPECT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "acl1", 0, 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kReplicaListed);
    ASSERT_EQ(oxadmin_cfg_chgreplica(cfg.c_str(), "acl1", 0, 5, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_cfg_chgreplica(cfg.c_str(), "acl9", 1, 1, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kReplicaNotListed);
    // Negative numbers: the change form refuses them, the add form sends them to be refused.
    EXPECT_EQ(oxadmin_cfg_chgreplica(cfg.c_str(), "acl1", -1, 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    EXPECT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "acl3", -1, 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    // A colon would make the host a different entry.
    EXPECT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "acl3:1", 0, 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.code(), kInvalid);
    // Removing a host that is no longer listed still succeeds.
    ASSERT_EQ(oxadmin_cfg_rmvreplica(cfg.c_str(), "acl2", rsp.out()), OXADMIN_TRUE);
    ASSERT_EQ(oxadmin_cfg_rmvreplica(cfg.c_str(), "acl2", rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(value("manager", "replica"), "acl1:7136:5:");
    EXPECT_EQ(test_support::fileText(cfg).find("acl2"), std::string::npos);
}

// Adds a local context made fresh for each test, and helpers that wrap the context forms of get,
// set and remove for the fixture's file.
class LocalValues : public LocalSettings {
protected:
    oxadmin_context ctx = nullptr;
    void SetUp() override {
        LocalSettings::SetUp();
        ASSERT_EQ(oxadmin_context_createlocal(nullptr, nullptr, nullptr, "UTF8", &ctx, rsp.out()), OXADMIN_TRUE);
    }
    void TearDown() override {
        oxadmin_free(ctx);
        LocalSettings::TearDown();
    }
    // Checks that the return value and the response agree, copies the values into strings and
    // frees the library's array.
    std::vector<std::string> get(const char* stanza, const char* key) {
        unsigned long count = 0;
        char** values = nullptr;
        const oxadmin_boolean ok = oxadmin_cfg_getvalue(ctx, cfg.c_str(), stanza, key, &count, &values, rsp.out());
        EXPECT_EQ(ok == OXADMIN_TRUE, rsp.ok());
        const std::vector<std::string> out = toVector(static_cast<unsigned>(count), values);
        freeArray(static_cast<unsigned>(count), values);
        return out;
    }
    bool set(const char* stanza, const char* key, std::vector<const char*> values, unsigned append = 0,
             unsigned obfuscate = 0) {
        // The count comes from the vector, so an empty vector passes 0.
        return oxadmin_cfg_setvalue(ctx, cfg.c_str(), stanza, key, static_cast<int>(values.size()), values.data(),
                                    append, obfuscate, rsp.out()) == OXADMIN_TRUE;
    }
    // An empty vector passes null and a count of 0, which removes the whole key; a null key
    // removes the whole stanza.
    bool remove(const char* stanza, const char* key, std::vector<const char*> values = {}) {
        return oxadmin_cfg_removevalue(ctx, cfg.c_str(), stanza, key, static_cast<int>(values.size()),
                                       values.empty() ? nullptr : values.data(), rsp.out()) == OXADMIN_TRUE;
    }
};

TEST_F(LocalValues, SetAppendGetAndRemove) {
    using V = std::vector<std::string>;
    ASSERT_TRUE(set("extra", "servers", {"one", "two"}));
    EXPECT_EQ(get("extra", "servers"), (V{"one", "two"}));
    // append 1 adds after the stored values, while append 0 replaces them all.
    ASSERT_TRUE(set("extra", "servers", {"three"}, 1));
    EXPECT_EQ(get("extra", "servers"), (V{"one", "two", "three"}));
    ASSERT_TRUE(set("extra", "servers", {"only"}));
    EXPECT_EQ(get("extra", "servers"), (V{"only"}));
    ASSERT_TRUE(set("extra", "servers", {"a", "b", "c"}, 1));
    // Named values are removed wherever they sit, and the rest keep their order.
    ASSERT_TRUE(remove("extra", "servers", {"a", "c"}));
    EXPECT_EQ(get("extra", "servers"), (V{"only", "b"}));
    // Every value named must be there, or nothing is removed.
    EXPECT_FALSE(remove("extra", "servers", {"b", "zzz"}));
    EXPECT_EQ(rsp.code(), kEntryMissing);
    EXPECT_EQ(get("extra", "servers"), (V{"only", "b"}));
    ASSERT_TRUE(remove("extra", "servers"));
    // Reading a removed key gives no values and leaves kEntryMissing in the response.
    EXPECT_TRUE(get("extra", "servers").empty());
    EXPECT_EQ(rsp.code(), kEntryMissing);
    ASSERT_TRUE(set("extra", "other", {"x"}));
    // A null key removes the stanza, header and all, so a second removal finds nothing.
    ASSERT_TRUE(remove("extra", nullptr));
    EXPECT_EQ(test_support::fileText(cfg).find("[extra]"), std::string::npos);
    EXPECT_FALSE(remove("extra", nullptr));
    EXPECT_EQ(rsp.code(), kEntryMissing);
    // What the file format cannot hold is refused without a change.
    EXPECT_FALSE(set("ssl", "ssl-v3-timeout", {"ok", "two\nlines"}));
    EXPECT_EQ(rsp.code(), kInvalid);
}

TEST_F(LocalValues, ObfuscatedValuesAreNeverInTheFileInClear) {
    // The last flag set to 1 stores both values in a protected form marked {enc:v1}; reading them
    // back gives them in clear.
    ASSERT_TRUE(set("ldap", "bind-pwd", {"Secret-One", "Secret-Two"}, 0, 1));
    const std::string text = test_support::fileText(cfg);
    EXPECT_EQ(text.find("Secret-"), std::string::npos);
    EXPECT_NE(text.find("{enc:v1}"), std::string::npos);
    EXPECT_EQ(get("ldap", "bind-pwd"), (std::vector<std::string>{"Secret-One", "Secret-Two"}));

    // Nor in a trace of the command, on its way or in the plug-in, nor of its reading back.
    const std::string trace = tmp.file("trace.log");
    // Both trace handles are set to level 9 and write to a file of the test's own.
    ASSERT_TRUE(rv_svc_set_file(trace.c_str()));
    rv_svc_set_level(bca_svc_handle, -1, 9);
    rv_svc_set_level(oxmgrd_svc_handle, -1, 9);
    // Results are checked only after tracing is turned off, so a failed assertion cannot return
    // early and leave the trace running.
    const bool stored = set("ldap", "bind-pwd", {"Secret-Three"}, 1, 1);
    const std::vector<std::string> readBack = get("ldap", "bind-pwd");
    rv_svc_set_level(bca_svc_handle, -1, 0);
    rv_svc_set_level(oxmgrd_svc_handle, -1, 0);
    rv_svc_set_file(nullptr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(readBack, (std::vector<std::string>{"Secret-One", "Secret-Two", "Secret-Three"}));
    const std::string lines = test_support::fileText(trace);
    // The trace must show the request's parameters, so the missing secret shows that it was kept
    // out, not that nothing was traced.
    EXPECT_NE(lines.find("Admin Cmd Request Parameters"), std::string::npos);
    EXPECT_EQ(lines.find("Secret-"), std::string::npos) << lines;
}

TEST_F(LocalValues, ArgumentChecksComeBeforeAnythingIsSent) {
    const char* one[] = {"v"};
    unsigned long count = 5;
    char** values = nullptr;
    // The calls run in order while the array is built, and each case only keeps its return value.
    struct Case {
        const char* what;
        oxadmin_boolean result;
    } cases[] = {
        {"append 2 before the missing file name",
         oxadmin_cfg_setvalue(ctx, nullptr, "s", "k", 1, one, 2, 0, rsp.out())},
        {"obfuscate 2", oxadmin_cfg_setvalue(ctx, cfg.c_str(), "s", "k", 1, one, 0, 2, rsp.out())},
        {"no key", oxadmin_cfg_setvalue(ctx, cfg.c_str(), "s", "", 1, one, 0, 0, rsp.out())},
        {"get without count", oxadmin_cfg_getvalue(ctx, cfg.c_str(), "s", "k", nullptr, &values, rsp.out())},
        {"remove values without a key", oxadmin_cfg_removevalue(ctx, cfg.c_str(), "s", nullptr, 1, one, rsp.out())},
        {"remove a count of 0 with values", oxadmin_cfg_removevalue(ctx, cfg.c_str(), "s", "k", 0, one, rsp.out())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, OXADMIN_FALSE);
    }
    // (Each case's response was released by the next; the last one is still here.)
    EXPECT_EQ(rsp.code(), kInvalid);
    EXPECT_EQ(oxadmin_cfg_setvalue(ctx, cfg.c_str(), "s", "k", 0, one, 0, 0, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.get(), nullptr);  // count 0: no response
    // A null context is refused, with the response in the local codeset.
    EXPECT_EQ(oxadmin_cfg_getvalue(nullptr, cfg.c_str(), "s", "k", &count, &values, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(rsp.codeset(), "local");
}

// The commands as they are sent, to a scripted server.
TEST(ConfigCommands, WhatTheFunctionsSend) {
    // Each call sends one command to the stub, whose last payload shows the arguments as they were
    // sent.
    StubServer server;
    Response rsp;
    EXPECT_EQ(oxadmin_cfg_setssltimeout2(server.ctx, "a.conf", 0, rsp.out()), OXADMIN_TRUE);
    // A timeout of 0 is sent as 7200, the same default the local form stores.
    EXPECT_EQ(server.lastPayload(), "conf_file=\"a.conf\" ssl_timeout=7200");
    // A negative timeout is refused before sending, as the count of 2 after the next call shows.
    EXPECT_EQ(oxadmin_cfg_setssltimeout2(server.ctx, "a.conf", -1, rsp.out()), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_cfg_setkeyringpwd2(server.ctx, "a.conf", 0, rsp.out()), OXADMIN_TRUE);
    // A password life of 0 is sent unchanged, unlike the timeout.
    EXPECT_EQ(server.lastPayload(), "conf_file=\"a.conf\" pwd_life=0");
    EXPECT_EQ(server.count(), 2u);
    // The add form sends a negative port to the server instead of refusing it, and here the stub
    // accepts it.
    EXPECT_EQ(oxadmin_cfg_addreplica2(server.ctx, "a.conf", "h", -1, 0, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(server.lastCode(), 13808u);
    // Short names stand for the installation's files, exactly as written.
    const char* v[] = {"x"};
    // An empty key with no values removes the whole stanza, so the payload carries no key.
    EXPECT_EQ(oxadmin_cfg_removevalue(server.ctx, "oxacld.conf", "s", "", 0, nullptr, rsp.out()), OXADMIN_TRUE);
    // The short name is sent as the full path rv_get_path gives for that file.
    EXPECT_EQ(server.lastPayload(), "conf_file=\"" + rv_get_path("/opt/Ravelin/etc/oxacld.conf") + "\" stanza=\"s\"");
    // In capitals the name is not mapped; both flags set to 1 appear as true.
    EXPECT_EQ(oxadmin_cfg_setvalue(server.ctx, "OXACLD.conf", "s", "k", 1, v, 1, 1, rsp.out()), OXADMIN_TRUE);
    EXPECT_EQ(server.lastPayload(),
              "conf_file=\"OXACLD.conf\" stanza=\"s\" key=\"k\" append=true obfuscate=true value=\"x\"");
    // A short name can map to a file of a different name.
    EXPECT_EQ(oxcfg::mapShortFileName("rvproxy.conf"), rv_get_path("/opt/Ravelin/etc/rvmgrproxyd.conf"));
}

TEST_F(LocalSettings, TheNoContextFormsNeedAResponse) {
    // Without a response pointer these forms fail and change nothing: the port stays 7236 and no
    // replica is written.
    EXPECT_EQ(oxadmin_cfg_setport(cfg.c_str(), 1, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_cfg_addreplica(cfg.c_str(), "h", 0, 0, nullptr), OXADMIN_FALSE);
    EXPECT_EQ(value("ssl", "ssl-listening-port"), "7236");
    EXPECT_EQ(test_support::fileText(cfg).find("replica"), std::string::npos);
}

}  // namespace

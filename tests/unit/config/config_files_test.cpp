// The server's configuration file (sslCfgFile) and its key file set (kdbFileSet).
#include <oxadmin/config.h>

#include "adminapi/config/kdb_paths.h"
#include "runtime/zutil/stanza_file_properties.h"
#include "unit/ikm/test_pki.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testpki::TempDir;

// Writes in binary so the text reaches the file byte for byte; the temporary stream flushes and
// closes at the end of the statement.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads one entry through getArbitraryValue and copies it out as a std::string, so checks can
// compare it directly.
std::string value(sslCfgFile& cfg, const char* stanza, const char* key) {
    ZUTF8String_6_0 out;
    cfg.getArbitraryValue(stanza, key, out);
    return out.getChars();
}

TEST(SslCfgFile, CreateMakesACommentLineAndOtherModesNeedTheFile) {
    TempDir dir;
    const std::string made = dir.file("made.conf");
    { sslCfgFile cfg(made.c_str(), CFG_CREATE); EXPECT_EQ(cfg.mode(), CFG_READ_WRITE); }
    EXPECT_EQ(test_support::fileText(made), "#\n");

    // Both modes that need an existing file throw CfgFileExc, and neither leaves a file behind.
    for (sslCfgFileMode mode : {CFG_READ_WRITE, CFG_READ_ONLY}) {
        const std::string missing = dir.file("missing.conf");
        EXPECT_THROW(sslCfgFile(missing.c_str(), mode), CfgFileExc);
        EXPECT_FALSE(fs::exists(missing));
    }
}

TEST(SslCfgFile, ReadOnlyRefusesWritesAndUnchangedFilesAreNotRewritten) {
    TempDir dir;
    const std::string path = dir.file("ro.conf");
    writeFile(path, "[ssl]\nssl-keyfile = /keys/app.kdb\n");
    // The write time taken before opening lets the test show that closeFile leaves an unchanged
    // file alone.
    const auto before = fs::last_write_time(path);
    sslCfgFile ro(path.c_str(), CFG_READ_ONLY);
    EXPECT_THROW(ro.setArbitraryValue("ssl", "x", "y"), CfgFileInvalidState);
    EXPECT_THROW(ro.deleteEntry("ssl", "ssl-keyfile"), CfgFileInvalidState);
    EXPECT_EQ(value(ro, "ssl", "ssl-keyfile"), "/keys/app.kdb");
    ZUTF8String_6_0 life;
    // With no password-life entry in the file, getPwdExpTime reports "0".
    ro.getPwdExpTime(life);
    EXPECT_STREQ(life.getChars(), "0");
    ro.closeFile();
    EXPECT_EQ(fs::last_write_time(path), before);
    // Another mode value reads only as well.
    sslCfgFile odd(path.c_str(), static_cast<sslCfgFileMode>(9));
    EXPECT_THROW(odd.setListeningPort("1"), CfgFileInvalidState);
}

TEST(SslCfgFile, AuthMechanismsFollowTheRegistryAndNameTheFile) {
    TempDir dir;
    // The protection key file must be set before values marked for protection are written or read;
    // it is reset at the end so later tests start without it.
    ZStanzaFileProperties_6_0::setProtectionKeyFile(dir.file("stanza.key").c_str());
    const std::string path = dir.file("app.conf");
    writeFile(path, "[authentication-mechanisms]\npasswd-uraf = old\n");
    {
        sslCfgFile cfg(path.c_str(), CFG_READ_WRITE);
        // Choosing the LDAP registry removes the earlier passwd-uraf entry and writes passwd-ldap
        // and cert-ldap, each ending with the suffix built below that names the configuration
        // file.
        cfg.setAuthMechanism("/opt", LDAP_REGISTRY, 1);
        EXPECT_EQ(cfg.exists("authentication-mechanisms", "passwd-uraf"), 0);
        const std::string suffix = " & -cfgfile [" + path + "]";
        for (const char* key : {"passwd-ldap", "cert-ldap"}) {
            const std::string v = value(cfg, "authentication-mechanisms", key);
            ASSERT_GE(v.size(), suffix.size()) << key;
            EXPECT_EQ(v.substr(v.size() - suffix.size()), suffix) << key;
        }
        // Any other registry leaves the authentication-mechanisms stanza empty.
        cfg.setAuthMechanism("/opt", OTHER_REGISTRY, 1);
        EXPECT_EQ(cfg.stanzaSize("authentication-mechanisms"), 0);
        // The trailing 1 marks the value for protection: after closing, the secret is not in the
        // file's text, yet a new read-only object reads it back in clear.
        cfg.setArbitraryValue("aznapi-configuration", "rv-user-pwd", "s3cret", 1);
        cfg.closeFile();
    }
    EXPECT_EQ(test_support::fileText(path).find("s3cret"), std::string::npos);  // kept protected
    sslCfgFile again(path.c_str(), CFG_READ_ONLY);
    EXPECT_EQ(value(again, "aznapi-configuration", "rv-user-pwd"), "s3cret");
    ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
}

TEST(KdbFileSet, NamesAreJoinedAsGiven) {
    // Directory and name are joined without adding a separator, since the name brings its own
    // slash; a null certificate name leaves certf null.
    kdbFileSet full("/var/keys", "/app", nullptr);
    EXPECT_STREQ(full.kdbf, "/var/keys/app.kdb");
    EXPECT_STREQ(full.sthf, "/var/keys/app.sth");
    EXPECT_STREQ(full.rdbf, "/var/keys/app.rdb");
    EXPECT_STREQ(full.crlf, "/var/keys/app.crl");
    EXPECT_STREQ(full.dir, "/var/keys");
    EXPECT_EQ(full.certf, nullptr);
    // With no directory the name is used as it stands, and dir then holds the database path rather
    // than a directory.
    kdbFileSet bare(nullptr, "srv", "cert.arm");
    EXPECT_STREQ(bare.kdbf, "srv.kdb");
    EXPECT_STREQ(bare.dir, "srv.kdb");
    EXPECT_STREQ(bare.certf, "cert.arm");
    // Built from the database path alone, the stash name swaps the extension, and no request file
    // name is made.
    kdbFileSet single("/k/app.kdb");
    EXPECT_STREQ(single.sthf, "/k/app.sth");
    EXPECT_EQ(single.rdbf, nullptr);
}

TEST(KdbFileSet, DirectoryChecksUseTheOwnerBitsWhoeverAsks) {
    TempDir dir;
    const std::string locked = dir.file("locked");
    // Mode 0500 lacks the owner's write bit; as the test name says, the check looks at owner bits
    // whichever user runs it.
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    try {
        canWriteDir(locked.c_str());
        ADD_FAILURE() << "a 0500 directory passed";
    } catch (const kdbFileSetError& e) {
        // The error carries the code expected here and a message that names the directory.
        EXPECT_EQ(e.code, 0x15E3A006u);
        EXPECT_NE(std::string(e.msg).find(locked), std::string::npos);
    }
    // A directory that does not exist fails with the same exception type.
    EXPECT_THROW(canWriteDir(dir.file("none").c_str()), kdbFileSetError);
    // A writable directory returns 1 instead of throwing.
    EXPECT_EQ(canWriteDir(dir.path().c_str()), 1);
    // getDirName drops the last path component and returns heap memory that the caller releases
    // with free.
    char* d = getDirName("/a/b/x.kdb");
    EXPECT_STREQ(d, "/a/b");
    std::free(d);
}

TEST(KdbFileSet, ChmodAllAndCleanFiles) {
    TempDir dir;
    kdbFileSet set(dir.path().c_str(), "/app", nullptr);
    for (const char* f : {set.kdbf, set.sthf, set.rdbf, set.crlf}) writeFile(f, "x");
    ::chmod(set.kdbf, 0644);
    // Besides setting the modes, chmodAll removes the request and revocation files and returns 0.
    EXPECT_EQ(set.chmodAll(), 0);
    EXPECT_FALSE(fs::exists(set.rdbf));
    EXPECT_FALSE(fs::exists(set.crlf));
    struct stat st {};
    ASSERT_EQ(::stat(set.kdbf, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A set named from the database alone leaves request and revocation files in place.
    writeFile(set.rdbf, "x");
    // single has no request or revocation file name, so its cleanFiles removes the database and
    // the stash and leaves the request file alone.
    kdbFileSet single(set.kdbf);
    EXPECT_EQ(single.cleanFiles(), 0);
    EXPECT_FALSE(fs::exists(set.kdbf));
    EXPECT_FALSE(fs::exists(set.sthf));
    EXPECT_TRUE(fs::exists(set.rdbf));
    EXPECT_EQ(set.cleanFiles(), 0);  // nothing left but that: fine
    EXPECT_FALSE(fs::exists(set.rdbf));
}

TEST(KdbFileSet, FromAConfigurationFileTheDatabaseAndStashMustExist) {
    TempDir dir;
    const std::string path = dir.file("app.conf");
    const std::string kdb = dir.file("app.kdb");
    // Each case gives the configuration text, which of the database and stash to create, and the
    // error code the constructor should throw, where 0 means it must succeed.
    struct Case {
        const char* text;
        bool makeKdb, makeStash;
        std::uint32_t code;
    } cases[] = {
        {"[ssl]\n", false, false, 0x15E3A054u},
        {"[ssl]\nssl-keyfile = KDB\n", false, false, 0x15E3A033u},
        {"[ssl]\nssl-keyfile = KDB\n", true, false, 0x15E3A033u},
        {"[ssl]\nssl-keyfile = KDB\n", true, true, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // KDB in the text stands for the temporary database path, which is known only at run time.
        if (auto at = text.find("KDB"); at != std::string::npos) text.replace(at, 3, kdb);
        writeFile(path, text);
        // Both files are removed first, so each case sees only the files it asks for.
        fs::remove(kdb);
        fs::remove(dir.file("app.sth"));
        if (c.makeKdb) writeFile(kdb, "x");
        if (c.makeStash) writeFile(dir.file("app.sth"), "x");
        sslCfgFile cfg(path.c_str(), CFG_READ_ONLY);
        try {
            kdbFileSet set(cfg, 1);
            EXPECT_EQ(c.code, 0u) << c.text;
            // On success the stash name is taken from the database path found under ssl-keyfile.
            EXPECT_STREQ(set.sthf, dir.file("app.sth").c_str());
        } catch (const kdbFileSetError& e) {
            EXPECT_EQ(e.code, c.code) << c.text;
        }
    }
}

}  // namespace

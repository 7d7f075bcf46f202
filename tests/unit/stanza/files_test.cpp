// Files on disk: failures, atomic replacement, and the registry of shared properties objects.
#include "stanza_test_support.h"

#include "runtime/zutil/stanza_registry.h"
#include "support/file_text.h"

#include <thread>
#include <unistd.h>
#include <vector>

using stanza_test::modeOf;
using stanza_test::StanzaTest;
using stanza_test::writeFile;

namespace {

// filesIn counts directory entries, so a test can check that store leaves no temporary file
// behind.
class StanzaFiles : public StanzaTest {
protected:
    std::size_t filesIn(const std::string& dir) const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
};

TEST_F(StanzaFiles, UnreadableAndUnwritableFilesAreIOErrors) {
    ZStanzaFileProperties_6_0 props;
    // Both a missing file and a directory throw ZPropertiesIOException when loaded.
    EXPECT_THROW(props.load(path("missing.conf").c_str()), ZPropertiesIOException_6_0);
    EXPECT_THROW(props.load(dir_.c_str()), ZPropertiesIOException_6_0);

    props.loadFromString("[s]\nk = v\n");
    writeFile(path("plain-file"), "");
    // Each target fails in its own way: a missing parent directory, a regular file used as a
    // parent, a location where files cannot be created, and a directory without write permission.
    std::vector<std::string> unwritable = {
        path("no-such-dir/a.conf"),
        path("plain-file/a.conf"),
        "/proc/stanza-test.conf",  // no one may create files there, not even root
    };
    std::filesystem::create_directory(path("read-only"));
    writeFile(path("read-only/a.conf"), "[old]\n");
    ::chmod(path("read-only").c_str(), 0500);
    if (::geteuid() != 0) unwritable.push_back(path("read-only/a.conf"));  // root writes anyway

    for (const std::string& target : unwritable) {
        try {
            props.store(target.c_str());
            ADD_FAILURE() << "stored to " << target;
        } catch (const ZPropertiesIOException_6_0& e) {
            // The exception text must name the path that failed.
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    // A failed store must leave the old content and no temporary file.
    EXPECT_EQ(test_support::fileText(path("read-only/a.conf")), "[old]\n");
    EXPECT_EQ(filesIn(path("read-only")), 1u);
    ::chmod(path("read-only").c_str(), 0700);
}

TEST_F(StanzaFiles, StoreReplacesTheFileWholeAndKeepsItsMode) {
    std::string file = path("server.conf");
    // The file starts with mode 0640, and store must keep that mode when it replaces the file.
    writeFile(file, "[s]\nk = old\n", 0640);
    ZStanzaFileProperties_6_0 props;
    props.load(file.c_str());
    props.setValue("s", "k", "new");
    // Called with no argument, store writes back to the path that was loaded.
    props.store();
    EXPECT_EQ(test_support::fileText(file), "[s]\nk = new\n");
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(filesIn(dir_), 1u) << "no temporary file may be left behind";

    props.store(path("fresh.conf").c_str());
    // A file created by store gets mode 0600.
    EXPECT_EQ(modeOf(path("fresh.conf")), 0600u);
}

TEST_F(StanzaFiles, StoringThroughASymbolicLinkUpdatesItsTarget) {
    std::filesystem::create_directory(path("real"));
    writeFile(path("real/server.conf"), "[s]\nk = old\n");
    std::filesystem::create_symlink(path("real/server.conf"), path("link.conf"));
    ZStanzaFileProperties_6_0 props;
    props.load(path("link.conf").c_str());
    props.setValue("s", "k", "new");
    // Storing through a link writes to the link's target, keeps the link itself, and clears the
    // modified flag.
    props.store();
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.conf")));
    EXPECT_EQ(test_support::fileText(path("real/server.conf")), "[s]\nk = new\n");
    EXPECT_FALSE(props.isModified());
}

TEST_F(StanzaFiles, RegistryHandsOutOneObjectPerFile) {
    std::string file = path("server.conf");
    writeFile(file, "[s]\nk = 1\n");
    std::filesystem::create_symlink(file, path("alias.conf"));
    // The registry resolves each spelling of the path, including "./", "../dir" and a symbolic
    // link, to a single shared object.
    RVStanzaFileProperties* p = RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1);
    ASSERT_NE(p, nullptr);
    for (const std::string& spelling : {file, dir_ + "/./server.conf", dir_ + "/../" +
                                           std::filesystem::path(dir_).filename().string() + "/server.conf",
                                           path("alias.conf")})
        EXPECT_EQ(RVStanzaFileProperties::getRegisteredPropertiesFor(spelling.c_str(), 1), p) << spelling;

    writeFile(path("other.conf"), "[s]\nk = 2\n");
    EXPECT_NE(RVStanzaFileProperties::getRegisteredPropertiesFor(path("other.conf").c_str(), 1), p);
    // A registered object refuses to load a different file. A second argument of 2 or a null path
    // is refused as well.
    EXPECT_THROW(p->load(path("other.conf").c_str()), ZInvalidParameterException_6_0);
    EXPECT_THROW(RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 2), ZInvalidParameterException_6_0);
    EXPECT_THROW(RVStanzaFileProperties::getRegisteredPropertiesFor(nullptr, 1), ZInvalidParameterException_6_0);
}

TEST_F(StanzaFiles, RegistryRereadsTheFileUnlessChangesAreUnsaved) {
    std::string file = path("server.conf");
    // Registering a file that does not exist fails with an IO error.
    EXPECT_THROW(RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1), ZPropertiesIOException_6_0);
    writeFile(file, "[s]\nk = 1\n");
    RVStanzaFileProperties* p = RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1);
    EXPECT_EQ(p->getValue("s", "k").str(), "1");

    writeFile(file, "[s]\nk = 2\n");  // changed by someone else
    // With 0 the registry keeps the values it already holds; with 1 it rereads the changed file.
    EXPECT_EQ(RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 0)->getValue("s", "k").str(), "1");
    EXPECT_EQ(RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1)->getValue("s", "k").str(), "2");

    p->setValue("s", "k", "mine");
    writeFile(file, "[s]\nk = 3\n");
    // Unsaved changes block the reread even when 1 is passed, so "mine" survives and store then
    // writes it out.
    EXPECT_EQ(RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1)->getValue("s", "k").str(), "mine");
    p->store();
    EXPECT_EQ(test_support::fileText(file), "[s]\nk = mine\n");
}

TEST_F(StanzaFiles, RegistryIsSafeForConcurrentFirstUse) {
    std::string file = path("server.conf");
    writeFile(file, "[s]\nk = 1\n");
    std::vector<RVStanzaFileProperties*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            got[i] = RVStanzaFileProperties::getRegisteredPropertiesFor(file.c_str(), 1);
            got[i]->addValue("s", "by-thread", std::to_string(i).c_str());
        });
    for (std::thread& t : threads) t.join();
    for (RVStanzaFileProperties* p : got) EXPECT_EQ(p, got.front());
    // Stanza "s" holds k plus one value from each of the eight threads, 1 + 8 = 9, so no addValue
    // was lost.
    EXPECT_EQ(got.front()->stanzaSize("s"), 9);
}

}  // namespace

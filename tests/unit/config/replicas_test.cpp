// The replica list of a configuration file, edited directly with cfgReplica.
#include <oxadmin/config.h>

#include "local_fixture.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Expected from cfgReplica when adding a host that is already listed; the list is left as it was.
constexpr int kListed = 0x15E3A039;
// Expected from cfgReplica when changing a host that is not listed.
constexpr int kNotListed = 0x15E3A03A;
// The op value these cases pass to remove a host.
constexpr int kRemove = 6;

class Replicas : public ::testing::Test {
protected:
    testpki::TempDir tmp;
    // Declared after tmp, so tmp is built first and the path lies inside it; every call to run
    // rewrites this same file.
    std::string file = tmp.file("app.conf");

    // The list after running ops on a file that starts with entries, and what each op returned.
    std::vector<std::string> run(const std::vector<std::string>& entries,
                                 const std::vector<std::tuple<int, const char*, int, int>>& ops,
                                 std::vector<int>& results) {
        {
            // The inner scope closes the stream so the file is complete before sslCfgFile opens
            // it.
            std::ofstream out(file);
            out << "[manager]\nmaster-host = m\n";
            for (const std::string& e : entries) out << "replica = " << e << "\n";
        }
        sslCfgFile cfg(file.c_str(), CFG_READ_WRITE);
        results.clear();
        // Every op runs in order against the one open cfg, so later ops see the edits of earlier
        // ones.
        for (const auto& [op, host, port, rank] : ops) results.push_back(cfgReplica(op, cfg, host, port, rank));
        cfg.closeFile();
        ZStanzaFileProperties_6_0 check;
        // Read back through a separate loader after closeFile, so the test sees what is in the
        // file rather than the state held by cfg.
        check.load(file.c_str());
        std::vector<std::string> out;
        // Values come back in file order, which the expected lists depend on.
        for (ZStanzaValueIterator_6_0 it = check.getValues("manager", "replica"); it.hasNext();)
            out.push_back(it.next().str());
        return out;
    }
};

TEST_F(Replicas, AddChangeAndRemove) {
    using V = std::vector<std::string>;
    // Entries are host:port:rank:fourth. In "defaults", port 0 and rank 0 give a:7136:10:. An add
    // goes after the others, while a change keeps the entry's place and its fourth field. Removing
    // an unlisted host returns 0, unlike changing one.
    struct Case {
        const char* what;
        V before;
        std::vector<std::tuple<int, const char*, int, int>> ops;
        V after;
        std::vector<int> results;
    } cases[] = {
        {"defaults", {}, {{REPLICA_ADD, "a", 0, 0}}, {"a:7136:10:"}, {0}},
        {"given port and rank, after the others", {"z:1:1:"}, {{REPLICA_ADD, "a", 99, 3}}, {"z:1:1:", "a:99:3:"}, {0}},
        {"listed twice", {"a:7136:10:"}, {{REPLICA_ADD, "a", 1, 1}}, {"a:7136:10:"}, {kListed}},
        {"hosts compare exactly", {"a:7136:10:"}, {{REPLICA_ADD, "A", 0, 0}}, {"a:7136:10:", "A:7136:10:"}, {0}},
        {"a prefix is another host", {"ab:1:1:"}, {{REPLICA_ADD, "a", 0, 0}}, {"ab:1:1:", "a:7136:10:"}, {0}},
        {"rank only, in its place", {"x:1:1:", "a:7136:10:", "y:2:2:"}, {{REPLICA_CHANGE, "a", 0, 5}},
         {"x:1:1:", "a:7136:5:", "y:2:2:"}, {0}},
        {"the fourth field stays", {"a:1:2:extra"}, {{REPLICA_CHANGE, "a", 3, 0}}, {"a:3:2:extra"}, {0}},
        {"the same values change nothing", {"a:7136:10:"}, {{REPLICA_CHANGE, "a", 7136, 10}}, {"a:7136:10:"}, {0}},
        {"an entry of one field", {"a"}, {{REPLICA_CHANGE, "a", 1, 2}}, {"a:1:2:"}, {0}},
        {"change an unlisted host", {"a:7136:10:"}, {{REPLICA_CHANGE, "b", 1, 1}}, {"a:7136:10:"}, {kNotListed}},
        {"remove", {"a:1:1:", "b:2:2:"}, {{kRemove, "a", 0, 0}}, {"b:2:2:"}, {0}},
        {"remove an unlisted host", {"a:1:1:"}, {{kRemove, "b", 0, 0}}, {"a:1:1:"}, {0}},
        {"remove the last one", {"a:1:1:"}, {{kRemove, "a", 0, 0}}, {}, {0}},
    };
    // SCOPED_TRACE names the failing case in each assertion's message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> results;
        EXPECT_EQ(run(c.before, c.ops, results), c.after);
        EXPECT_EQ(results, c.results);
    }
}

TEST_F(Replicas, DeleteAllAndTheHelpers) {
    std::vector<int> results;
    // The temporary stream is closed at the end of this statement, before the file is opened.
    std::ofstream(file) << "[manager]\nreplica = a:1:1:\nreplica = b:1:1:\n";
    {
        sslCfgFile cfg(file.c_str(), CFG_READ_WRITE);
        EXPECT_EQ(deleteAllReplicaEntries(cfg), 0);
        EXPECT_EQ(deleteAllReplicaEntries(cfg), 0);  // none left: still fine
        cfg.closeFile();
    }
    // No replica key remains anywhere in the text.
    EXPECT_EQ(test_support::fileText(file).find("replica"), std::string::npos);

    // entryMatch compares the whole first field with the host: "ab" does not match "a", and an
    // empty host matches an empty first field.
    EXPECT_EQ(entryMatch("a:1:1:", "a"), 1);
    EXPECT_EQ(entryMatch("a", "a"), 1);
    EXPECT_EQ(entryMatch("ab:1:1:", "a"), 0);
    EXPECT_EQ(entryMatch(":1:1:", ""), 1);
    ZLCString_6_0 fields[4] = {"h", "1", "2", ""};
    // Fields are host, port, rank and fourth; a null result means nothing changes, as 0 keeps a
    // field and 1, 2 repeat the values present.
    EXPECT_EQ(changeReplicaParms(fields, 0, 0), nullptr);
    EXPECT_EQ(changeReplicaParms(fields, 1, 2), nullptr);
    // Otherwise new text is returned and released here with std::free: port 0 keeps "1" and rank 7
    // replaces "2", giving h:1:7:.
    std::unique_ptr<char, decltype(&std::free)> text(changeReplicaParms(fields, 0, 7), &std::free);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "h:1:7:");

    // A file opened read-only is not changed.
    sslCfgFile ro(file.c_str(), CFG_READ_ONLY);
    // Adding through a read-only cfg throws rather than returning a code.
    EXPECT_THROW(cfgReplica(REPLICA_ADD, ro, "a", 0, 0), CfgFileInvalidState);
}

}  // namespace

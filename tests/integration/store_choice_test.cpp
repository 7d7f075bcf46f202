// Choosing the store at init: a PostgreSQL connection string is taken only without a password,
// and the choice lands in oxmgrd.conf, where serve and the offline tools find it.
#include "live_server.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace oxmgrd_it;
namespace fs = std::filesystem;

TEST(StoreChoice, InitRefusesAStoreItMustNotUseAndMakesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("oxmgrd-store-" + std::to_string(::getpid()));
    struct Case {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"--store", "postgresql://oxmgrd:Hunter-2-pw@db.example/policy"}, "a password in the URI"},
        {{"--store", "host=db.example dbname=policy password=Hunter-2-pw"}, "a password in keywords"},
        {{"--store", "/srv/other/store.db"}, "not a connection string"},
        {{"--store-password-file", "/etc/passwd"}, "a password file without a store"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"init", "--data", dir.string(), "--password", "Adm1n-pass-phrase"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = runOxmgrd(args);
        EXPECT_EQ(r.exitStatus, 2) << c.why << ": " << r.output;
        EXPECT_EQ(r.output.find("Hunter-2-pw"), std::string::npos) << c.why << ": " << r.output;
        EXPECT_FALSE(fs::exists(dir)) << c.why;
    }
}

TEST(StoreChoice, TheChosenStoreIsInTheConfiguration) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string conf = server.readFile(server.dataDir() + "/oxmgrd.conf");
    EXPECT_EQ(conf.find("store = postgresql://") != std::string::npos, onPostgres()) << conf;
    EXPECT_EQ(fs::exists(server.dataDir() + "/store.db"), !onPostgres());
    // The offline tools follow the setting (on PostgreSQL there is no store.db for them to open).
    EXPECT_EQ(server.addUser("offline", "Offline-pass-7"), 0);
    const ToolRun check = runOxmgrd({"check", "--data", server.dataDir()});
    EXPECT_EQ(check.exitStatus, 0) << check.output;
}

}  // namespace

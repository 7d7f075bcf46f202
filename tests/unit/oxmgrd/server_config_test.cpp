#include "oxmgrd/server_config.h"

#include "oxmgrd/status.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace oxmgrd;

namespace {

TEST(ServerConfig, WrittenConfigurationReadsBack) {
    testpki::TempDir dir;
    ServerConfig c;
    c.domain = "Acme";
    c.port = 7200;
    c.workerThreads = 3;
    c.credentialLifetimeSec = 600;
    ASSERT_EQ(writeServerConfig(dir.file("oxmgrd.conf"), c), 0u);
    ServerConfig read;
    std::string error;
    ASSERT_EQ(loadServerConfig(dir.file("oxmgrd.conf"), read, error), 0u) << error;
    EXPECT_EQ(read.domain, "Acme");
    EXPECT_EQ(read.port, 7200);
    EXPECT_EQ(read.listenAddress, "127.0.0.1");
    EXPECT_EQ(read.workerThreads, 3);
    EXPECT_EQ(read.credentialLifetimeSec, 600u);
}

TEST(ServerConfig, AValueOutOfRangeRefusesTheFileAndIsNamed) {
    testpki::TempDir dir;
    struct Case {
        const char* line;
        const char* key;
    } cases[] = {
        {"port = 65536", "port"},
        {"port = 7135x", "port"},
        {"worker-threads = 257", "worker-threads"},
        {"handshake-timeout = 0", "handshake-timeout"},
        {"max-connections-per-address = 0", "max-connections-per-address"},
        {"allow-core-dumps = maybe", "allow-core-dumps"},
        {"credential-lifetime = 99999999", "credential-lifetime"},
        {"list-limit = 0", "list-limit"},
        {"bind-failures-per-address = -1", "bind-failures-per-address"},
        {"bind-throttle-window = 0", "bind-throttle-window"},
        {"domain = a/b", "domain"},
        {"log-file = ", "log-file"},
    };
    for (const Case& t : cases) {
        const std::string path = dir.file("oxmgrd.conf");
        std::ofstream(path, std::ios::trunc) << "[oxmgrd]\n" << t.line << "\n";
        ServerConfig read;
        std::string error;
        EXPECT_EQ(loadServerConfig(path, read, error), kConfigInvalid) << t.line;
        EXPECT_NE(error.find(t.key), std::string::npos) << error;
    }
    ServerConfig read;
    std::string error;
    EXPECT_EQ(loadServerConfig(dir.file("missing.conf"), read, error), kConfigInvalid);
}

}  // namespace

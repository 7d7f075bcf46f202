#include "oxmgrd/domain/server_config.h"

#include "oxmgrd/store/store_location.h"
#include "runtime/svc/statuses.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace oxmgrd;
using namespace oxstatus;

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

// The store setting holds '=', '?' and '&', which the file must keep whole; it turns into the
// management store's location, and secure domains' stores lie beside it.
TEST(ServerConfig, StoreSettingChoosesTheBackend) {
    testpki::TempDir dir;
    const DataDir data(dir.path());
    ServerConfig sqlite;
    EXPECT_EQ(managementStore(data, sqlite), "");
    EXPECT_EQ(DataDir(dir.path()).store(), dir.file("store.db"));

    for (const char* setting : {"postgresql://oxmgrd@/policy?host=/run/postgresql&port=5433",
                                "host=db.example port=5433 dbname=policy user=oxmgrd"}) {
        ServerConfig c;
        c.store = setting;
        c.storePasswordFile = "store.pw";
        ASSERT_EQ(writeServerConfig(dir.file("oxmgrd.conf"), c), 0u);
        ServerConfig read;
        std::string error;
        ASSERT_EQ(loadServerConfig(dir.file("oxmgrd.conf"), read, error), 0u) << error;
        EXPECT_EQ(read.store, setting);
        EXPECT_EQ(read.storePasswordFile, "store.pw");

        DataDir served(dir.path());
        served.useStore(managementStore(served, read));
        const PostgresStoreParts management = postgresStoreParts(served.store());
        EXPECT_EQ(management.conninfo, setting);
        EXPECT_EQ(management.passwordFile, dir.file("store.pw"));
        const PostgresStoreParts sales = postgresStoreParts(served.secureStore("Sales.v2.0123456789abcdef.db"));
        EXPECT_EQ(sales.conninfo, setting);
        EXPECT_EQ(sales.schema, "domain_0123456789abcdef");
        EXPECT_EQ(postgresStoreParts(served.keptStore("Sales.v2.0123456789abcdef.db")).schema,
                  "deleted_0123456789abcdef");
        EXPECT_NE(management.schema, sales.schema);
        // A name the server did not make reaches no schema.
        EXPECT_EQ(served.secureStore("Sales.db"), "");
    }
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
        {"store = /srv/oxmgrd/store.db", "store"},
        // A password in the connection string is refused, and not repeated in the message.
        {"store = postgresql://oxmgrd:s3cret@db.example/policy", "store"},
        {"store = host=db.example dbname=policy password=s3cret", "store"},
        {"store-password-file = store.pw", "store-password-file"},  // without a store
        {"store-connections = 0", "store-connections"},
        {"store-connection-wait = 0", "store-connection-wait"},
    };
    for (const Case& t : cases) {
        const std::string path = dir.file("oxmgrd.conf");
        std::ofstream(path, std::ios::trunc) << "[oxmgrd]\n" << t.line << "\n";
        ServerConfig read;
        std::string error;
        EXPECT_EQ(loadServerConfig(path, read, error), oxstatus::kConfigInvalid) << t.line;
        EXPECT_NE(error.find(t.key), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    ServerConfig read;
    std::string error;
    EXPECT_EQ(loadServerConfig(dir.file("missing.conf"), read, error), oxstatus::kConfigInvalid);
    std::ofstream(dir.file("pool.conf")) << "[oxmgrd]\nstore-connections = 4\nstore-connection-wait = 2\n";
    ASSERT_EQ(loadServerConfig(dir.file("pool.conf"), read, error), 0u) << error;
    EXPECT_EQ(read.storeConnections, 4u);
    EXPECT_EQ(read.storeConnectionWaitSec, 2u);
}

}  // namespace

// Tests against a real PostgreSQL: one private cluster for the whole program (support/
// pg_cluster.h), made on first use and stopped at exit. A test is skipped where no server
// binaries are installed.
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "support/pg_cluster.h"

#include <gtest/gtest.h>

#include <memory>

namespace oxmgrd_test {

class PgTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster()) GTEST_SKIP() << "no PostgreSQL server binaries (scripts/bootstrap installs them)";
        cluster()->start();
    }

    static oxtest::PgCluster* cluster() {
        static std::unique_ptr<oxtest::PgCluster> one =
            oxtest::PgCluster::available() ? std::make_unique<oxtest::PgCluster>() : nullptr;
        return one.get();
    }
    static oxmgrd::postgresql::PgLocation location() { return {cluster()->conninfo(), cluster()->passwordFile()}; }
};

}  // namespace oxmgrd_test

// What a decider reads from the configuration file, and the files it refuses.
#include "decision/decider_config.h"
#include "unit/decision/stub_replica.h"

#include <gtest/gtest.h>

namespace decision_test {
namespace {

// Empty port or rank fields, and port 0, take 7136 and 10: b::20: becomes b:7136:20, a:7200::
// becomes a:7200:10, and c:0:5: becomes c:7136:5.
TEST(DeciderConfig, ReplicasByRankWithDefaults) {
    const std::string file = writeFile("[ssl]\nssl-keyfile = /k/app.kdb\nssl-keyfile-stash = /k/app.sth\n"
                                       "ssl-local-domain = Default\n[manager]\n"
                                       "replica = b::20:\nreplica = a:7200::\nreplica = c:0:5:\nreplica = d:7300:20:x\n"
                                       "[decision]\ndeadline-seconds = 5\n");
    oxdecision::Config config;
    std::string why;
    // readConfig returns 0 on success; otherwise the text in why is streamed into the failure
    // message.
    ASSERT_EQ(oxdecision::readConfig(file, config, why), 0u) << why;
    std::vector<std::string> order;
    for (const oxdecision::ReplicaAddress& r : config.replicas)
        order.push_back(r.host + ":" + std::to_string(r.port) + ":" + std::to_string(r.rank));
    EXPECT_EQ(order, (std::vector<std::string>{"c:7136:5", "a:7200:10", "b:7136:20", "d:7300:20"}))
        << "by rank, equal ranks in file order";
    EXPECT_EQ(config.keyFile, "/k/app.kdb");
    EXPECT_EQ(config.stashFile, "/k/app.sth");
    EXPECT_EQ(config.domain, "Default");
    EXPECT_EQ(config.deadlineSeconds, 5);
    // retry-seconds is absent from the file, so 30 is its default.
    EXPECT_EQ(config.retrySeconds, 30);
}

TEST(DeciderConfig, BadFilesAreRefusedNamingTheKey) {
    const std::string ssl = "[ssl]\nssl-keyfile = /k/app.kdb\nssl-local-domain = Default\n";
    const std::string replica = "[manager]\nreplica = acl1:7136:10:\n";
    struct Case {
        std::string text;
        const char* named;
    };
    // A missing replica, a non-numeric port, an empty host, deadline 0 or not a number,
    // retry-seconds 3601, and a missing keyfile or local domain.
    const Case cases[] = {
        {ssl, "[manager] replica"},
        {ssl + "[manager]\nreplica = acl1:port:10:\n", "[manager] replica \"acl1:port:10:\""},
        {ssl + "[manager]\nreplica = :7136:10:\n", "[manager] replica"},
        {ssl + replica + "[decision]\ndeadline-seconds = 0\n", "[decision] deadline-seconds"},
        {ssl + replica + "[decision]\ndeadline-seconds = two\n", "[decision] deadline-seconds"},
        {ssl + replica + "[decision]\nretry-seconds = 3601\n", "[decision] retry-seconds"},
        {"[ssl]\nssl-local-domain = Default\n" + replica, "[ssl] ssl-keyfile"},
        {"[ssl]\nssl-keyfile = /k/app.kdb\n" + replica, "[ssl] ssl-local-domain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each bad file must fail the open, leave d null and give the one code checked below, with
        // a message naming the section and key, and quoting a bad replica value.
        oxadmin_decider d = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(oxadmin_decider_open(writeFile(c.text).c_str(), 0, &d, &rsp), OXADMIN_FALSE);
        // Response takes ownership of rsp, so it is freed on each pass even when an expectation
        // fails.
        Response owned(rsp);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(oxadmin_response_getcode(rsp, 0), 0x15E400B5u);
        EXPECT_NE(message(rsp, 0).find(c.named), std::string::npos) << message(rsp, 0);
    }
}

}  // namespace
}  // namespace decision_test

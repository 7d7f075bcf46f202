/*
 * Tests trace levels read from etc/oxtrace.conf under a temporary installation root. configure
 * writes that file with the output path and calls rv_svc_reload. TearDown clears the output file,
 * removes the configuration and reloads, so the next test starts with tracing silent. A line is
 * written only when its level is no higher than the level set for its component and sub-component.
 */
#include "runtime/svc/trace.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A private installation root with a trace configuration.
class TraceConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time from sharing
        // one root.
        root_ = fs::path(::testing::TempDir()) / ("trace_root_" + std::to_string(getpid()));
        fs::create_directories(root_ / "etc");
        setenv("RAVELIN_ROOT", root_.c_str(), 1);
        out_ = root_ / "trace.log";
    }
    void TearDown() override {
        rv_svc_set_file(nullptr);
        fs::remove(root_ / "etc" / "oxtrace.conf");
        rv_svc_reload();
        fs::remove_all(root_);
    }
    void configure(const std::string& body) {
        std::ofstream(root_ / "etc" / "oxtrace.conf") << "# levels\n[trace]\nfile = " << out_.string() << "\n" << body;
        rv_svc_reload();
    }
    fs::path root_, out_;
};

TEST_F(TraceConfig, LevelsComeFromTheConfigurationPerSubComponent) {
    // A bare component name sets the level for all its sub-components, and component.N overrides
    // it for sub-component N. Components that are not listed stay off.
    configure("bca = 4\nbca.1 = 9\noxmgrd.0 = 1\n");
    EXPECT_TRUE(rv_svc_enabled(bca_svc_handle, 1, 9));
    EXPECT_TRUE(rv_svc_enabled(bca_svc_handle, 2, 4));
    EXPECT_FALSE(rv_svc_enabled(bca_svc_handle, 2, 9));
    EXPECT_TRUE(rv_svc_enabled(oxmgrd_svc_handle, 0, 1));
    EXPECT_FALSE(rv_svc_enabled(oxmgrd_svc_handle, 0, 4));
    EXPECT_FALSE(rv_svc_enabled(rv_ras_svc_handle, 3, 1));

    RV_TRACE(bca_svc_handle, 2, 4, "visible %s\n", "line");
    int evaluated = 0;
    RV_TRACE(bca_svc_handle, 2, 9, "hidden %d\n", ++evaluated);
    EXPECT_EQ(evaluated, 0) << "arguments of a line that is off are never evaluated";
    // Lines read "component.sub:level text" with the thread id in brackets, and end with a newline
    // even when the format has none, as the next test checks.
    std::string t = test_support::fileText(out_.string());
    EXPECT_NE(t.find("bca.2:4 visible line\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("hidden"), std::string::npos);
    EXPECT_NE(t.find(" [" + std::to_string(gettid()) + "] "), std::string::npos) << "thread id: " << t;
}

// Without a configuration nothing is enabled. rv_svc_set_file and rv_svc_set_level then set the
// output and one sub-component's level directly, and set_file fails for a directory that does not
// exist.
TEST_F(TraceConfig, NoConfigurationMeansSilenceAndTheApiOverrides) {
    rv_svc_reload();
    EXPECT_FALSE(rv_svc_enabled(bca_svc_handle, 0, 1));
    ASSERT_TRUE(rv_svc_set_file(out_.c_str()));
    rv_svc_set_level(bca_svc_handle, 5, 4);
    RV_TRACE(bca_svc_handle, 5, 4, "no newline");
    RV_TRACE(bca_svc_handle, 6, 4, "other sub");
    EXPECT_EQ(test_support::fileText(out_.string()).find("bca.5:4 no newline\n") != std::string::npos, true) << test_support::fileText(out_.string());
    EXPECT_EQ(test_support::fileText(out_.string()).find("other sub"), std::string::npos);
    EXPECT_FALSE(rv_svc_set_file((root_ / "missing" / "x.log").c_str()));
    rv_svc_set_level(bca_svc_handle, -1, 0);
}

}  // namespace

/*
 * Tests that NamesCmd::trace writes a command's payload through the service trace. The fixture
 * points trace output at a temporary file for each test and reads it back as text. The test checks
 * level filtering, indentation of nested records, attribute lists, scopes, and the masking of
 * passwords.
 */
#include "runtime/azn/attrlist.h"
#include "runtime/names/names_cmd.h"
#include "runtime/svc/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Sends trace lines to a temporary file for one test.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes from sharing one file. The old file is
        // removed so text() sees only this test's output.
        path_ = ::testing::TempDir() + "names_trace_" + std::to_string(getpid()) + ".log";
        std::remove(path_.c_str());
        ASSERT_TRUE(rv_svc_set_file(path_.c_str()));
    }
    void TearDown() override {
        // Turns file output off and undoes the level set by the test, so later tests start from
        // the default.
        rv_svc_set_file(nullptr);
        rv_svc_set_level(bca_svc_handle, -1, 0);
        std::remove(path_.c_str());
    }
    // Reads the whole file each time it is called, so it reflects every trace written so far.
    std::string text() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string path_;
};

TEST_F(TraceFile, WritesEveryAttributeNestedIndentedAndHidesPasswords) {
    RVObject leaf;
    leaf.addStringValue("leafname", "deep");
    RVObject child;
    child.addIntegerValue("count", 3);
    child.addObjectValue("leaf", leaf);
    AznAttrList list;
    list.add("task", AznAttrValue::string("reload"));

    NamesCmd cmd(13410);
    cmd.payload().addStringValue("loginid", "alice");
    cmd.payload().addStringValue("password", "s3cret");
    cmd.payload().addBooleanValue("enabled", true);
    cmd.payload().addObjectValue("child", child);
    cmd.payload().addAttrListValue("indata", list);
    cmd.payload().addStringValue("inscope", "v", "sc");

    rv_svc_set_level(bca_svc_handle, 0, 4);
    // Level 4 is enabled here and this message is at 9, so nothing is written, not even the
    // header.
    cmd.trace(bca_svc_handle, 0, 9, "header that must not appear\n");
    EXPECT_EQ(text().find("header that must not appear"), std::string::npos);

    cmd.trace(bca_svc_handle, 0, 4, "NamesCmd sent:\n");
    std::string t = text();
    EXPECT_NE(t.find("NamesCmd sent:"), std::string::npos);
    // Each nesting level adds two spaces: payload attributes sit at two, child's at four, and
    // leaf's at six.
    EXPECT_NE(t.find("  loginid = \"alice\""), std::string::npos);
    EXPECT_NE(t.find("  enabled = true"), std::string::npos);
    EXPECT_NE(t.find("  child = {"), std::string::npos);
    EXPECT_NE(t.find("    count = 3"), std::string::npos);
    EXPECT_NE(t.find("      leafname = \"deep\""), std::string::npos);
    EXPECT_NE(t.find("task: 'reload'"), std::string::npos);
    // Scoped attributes follow a scope heading and are indented one level deeper.
    EXPECT_NE(t.find("scope \"sc\":"), std::string::npos);
    EXPECT_NE(t.find("    inscope = \"v\""), std::string::npos);
    // The password is shown as *** and its real value never reaches the file.
    EXPECT_NE(t.find("  password = \"***\""), std::string::npos);
    EXPECT_EQ(t.find("s3cret"), std::string::npos);
}

}  // namespace

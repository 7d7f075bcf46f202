// Helpers of the stanza-file tests: a private directory per test, whole-file reads and writes,
// and the fixtures under tests/data/stanza.
#pragma once

#include "runtime/zutil/stanza_file_properties.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace stanza_test {

inline std::string fixture(const std::string& name) { return std::string(OXADMIN_TEST_DATA) + "/stanza/" + name; }

inline void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

inline mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A fresh directory for one test, removed afterwards; protected values use a key file inside it.
class StanzaTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "stanza-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ZStanzaFileProperties_6_0::setProtectionKeyFile(path("stanza.key").c_str());
    }
    void TearDown() override {
        ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A copy of a fixture in this test's directory.
    std::string copyOf(const std::string& name) {
        std::string p = path(name);
        writeFile(p, test_support::fileText(fixture(name)));
        return p;
    }

    std::string dir_;
};

}  // namespace stanza_test

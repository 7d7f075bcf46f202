// A private installation root with an rv.conf (a local context needs one), a server
// configuration file and, on request, its key database.
#pragma once

#include "runtime/zutil/stanza_file_properties.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace localcfg {

// Gives each test its own installation root. SetUp points the root environment variable at a
// temporary directory, writes an rv.conf there and a configuration file with a port and listening
// enabled, and sets the protection key file; TearDown clears the key file and puts the earlier
// root value back.
class LocalInstall : public ::testing::Test {
protected:
    testpki::TempDir tmp;
    std::string cfg = tmp.file("app.conf");

    void SetUp() override {
        // The old value is kept so TearDown can restore it; if it was unset or empty, the variable
        // is unset again.
        if (const char* old = std::getenv("RAVELIN_ROOT")) savedRoot_ = old;
        ::setenv("RAVELIN_ROOT", tmp.path().c_str(), 1);
        ::mkdir(tmp.file("etc").c_str(), 0700);
        std::ofstream(tmp.file("etc/rv.conf")) << "[manager]\nmaster-host = localhost\nmaster-port = 7135\n"
                                                  "management-domain = Default\n";
        ZStanzaFileProperties_6_0::setProtectionKeyFile(tmp.file("stanza.key").c_str());
        std::ofstream(cfg) << "# a configured server\n[ssl]\nssl-listening-port = 7236\n"
                              "[aznapi-configuration]\nlisten-flags = enable\n";
    }
    void TearDown() override {
        ZStanzaFileProperties_6_0::setProtectionKeyFile(nullptr);
        if (savedRoot_.empty())
            ::unsetenv("RAVELIN_ROOT");
        else
            ::setenv("RAVELIN_ROOT", savedRoot_.c_str(), 1);
    }

    // Loads the file afresh on every call, so it sees what the library wrote to disk.
    std::string value(const char* stanza, const char* key) const {
        ZStanzaFileProperties_6_0 file;
        file.load(cfg.c_str());
        return file.getValue(stanza, key).str();
    }

private:
    std::string savedRoot_;
};

}  // namespace localcfg

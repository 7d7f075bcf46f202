// Sends the library's trace to a private file for one test.
#pragma once

#include "runtime/svc/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class TraceCapture {
public:
    // The file sits in gtest's temp directory and is named after the process id, so concurrent
    // test processes don't share it; removing it first means text() sees only this capture's
    // lines.
    explicit TraceCapture(int level = 4) : path_(::testing::TempDir() + "frame_trace_" + std::to_string(getpid()) + ".log") {
        std::remove(path_.c_str());
        rv_svc_set_file(path_.c_str());
        // The trace level defaults to 4 unless a test asks for another.
        rv_svc_set_level(bca_svc_handle, -1, level);
    }
    ~TraceCapture() {
        // Level and file are reset before the file is removed, so later tests write no trace into
        // it.
        rv_svc_set_level(bca_svc_handle, -1, 0);
        rv_svc_set_file(nullptr);
        std::remove(path_.c_str());
    }
    std::string text() const {
        // Rereads the whole file on each call, so it returns everything written so far.
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
};


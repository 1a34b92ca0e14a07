// The independent DXF library (Debian's python3-ezdxf) as the tests use it:
// whether it can be imported, and running one of the scripts of tests/dxf.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace ezdxf_support {

// Debian's interpreter: the first python3 on the path may be another one
// that cannot import the library.
inline const char* const kPython = "/usr/bin/python3";

inline bool available() {
    static const bool have = std::system((std::string(kPython) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) == 0;
    return have;
}

// Runs tests/dxf/SCRIPT with ARGS and gives what it printed; a failing
// script fails the calling test.
inline std::string runScript(const std::string& script, const std::string& args) {
    const std::string cmd = std::string(kPython) + " " + RAVN_TEST_DATA "/dxf/" + script + " " + args;
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << cmd;
    return out;
}

}  // namespace ezdxf_support

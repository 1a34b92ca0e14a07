// The settings files: values survive a reload and changes by another
// process are seen, escapes round-trip, a damaged or unwritable settings
// folder refuses changes without a crash, and a writer killed at any moment
// leaves a whole file behind.
#include "jdads.h"
#include "jdsettings.h"
#include "jdstring.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test.
class HostSettings : public testing::Test {
protected:
    // A temporary folder used as XDG_CONFIG_HOME; the settings files are read from its "ravn"
    // subfolder.
    fs::path root;
    // The caller's previous value, restored in TearDown only when hadXdg is set.
    std::string oldXdg;
    bool hadXdg = false;

    void SetUp() override {
        // mkdtemp replaces the Xs in place, so the template must be a writable array and not a
        // string literal.
        char templ[] = "/tmp/ravn_settings_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) { hadXdg = true; oldXdg = x; }
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        if (hadXdg) setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // The error_code overload keeps cleanup from throwing if removal fails.
        fs::remove_all(root, ec);
    }
    fs::path file(const char* name) const { return root / "ravn" / name; }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::wstring env(const wchar_t* name) {
        wchar_t buf[2048];
        return jdedGetEnv(name, buf, 2048) == JdNormal ? std::wstring(buf) : L"<none>";
    }
    static std::wstring reg(const wchar_t* key, const wchar_t* name) {
        resbuf* rb = jdutNewRb(JdRtNone);
        std::wstring out = L"<none>";
        if (jdrxRegRead(key, name, rb) == JdNormal)
            out = rb->restype == JdRtString ? std::wstring(rb->resval.rstring)
                                            : L"#" + std::to_wstring(rb->restype == JdRtLong ? rb->resval.rlong
                                                                                            : rb->resval.mnInt64);
        jdutRelRb(rb);
        return out;
    }
    static int regWrite(const wchar_t* key, const wchar_t* name, const wchar_t* text) {
        resbuf* rb = jdutBuildList(JdRtString, text, 0);
        const int status = jdrxRegWrite(key, name, rb);
        jdutRelRb(rb);
        return status;
    }
};

TEST_F(HostSettings, EscapesAndKindsRoundTripThroughTheFile) {
    // The key contains '=', a space and brackets, and the names and values include '=',
    // backslashes, line breaks, non-ASCII text, an empty name and an empty value, so every escape
    // must round-trip through the file.
    const wchar_t* key = L"HKEY_CURRENT_USER\\Software\\A=B [x]";
    const struct { const wchar_t* name; const wchar_t* value; } texts[] = {
        {L"plain", L"text"}, {L"a=b\\c", L"line1\nline2\r\\end="}, {L"中文", L"值"}, {L"", L"default"},
        {L"empty", L""},
    };
    for (const auto& t : texts) ASSERT_EQ(regWrite(key, t.name, t.value), JdNormal);
    resbuf big{};
    big.restype = JdRtInt64;
    // This value does not fit in 32 bits and must come back whole.
    big.resval.mnInt64 = -5000000000LL;
    ASSERT_EQ(jdrxRegWrite(key, L"big", &big), JdNormal);

    // Another writer's file is picked up: rewrite it through a copy.
    const std::string saved = slurp(file("registry"));
    fs::remove(file("registry"));
    // With the file gone the value disappears, so reads take their data from the file rather than
    // from an earlier cache.
    EXPECT_EQ(reg(key, L"plain"), L"<none>");
    // The appended lines are a malformed line, a number with trailing junk, and a second section;
    // only the well-formed entry should be loaded.
    std::ofstream(file("registry")) << saved << "garbage line\ni:bad=12x\n[HKEY_USERS\\\\X]\ni:n=7\n";
    for (const auto& t : texts) EXPECT_EQ(reg(key, t.name), t.value) << JdString(t.name).toUtf8();
    // "BIG" finds "big" and "HKEY_USERS\\x" finds section X below, so key and value names match
    // regardless of case.
    EXPECT_EQ(reg(key, L"BIG"), L"#-5000000000");
    EXPECT_EQ(reg(L"HKEY_USERS\\x", L"N"), L"#7");
    EXPECT_EQ(reg(key, L"bad"), L"<none>");
}

TEST_F(HostSettings, EnvironmentAndConfigurationNames) {
    ASSERT_EQ(jdedSetEnv(L"RavnEnv", L"1"), JdNormal);
    // Environment names match regardless of case, and a name missing from the settings falls back
    // to the process environment.
    EXPECT_EQ(env(L"RAVNENV"), L"1");
    setenv("RAVN_ONLY_IN_PROCESS", "p", 1);
    EXPECT_EQ(env(L"RAVN_ONLY_IN_PROCESS"), L"p");
    ASSERT_EQ(jdedSetEnv(L"RAVN_ONLY_IN_PROCESS", L"s"), JdNormal);
    EXPECT_EQ(env(L"RAVN_ONLY_IN_PROCESS"), L"s");     // the settings come first
    unsetenv("RAVN_ONLY_IN_PROCESS");
    wchar_t small[2];
    // A one-character buffer cannot hold "1" plus its terminator, so the read fails.
    EXPECT_EQ(jdedGetEnv(L"RavnEnv", small, 1), JdError);   // does not fit

    // A configuration name must begin with AppData in any case, use '/' or '\' as separators, and
    // be followed by at least one non-empty segment.
    const struct { const wchar_t* name; int status; } cfg[] = {
        {L"AppData/Tool/Size", JdNormal}, {L"appdata\\tool\\Other", JdNormal}, {L"AppData/X", JdNormal},
        {L"General/Size", JdError}, {L"AppData", JdError}, {L"AppData/", JdError},
        {L"AppData//x", JdError}, {L"AppDataX/y", JdError}, {L"", JdError},
    };
    for (const auto& c : cfg) EXPECT_EQ(jdedSetCfg(c.name, L"v"), c.status) << JdString(c.name).toUtf8();
    wchar_t buf[512];
    ASSERT_EQ(jdedGetCfg(L"APPDATA/TOOL/OTHER", buf, 512), JdNormal);
    EXPECT_STREQ(buf, L"v");
    EXPECT_EQ(jdedSetCfg(L"AppData/Tool/Long", std::wstring(512, L'x').c_str()), JdError);
}

TEST_F(HostSettings, AnUnusableFolderOrFileRefusesChanges) {
    // The settings folder is a file: nothing can be written.
    std::ofstream(root / "ravn") << "not a folder";
    EXPECT_EQ(jdedSetEnv(L"RavnEnv", L"1"), JdError);
    EXPECT_EQ(env(L"RavnEnv"), L"<none>");
    EXPECT_EQ(regWrite(L"HKEY_CURRENT_USER\\X", L"a", L"b"), JdError);
    EXPECT_EQ(jdedSetCfg(L"AppData/X/y", L"1"), JdError);
    fs::remove(root / "ravn");

    // A settings file that cannot be read is never replaced by less.
    fs::create_directories(file("registry"));
    EXPECT_EQ(regWrite(L"HKEY_CURRENT_USER\\X", L"a", L"b"), JdError);
    EXPECT_TRUE(fs::is_directory(file("registry")));
    fs::remove(file("registry"));
    EXPECT_EQ(regWrite(L"HKEY_CURRENT_USER\\X", L"a", L"b"), JdNormal);
    EXPECT_EQ(reg(L"HKEY_CURRENT_USER\\X", L"a"), L"b");
    // No temporary files are left behind.
    for (const auto& entry : fs::directory_iterator(root / "ravn"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

// A writer killed at random moments: every file it leaves holds one whole
// value, never a mix or a cut.
TEST_F(HostSettings, AKilledWriterLeavesAWholeFile) {
    const wchar_t* key = L"HKEY_CURRENT_USER\\Crash";
    // The first value of 20000 'a' characters guarantees a whole value exists before any writer is
    // killed.
    ASSERT_EQ(regWrite(key, L"v", std::wstring(20000, L'a').c_str()), JdNormal);
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child writes forever and never returns; each value is all 'a' or all 'b', with a
        // length of 20000 plus 0 to 6 thousands, so i = 3 writes 23000 'b' characters.
        if (child == 0) {
            for (int i = 0;; ++i)
                regWrite(key, L"v", std::wstring(20000 + (i % 7) * 1000, i % 2 ? L'b' : L'a').c_str());
        }
        // The kill comes 2 ms later in the first round and 3 ms later in each further round, so it
        // falls at different points of a write.
        usleep(2000 + round * 3000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::wstring v = reg(key, L"v");
        ASSERT_GE(v.size(), 20000u) << "round " << round;
        // A torn or mixed write would show up as a second letter, a length below 20000, or a
        // length that is not a whole number of thousands over 20000.
        EXPECT_EQ(v.find_first_not_of(v[0]), std::wstring::npos) << "round " << round;
        EXPECT_EQ((v.size() - 20000) % 1000, 0u);
    }
}

}  // namespace

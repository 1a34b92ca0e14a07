// Host editor services: system variables (defaults, read-only and kind
// checks, the host's own writes), the user-break poll, the file search and
// line input.
#include "jdedit.h"
#include "jdhost.h"
#include "jdstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A record filled by jdedGetVar, released with its string.
struct VarValue {
    // Declared before status, so it is allocated before the initializer of status calls jdedGetVar
    // with it; with the two members swapped, jdedGetVar would receive an uninitialized pointer.
    resbuf* rb = jdutNewRb(JdRtNone);
    int status;
    explicit VarValue(const wchar_t* name) : status(jdedGetVar(name, rb)) {}
    ~VarValue() { jdutRelRb(rb); }
    // Copies are deleted so each record is released once, by its own destructor.
    VarValue(const VarValue&) = delete;
    VarValue& operator=(const VarValue&) = delete;
};

// A one-record chain for jdedSetVar.
struct Record {
    resbuf* rb;
    template <class... Args>
    explicit Record(int type, Args... value) : rb(jdutBuildList(type, value..., 0)) {}
    ~Record() { jdutRelRb(rb); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

// Resets the variables before and after each test, since writes persist until a reset and would
// otherwise carry over into the next test.
class HostSysVars : public testing::Test {
protected:
    void SetUp() override { jdhostResetSysVars(); }
    void TearDown() override { jdhostResetSysVars(); }
};

TEST_F(HostSysVars, Defaults) {
    const struct { const wchar_t* name; int value; } shorts[] = {
        {L"LUNITS", 2}, {L"LUPREC", 4}, {L"AUNITS", 0}, {L"AUPREC", 0}, {L"DIMZIN", 0},
        {L"ANGDIR", 0}, {L"ERRNO", 0}, {L"CMDECHO", 1}, {L"ACADLSPASDOC", 0}, {L"UNDOCTL", 21},
        {L"CMDACTIVE", 0}, {L"BLOCKEDITOR", 0}, {L"TILEMODE", 1}, {L"CVPORT", 2}, {L"FILEDIA", 1},
        {L"OSMODE", 4133}, {L"PICKFIRST", 1}, {L"SDI", 0}, {L"LISPINIT", 1},
    };
    // ASSERT on the status stops the test at the first name that fails, before its record is read.
    for (const auto& c : shorts) {
        VarValue v(c.name);
        ASSERT_EQ(v.status, JdNormal) << JdString(c.name).toUtf8();
        EXPECT_EQ(v.rb->restype, JdRtShort) << JdString(c.name).toUtf8();
        EXPECT_EQ(v.rb->resval.rint, c.value) << JdString(c.name).toUtf8();
    }
    const struct { const wchar_t* name; double value; } reals[] = {
        {L"ANGBASE", 0.0}, {L"LTSCALE", 1.0}, {L"TEXTSIZE", 2.5}, {L"DIMSCALE", 1.0}, {L"ELEVATION", 0.0},
    };
    for (const auto& c : reals) {
        VarValue v(c.name);
        ASSERT_EQ(v.status, JdNormal) << JdString(c.name).toUtf8();
        EXPECT_EQ(v.rb->restype, JdRtReal);
        EXPECT_DOUBLE_EQ(v.rb->resval.rreal, c.value) << JdString(c.name).toUtf8();
    }
    const struct { const wchar_t* name; const wchar_t* value; } texts[] = {
        {L"CLAYER", L"0"}, {L"CMDNAMES", L""}, {L"REFEDITNAME", L""}, {L"CECOLOR", L"BYLAYER"},
        {L"TEXTSTYLE", L"Standard"}, {L"DWGNAME", L"Drawing1.dwg"},
    };
    for (const auto& c : texts) {
        VarValue v(c.name);
        ASSERT_EQ(v.status, JdNormal) << JdString(c.name).toUtf8();
        EXPECT_EQ(v.rb->restype, JdRtString);
        EXPECT_STREQ(v.rb->resval.rstring, c.value);
    }
    // Points come back as 3D or 2D records depending on the variable: UCSXDIR as a 3D point with x
    // 1, SCREENSIZE as a 2D point.
    VarValue ucs(L"UCSXDIR");
    EXPECT_EQ(ucs.rb->restype, JdRtPoint3d);
    EXPECT_DOUBLE_EQ(ucs.rb->resval.rpoint[0], 1.0);
    VarValue screen(L"SCREENSIZE");
    EXPECT_EQ(screen.rb->restype, JdRtPoint2d);
    VarValue prefix(L"DWGPREFIX");
    ASSERT_EQ(prefix.status, JdNormal);
    // The folder prefix ends in a slash, so a file name can be appended to it directly.
    EXPECT_EQ(std::wstring(prefix.rb->resval.rstring).back(), L'/');
}

TEST_F(HostSysVars, NamesIgnoreCaseAndUnknownNamesFail) {
    VarValue lower(L"clayer");
    EXPECT_EQ(lower.status, JdNormal);
    EXPECT_STREQ(lower.rb->resval.rstring, L"0");
    VarValue unknown(L"NO_SUCH_VARIABLE");
    // A failed read leaves the record of kind none.
    EXPECT_EQ(unknown.status, JdError);
    EXPECT_EQ(unknown.rb->restype, JdRtNone);
    Record one(JdRtShort, 1);
    // Problems with the name, unknown or null, answer JdError; a null value for a known name
    // answers JdRejected, as do the read-only and kind refusals below.
    EXPECT_EQ(jdedSetVar(L"NO_SUCH_VARIABLE", one.rb), JdError);
    EXPECT_EQ(jdedSetVar(nullptr, one.rb), JdError);
    EXPECT_EQ(jdedGetVar(nullptr, one.rb), JdError);
    EXPECT_EQ(jdedSetVar(L"CMDECHO", nullptr), JdRejected);
    // Near misses and the lengths the lookup must not trip over.
    const std::wstring longName(4096, L'X');
    // Only exact names match, ignoring case and a leading $: one letter short or long fails, as do
    // an empty name, a 4096-character name and a name with a trailing non-ASCII letter.
    const struct { const wchar_t* name; int status; } names[] = {
        {L"", JdError}, {L"CLAYE", JdError}, {L"CLAYERS", JdError}, {L"$clAyer", JdNormal},
        {L"HYPERLINKBASE", JdNormal}, {longName.c_str(), JdError}, {L"CLAYER\u00e9", JdError},
    };
    for (const auto& c : names) {
        VarValue v(c.name);
        EXPECT_EQ(v.status, c.status) << "name of " << std::wcslen(c.name) << " characters";
    }
}

TEST_F(HostSysVars, ReadOnlyVariablesRejectWritesButNotTheHost) {
    Record text(JdRtString, L"x");
    Record num(JdRtShort, 1);
    Record real(JdRtReal, 1.0);
    const double pt[3] = {1, 2, 3};
    Record point(JdRtPoint3d, pt);
    // Each value has a kind the variable accepts, so the refusal comes from the read-only rule and
    // not from the kind check; SCREENSIZE, a 2D variable, gets a 3D point, which 2D variables take
    // (see LIMMAX below).
    const struct { const wchar_t* name; const resbuf* value; } cases[] = {
        {L"ACADVER", text.rb}, {L"PLATFORM", text.rb}, {L"DATE", real.rb}, {L"CDATE", real.rb},
        {L"MILLISECS", num.rb}, {L"CMDACTIVE", num.rb}, {L"CMDNAMES", text.rb}, {L"DWGNAME", text.rb},
        {L"DWGPREFIX", text.rb}, {L"SCREENSIZE", point.rb}, {L"EXTMIN", point.rb}, {L"EXTMAX", point.rb},
        {L"TEMPPREFIX", text.rb}, {L"PRODUCT", text.rb}, {L"LOCALE", text.rb}, {L"UNDOCTL", num.rb},
        {L"BLOCKEDITOR", num.rb}, {L"UCSORG", point.rb},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jdedSetVar(c.name, c.value), JdRejected) << JdString(c.name).toUtf8();

    // Variables without a live source (CMDNAMES and CMDACTIVE are read from
    // the command processor once it exists in the process).
    const std::wstring prefix = VarValue(L"DWGPREFIX").rb->resval.rstring;
    EXPECT_EQ(jdhostSetVarForce(L"DWGPREFIX", text.rb), JdNormal);
    VarValue names(L"DWGPREFIX");
    EXPECT_STREQ(names.rb->resval.rstring, L"x");
    Record active(JdRtShort, 33);
    // The forced write also looks names up ignoring case, and stores a value that jdedSetVar
    // refuses for BLOCKEDITOR.
    EXPECT_EQ(jdhostSetVarForce(L"blockeditor", active.rb), JdNormal);
    EXPECT_EQ(VarValue(L"BLOCKEDITOR").rb->resval.rint, 33);
    // The host's writes still need the right kind.
    EXPECT_EQ(jdhostSetVarForce(L"BLOCKEDITOR", text.rb), JdRejected);
    EXPECT_EQ(jdhostSetVarForce(L"NO_SUCH_VARIABLE", text.rb), JdError);
    // A none record restores the default.
    Record none(JdRtNone);
    EXPECT_EQ(jdhostSetVarForce(L"DWGPREFIX", none.rb), JdNormal);
    EXPECT_EQ(std::wstring(VarValue(L"DWGPREFIX").rb->resval.rstring), prefix);
}

TEST_F(HostSysVars, KindAndRangeChecks) {
    // A short holds at most 32767, so the long 70000 is refused for LUNITS while the long 3 is
    // taken.
    Record s1(JdRtShort, 1), s3(JdRtShort, 3), s9(JdRtShort, 9), sNeg(JdRtShort, -1);
    Record l3(JdRtLong, 3), lBig(JdRtLong, 70000);
    Record r25(JdRtReal, 2.5), rNeg(JdRtReal, -1.0), rZero(JdRtReal, 0.0);
    Record ang(JdRtAngle, 0.5), orient(JdRtOrient, 0.25);
    Record text(JdRtString, L"图层1"), empty(JdRtString, L"");
    const double pt[3] = {1, 2, 3};
    Record p2(JdRtPoint2d, pt), p3(JdRtPoint3d, pt);
    Record none(JdRtNone);
    // Rows run in order against shared variables, so the reads below see the last accepted write:
    // ANGBASE ends at the orient's 0.25 since the text row after it is refused, LUNITS at 3 from
    // l3 despite the refused 9 and 2.5, and CLAYER at its text since the empty and short writes
    // are refused.
    const struct { const wchar_t* name; const resbuf* value; int status; } cases[] = {
        {L"LUNITS", s3.rb, JdNormal},
        {L"LUNITS", l3.rb, JdNormal},          // a long that fits a short
        {L"LUNITS", lBig.rb, JdRejected},
        {L"LUNITS", r25.rb, JdRejected},       // no reals for integers
        {L"LUNITS", s9.rb, JdRejected},        // 1..5
        {L"LUPREC", s9.rb, JdRejected},        // 0..8
        {L"AUNITS", s9.rb, JdRejected},        // 0..4
        {L"AUPREC", sNeg.rb, JdRejected},      // 0..8
        {L"ANGDIR", s3.rb, JdRejected},        // 0..1
        {L"ANGDIR", s1.rb, JdNormal},
        {L"CMDECHO", text.rb, JdRejected},
        {L"CMDECHO", none.rb, JdRejected},
        {L"ERRNO", s9.rb, JdNormal},
        {L"ANGBASE", r25.rb, JdNormal},
        {L"ANGBASE", s3.rb, JdNormal},         // integers widen to reals
        {L"ANGBASE", lBig.rb, JdNormal},
        {L"ANGBASE", ang.rb, JdNormal},
        {L"ANGBASE", orient.rb, JdNormal},
        {L"ANGBASE", text.rb, JdRejected},
        {L"TEXTSIZE", rZero.rb, JdRejected},   // must be positive
        {L"FILLETRAD", rNeg.rb, JdRejected},   // must not be negative
        {L"ELEVATION", rNeg.rb, JdNormal},
        {L"CLAYER", text.rb, JdNormal},
        {L"CLAYER", empty.rb, JdRejected},
        {L"CLAYER", s1.rb, JdRejected},
        {L"USERS1", empty.rb, JdNormal},
        {L"LASTPOINT", p3.rb, JdNormal},
        {L"LASTPOINT", p2.rb, JdNormal},       // z becomes 0
        {L"LASTPOINT", r25.rb, JdRejected},
        {L"LIMMAX", p3.rb, JdNormal},          // z dropped
        {L"LIMMAX", s1.rb, JdRejected},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jdedSetVar(c.name, c.value), c.status)
            << JdString(c.name).toUtf8() << " type " << c.value->restype;

    EXPECT_STREQ(VarValue(L"CLAYER").rb->resval.rstring, L"图层1");
    EXPECT_DOUBLE_EQ(VarValue(L"ANGBASE").rb->resval.rreal, 0.25);
    // LASTPOINT keeps a 3D record: the 2D write (1 2) was the last accepted, so z reads 0; LIMMAX
    // keeps a 2D record and drops the 3D point's z.
    VarValue last(L"LASTPOINT");
    EXPECT_EQ(last.rb->restype, JdRtPoint3d);
    EXPECT_DOUBLE_EQ(last.rb->resval.rpoint[1], 2.0);
    EXPECT_DOUBLE_EQ(last.rb->resval.rpoint[2], 0.0);
    VarValue lim(L"LIMMAX");
    EXPECT_EQ(lim.rb->restype, JdRtPoint2d);
    EXPECT_DOUBLE_EQ(lim.rb->resval.rpoint[0], 1.0);
    EXPECT_EQ(VarValue(L"LUNITS").rb->resval.rint, 3);
    EXPECT_EQ(VarValue(L"ANGDIR").rb->resval.rint, 1);
}

TEST_F(HostSysVars, WritesPersistUntilReset) {
    Record two(JdRtShort, 2);
    ASSERT_EQ(jdedSetVar(L"ERRNO", two.rb), JdNormal);
    // Read back under a lower-case name, the written value shows until jdhostResetSysVars restores
    // the default.
    EXPECT_EQ(VarValue(L"errno").rb->resval.rint, 2);
    jdhostResetSysVars();
    EXPECT_EQ(VarValue(L"ERRNO").rb->resval.rint, 0);
}

TEST_F(HostSysVars, DynamicVariables) {
    VarValue date(L"DATE");
    ASSERT_EQ(date.rb->restype, JdRtReal);
    EXPECT_GT(date.rb->resval.rreal, 2459000.0);   // after 2020
    EXPECT_LT(date.rb->resval.rreal, 2500000.0);
    VarValue cdate(L"CDATE");
    ASSERT_EQ(cdate.rb->restype, JdRtReal);
    EXPECT_GT(cdate.rb->resval.rreal, 20200101.0);
    const double fraction = cdate.rb->resval.rreal - static_cast<long long>(cdate.rb->resval.rreal);
    EXPECT_LT(fraction, 0.236);                       // at most 23:59:59.999
    VarValue m1(L"MILLISECS");
    ASSERT_EQ(m1.rb->restype, JdRtLong);
    VarValue m2(L"MILLISECS");
    // Two reads in a row must never go backwards.
    EXPECT_GE(m2.rb->resval.rlong, m1.rb->resval.rlong);

    // The host can pin a dynamic value (for reproducible runs) and release it.
    Record fixed(JdRtReal, 2460000.5);
    // A forced value holds DATE fixed until a none record releases it; afterwards the live value
    // is read again, so the fixed one no longer shows.
    ASSERT_EQ(jdhostSetVarForce(L"DATE", fixed.rb), JdNormal);
    EXPECT_DOUBLE_EQ(VarValue(L"DATE").rb->resval.rreal, 2460000.5);
    Record none(JdRtNone);
    ASSERT_EQ(jdhostSetVarForce(L"DATE", none.rb), JdNormal);
    EXPECT_GT(VarValue(L"DATE").rb->resval.rreal, 2459000.0);
    EXPECT_NE(VarValue(L"DATE").rb->resval.rreal, 2460000.5);
}

TEST(HostUserBreak, RequestIsConsumedOnce) {
    // Drains any request left pending by another test before counting.
    while (jdedUsrBrk()) {}
    EXPECT_EQ(jdedUsrBrk(), 0);
    // Two requests before a poll count once: the first poll reports 1 and the next 0.
    jdhostRequestUserBreak();
    jdhostRequestUserBreak();
    EXPECT_EQ(jdedUsrBrk(), 1);
    EXPECT_EQ(jdedUsrBrk(), 0);
}

// The flag a polling loop reads shows a pending request without consuming
// it; jdedUsrBrk still consumes it.
TEST(HostUserBreak, FlagShowsPendingRequest) {
    while (jdedUsrBrk()) {}
    const volatile std::sig_atomic_t* flag = jdedUsrBrkFlag();
    ASSERT_NE(flag, nullptr);
    // The same flag address comes back on each call, so a polling loop may keep the pointer.
    EXPECT_EQ(flag, jdedUsrBrkFlag());
    EXPECT_EQ(*flag, 0);
    jdhostRequestUserBreak();
    // Reading the flag twice does not clear it; only jdedUsrBrk does.
    EXPECT_NE(*flag, 0);
    EXPECT_NE(*flag, 0);
    EXPECT_EQ(jdedUsrBrk(), 1);
    EXPECT_EQ(*flag, 0);
}

// A temporary folder tree with files to find; restores the working folder,
// the support path and RAVN_SUPPORT.
class HostFindFile : public testing::Test {
protected:
    fs::path root, support, other, oldCwd;
    std::string oldEnv;
    bool hadEnv = false;

    // support and other dir both hold lib.lsp, so the search order decides which one is found;
    // other dir has a space in its name; cwd holds here.lsp and becomes the working folder.
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the template must be a writable array.
        char templ[] = "/tmp/ravn_findfile_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        support = root / "support";
        other = root / "other dir";
        fs::create_directories(support);
        fs::create_directories(other);
        fs::create_directories(root / "cwd");
        std::ofstream(support / "lib.lsp") << "(princ)";
        std::ofstream(other / "tool.lsp") << "(princ)";
        std::ofstream(other / "lib.lsp") << "(princ)";
        std::ofstream(root / "cwd" / "here.lsp") << "(princ)";
        oldCwd = fs::current_path();
        fs::current_path(root / "cwd");
        // The environment variable and the console path are saved or cleared so each test starts
        // with only the working folder to search.
        if (const char* env = std::getenv("RAVN_SUPPORT")) { hadEnv = true; oldEnv = env; }
        unsetenv("RAVN_SUPPORT");
        jdhostSetSupportPath(L"");
    }
    void TearDown() override {
        // The working folder is restored before the tree under root, which contains it, is
        // removed; the error_code overload keeps a failed removal from throwing in TearDown.
        fs::current_path(oldCwd);
        if (hadEnv) setenv("RAVN_SUPPORT", oldEnv.c_str(), 1);
        else unsetenv("RAVN_SUPPORT");
        jdhostSetSupportPath(L"");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Paths are compared in the wide form jdedFindFile returns, made by decoding the path's bytes
    // as UTF-8.
    std::wstring wide(const fs::path& p) const { return JdString::fromUtf8(p.string().c_str()).str(); }
    // A status other than JdNormal is shown as <status>, so each outcome compares as one string;
    // length defaults to 260 though buf holds 600, so the limit under test is always the one
    // passed.
    std::wstring find(const wchar_t* name, int length = 260) {
        wchar_t buf[600];
        const int status = jdedFindFile(name, buf, length);
        return status == JdNormal ? std::wstring(buf) : L"<" + std::to_wstring(status) + L">";
    }
};

TEST_F(HostFindFile, SearchOrder) {
    const std::wstring miss = L"<" + std::to_wstring(JdError) + L">";
    // With no search path set, only the working folder is searched.
    EXPECT_EQ(find(L"lib.lsp"), miss);
    EXPECT_EQ(find(L"here.lsp"), wide(root / "cwd" / "here.lsp"));

    // The colon-separated list holds empty entries and a folder that does not exist; neither stops
    // the search from reaching other dir.
    setenv("RAVN_SUPPORT", (":" + other.string() + "::/nonexistent").c_str(), 1);
    EXPECT_EQ(find(L"tool.lsp"), wide(other / "tool.lsp"));
    EXPECT_EQ(find(L"lib.lsp"), wide(other / "lib.lsp"));

    // The console's setting comes before the environment variable.
    jdhostSetSupportPath(wide(support));
    // The console's folder is searched first for lib.lsp; tool.lsp exists only in other dir, so
    // the environment's list is still searched after it.
    EXPECT_EQ(find(L"lib.lsp"), wide(support / "lib.lsp"));
    EXPECT_EQ(find(L"tool.lsp"), wide(other / "tool.lsp"));
    EXPECT_EQ(find(L"nothing.lsp"), miss);
}

TEST_F(HostFindFile, NameForms) {
    const std::wstring miss = L"<" + std::to_wstring(JdError) + L">";
    jdhostSetSupportPath(wide(root));
    // Backslashes are taken as separators, and ./ and ../ are resolved from the working folder:
    // from root/cwd, ../other dir is root/other dir.
    EXPECT_EQ(find(L"support\\lib.lsp"), wide(support / "lib.lsp"));
    EXPECT_EQ(find(L"./here.lsp"), wide(root / "cwd" / "here.lsp"));
    EXPECT_EQ(find(L"../other dir/tool.lsp"), wide(other / "tool.lsp"));
    EXPECT_EQ(find(wide(other / "tool.lsp").c_str()), wide(other / "tool.lsp"));
    // A missing absolute path, an empty name and a null name all answer JdError.
    EXPECT_EQ(find((wide(root) + L"/nope.lsp").c_str()), miss);
    EXPECT_EQ(find(L""), miss);
    EXPECT_EQ(find(nullptr), miss);
    // The path must fit the buffer with its terminator.
    const std::wstring full = wide(root / "cwd" / "here.lsp");
    // The path plus its terminator must fit: full.size() + 1 works, while full.size() fails with
    // JdError.
    EXPECT_EQ(find(L"here.lsp", static_cast<int>(full.size()) + 1), full);
    EXPECT_EQ(find(L"here.lsp", static_cast<int>(full.size())), miss);
    EXPECT_EQ(jdedFindFile(L"here.lsp", nullptr, 10), JdError);
}

TEST_F(HostFindFile, HomeFolder) {
    const char* home = std::getenv("HOME");
    const std::string oldHome = home ? home : "";
    // ~/ is expanded from HOME, pointed here at other dir and restored afterwards.
    setenv("HOME", other.c_str(), 1);
    EXPECT_EQ(find(L"~/tool.lsp"), wide(other / "tool.lsp"));
    if (home) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
}

// Scripted input for jdedGetString.
class HostGetString : public testing::Test {
protected:
    std::vector<std::wstring> lines;
    std::vector<std::wstring> prompts;
    void SetUp() override {
        // Every call is recorded, including one made after the lines run out; returning false
        // reports the end of input.
        jdhostSetInputSource([this](const std::wstring& prompt, std::wstring& line) {
            prompts.push_back(prompt);
            if (lines.empty()) return false;
            line = lines.front();
            lines.erase(lines.begin());
            return true;
        });
    }
    // The source captures this, so it is removed before the fixture goes away.
    void TearDown() override { jdhostSetInputSource(nullptr); }
};

TEST_F(HostGetString, BlanksAndLimits) {
    // The second line is read with blanks ending the input: only two comes back, and the rest of
    // that line is dropped since the next call gets the third line. The third line's trailing CR
    // is stripped, and a 4-slot buffer holds 3 characters and the terminator.
    lines = {L"two words", L"two words", L"中文 text\r", L"abcdef", L""};
    wchar_t buf[16];
    EXPECT_EQ(jdedGetString(1, L"Text: ", buf, 16), JdNormal);
    EXPECT_STREQ(buf, L"two words");
    EXPECT_EQ(jdedGetString(0, L"Word: ", buf, 16), JdNormal);
    EXPECT_STREQ(buf, L"two");                  // a blank ends the input
    EXPECT_EQ(jdedGetString(1, nullptr, buf, 16), JdNormal);
    EXPECT_STREQ(buf, L"中文 text");
    EXPECT_EQ(jdedGetString(1, nullptr, buf, 4), JdNormal);
    EXPECT_STREQ(buf, L"abc");                  // cut to the buffer
    EXPECT_EQ(jdedGetString(1, nullptr, buf, 16), JdNormal);
    EXPECT_STREQ(buf, L"");
    // With no lines left the source answers false: the result is JdCancel and the buffer is
    // emptied.
    EXPECT_EQ(jdedGetString(1, nullptr, buf, 16), JdCancel);   // end of input
    EXPECT_STREQ(buf, L"");
    EXPECT_EQ(jdedGetString(1, nullptr, nullptr, 16), JdError);
    ASSERT_GE(prompts.size(), 3u);
    EXPECT_EQ(prompts[0], L"Text: ");
    EXPECT_EQ(prompts[1], L"Word: ");
    // A null prompt is passed on as an empty string.
    EXPECT_EQ(prompts[2], L"");
}

}  // namespace

// The drawing-file layer: drawings written by an independent library in every
// version read here and written back so that the library reads the same
// data; hand-made files for structure, text encodings and the writer's
// number form; hostile files as a table of (text, line, message).
#include "jddxf.h"
#include "jdstring.h"
#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ezdxf_support::kPython;

// Reads from memory under the fixed name "t.dxf"; the broken-file cases check that every error
// text begins with this name.
bool read(const std::string& text, JdDxfDocument& doc, JdDxfError& err) {
    return jdDxfReadBuffer(text.data(), text.size(), L"t.dxf", doc, err);
}

// Uses EXPECT rather than ASSERT, so a failed read is recorded with the error text converted to
// UTF-8 and the test goes on with whatever document the reader left.
JdDxfDocument readOk(const std::string& text) {
    JdDxfDocument doc;
    JdDxfError err;
    EXPECT_TRUE(read(text, doc, err)) << JdString(err.text().c_str()).toUtf8();
    return doc;
}

// Like readOk, a failed write is recorded without stopping the test, and the returned string is
// whatever the writer put in it.
std::string writeOk(const JdDxfDocument& doc) {
    std::string out;
    JdDxfError err;
    EXPECT_TRUE(jdDxfWriteString(doc, out, err)) << JdString(err.text().c_str()).toUtf8();
    return out;
}

// Groups as "code\nvalue\n" lines.
std::string dxf(std::initializer_list<std::pair<int, std::string>> groups, const char* eol = "\n") {
    // Each pair becomes two lines with the code unpadded; for example {0, "LINE"} gives
    // "0\nLINE\n", or "0\r\nLINE\r\n" when eol is "\r\n".
    std::string s;
    for (const auto& [code, value] : groups) s += std::to_string(code) + eol + value + eol;
    return s;
}

std::string header(const std::string& version, const std::string& codePage) {
    // The encoding cases show that the reader picks its text decoding from these two variables.
    return dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {9, "$DWGCODEPAGE"}, {3, codePage},
                {0, "ENDSEC"}});
}

std::string entities(const std::string& body) {
    return dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + body + dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

// Code and slot must match first, and then only the member that slot uses is compared. Reals are
// compared with ==, so a round trip must keep every bit except the sign of zero. Points must also
// agree in dims.
bool sameTag(const JdDbTag& a, const JdDbTag& b) {
    if (a.code != b.code || a.slot != b.slot) return false;
    switch (a.slot) {
    case JdRbSlot::Real: return a.real == b.real;
    case JdRbSlot::Point:
        return a.dims == b.dims && a.point[0] == b.point[0] && a.point[1] == b.point[1] && a.point[2] == b.point[2];
    case JdRbSlot::Short: case JdRbSlot::Long: case JdRbSlot::Int64: return a.integer == b.integer;
    default: return a.text == b.text;
    }
}

// Every tag of every section equal, $ACADVER aside (the writer sets its own).
void expectSameDocument(const JdDxfDocument& a, const JdDxfDocument& b) {
    ASSERT_EQ(a.sections.size(), b.sections.size());
    // ASSERT inside the lambda returns from the lambda only, so a mismatch in one tag list still
    // lets the remaining lists of the section be compared.
    auto sameTags = [](const JdDbTags& x, const JdDbTags& y, const std::wstring& where) {
        ASSERT_EQ(x.size(), y.size()) << JdString(where.c_str()).toUtf8();
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_TRUE(sameTag(x[i], y[i])) << JdString(where.c_str()).toUtf8() << " tag " << i << " code " << x[i].code;
    };
    for (size_t s = 0; s < a.sections.size(); ++s) {
        const JdDxfSection& x = a.sections[s];
        const JdDxfSection& y = b.sections[s];
        ASSERT_EQ(x.name, y.name);
        ASSERT_EQ(x.vars.size(), y.vars.size());
        for (size_t v = 0; v < x.vars.size(); ++v) {
            ASSERT_EQ(x.vars[v].name, y.vars[v].name);
            // The variable's name is still compared above; only its value tags are skipped.
            if (x.vars[v].name != L"$ACADVER") sameTags(x.vars[v].tags, y.vars[v].tags, x.vars[v].name);
        }
        ASSERT_EQ(x.tables.size(), y.tables.size());
        for (size_t t = 0; t < x.tables.size(); ++t) {
            sameTags(x.tables[t].head, y.tables[t].head, L"table head");
            ASSERT_EQ(x.tables[t].records.size(), y.tables[t].records.size());
            for (size_t r = 0; r < x.tables[t].records.size(); ++r)
                sameTags(x.tables[t].records[r], y.tables[t].records[r], L"table record");
        }
        ASSERT_EQ(x.records.size(), y.records.size());
        for (size_t r = 0; r < x.records.size(); ++r) sameTags(x.records[r], y.records[r], x.name);
        // Sections of a kind the reader keeps unparsed hold their tags in raw, which is why raw is
        // compared for every section.
        sameTags(x.raw, y.raw, x.name);
    }
}

// Two texts line by line; a difference reported by its first line.
void expectSameLines(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    // Lines are counted from 1, and the loop ends at the first difference or when both texts run
    // out together.
    for (size_t n = 1;; ++n) {
        const bool hx = bool(std::getline(x, lx)), hy = bool(std::getline(y, ly));
        if (!hx && !hy) return;
        if (hx != hy || lx != ly) {
            ADD_FAILURE() << "line " << n << ": \"" << lx << "\" vs \"" << ly << "\"";
            return;
        }
    }
}

// Returns only the first tag with the code, so in records with repeated codes, such as LWPOLYLINE
// vertices, later tags are not reached.
const JdDbTag* findTag(const JdDbTags& tags, int code) {
    for (const JdDbTag& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Drawings written by the independent library.

class GeneratedDrawings : public ::testing::Test {
protected:
    // The import check runs once per suite; SetUp then skips each test when it failed.
    static void SetUpTestSuite() {
        s_haveLibrary = ezdxf_support::available();
    }
    void SetUp() override {
        if (!s_haveLibrary) GTEST_SKIP() << kPython << " cannot import ezdxf: generated drawings not tested";
        // The process id in the name keeps concurrent runs from sharing or deleting each other's
        // files.
        m_dir = fs::temp_directory_path() / ("ravn_dxf_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // After a skip in SetUp, m_dir was never set, so the check keeps remove_all away from an
        // empty path.
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }
    std::string run(const std::string& script, const std::string& args) { return ezdxf_support::runScript(script, args); }
    // The audit summary without the version line (ours is always AC1027).
    std::string audit(const fs::path& file) {
        // Both files are summarised by the same script, so after the version lines are dropped,
        // any remaining difference is in the data.
        std::string s = run("audit_drawing.py", file.string());
        std::istringstream in(s);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.find("\"version\"") == std::string::npos) kept += line + "\n";
        return kept;
    }
    static bool s_haveLibrary;
    fs::path m_dir;
};
bool GeneratedDrawings::s_haveLibrary = false;

TEST_F(GeneratedDrawings, EveryVersionReadsWritesAndReadsBackAlike) {
    // name is the argument to make_drawing.py, acad is the $ACADVER the reader must report, and
    // r12 marks the version that lacks the later types.
    struct Version { const char* name; const char* acad; bool r12; };
    const Version kVersions[] = {
        {"R12", "AC1009", true},    {"R2000", "AC1015", false}, {"R2004", "AC1018", false},
        {"R2007", "AC1021", false}, {"R2010", "AC1024", false}, {"R2013", "AC1027", false},
        {"R2018", "AC1032", false},
    };
    const std::wstring kCommon[] = {L"LINE", L"POINT", L"CIRCLE", L"ARC", L"TEXT", L"ATTDEF", L"ATTRIB",
                                    L"INSERT", L"POLYLINE", L"VERTEX", L"SEQEND", L"SOLID", L"3DFACE",
                                    L"DIMENSION", L"VIEWPORT"};
    const std::wstring kLater[] = {L"ELLIPSE", L"MTEXT", L"LWPOLYLINE", L"HATCH", L"SPLINE", L"LEADER",
                                   L"XLINE", L"RAY", L"DICTIONARY", L"XRECORD"};
    for (const Version& v : kVersions) {
        SCOPED_TRACE(v.name);
        const fs::path made = m_dir / (std::string(v.name) + ".dxf");
        // The script's output is not checked; a drawing that was not made shows up as the read
        // failure below.
        run("make_drawing.py", std::string(v.name) + " " + made.string());
        JdDxfDocument doc;
        JdDxfError err;
        ASSERT_TRUE(jdDxfReadFile(made.wstring(), doc, err)) << JdString(err.text().c_str()).toUtf8();
        EXPECT_EQ(doc.version(), JdString::fromUtf8(v.acad).str());

        // Every type present, in the entity section or a block (or OBJECTS).
        std::set<std::wstring> types;
        const JdDbTags* text = nullptr;
        const JdDbTags* mtext = nullptr;
        // All sections are scanned, so types found in BLOCKS or OBJECTS count too. The first tag
        // of a record is its type, and when several records match, the last one wins.
        for (const JdDxfSection& s : doc.sections)
            for (const JdDbTags& r : s.records) {
                types.insert(r.front().text);
                if (r.front().text == L"TEXT" && findTag(r, 1) && findTag(r, 1)->text.starts_with(L"Hello")) text = &r;
                // Only an MTEXT in the entity section is taken, so one inside a block definition
                // is ignored.
                if (r.front().text == L"MTEXT" && s.kind == JdDxfSectionKind::Entities) mtext = &r;
            }
        for (const auto& t : kCommon) {
            EXPECT_TRUE(types.count(t)) << JdString(t.c_str()).toUtf8();
        }
        for (const auto& t : kLater) {
            if (!v.r12) {
                EXPECT_TRUE(types.count(t)) << JdString(t.c_str()).toUtf8();
            }
        }

        // Text in the file's encoding, points joined.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(findTag(*text, 1)->text, L"Hello ÄÖÜ ß");
        const JdDbTag* at = findTag(*text, 10);
        ASSERT_NE(at, nullptr);
        // Groups 10, 20 and 30 have been joined into one Point tag under code 10.
        EXPECT_EQ(at->slot, JdRbSlot::Point);
        EXPECT_EQ(at->point[0], 1.0);
        EXPECT_EQ(at->point[1], 1.0);
        if (!v.r12) {
            ASSERT_NE(mtext, nullptr);
            // The paragraph escape \P arrives as a literal backslash and P; the reader does not
            // interpret text formatting.
            EXPECT_EQ(findTag(*mtext, 1)->text, L"first line\\Psecond 中文");
        }
        // Tables grouped under their head.
        const JdDxfSection* tables = doc.section(L"TABLES");
        ASSERT_NE(tables, nullptr);
        bool layerWalls = false;
        // A table's name is the code 2 tag of its head, and a layer's name is the code 2 tag of
        // its record.
        for (const JdDxfTable& t : tables->tables)
            if (findTag(t.head, 2)->text == L"LAYER")
                for (const JdDbTags& r : t.records) layerWalls |= findTag(r, 2)->text == L"WALLS";
        EXPECT_TRUE(layerWalls);

        // Tag-level round trip.
        const std::string written = writeOk(doc);
        expectSameDocument(doc, readOk(written));

        // The library reads our file with the same data, audit clean. Files
        // of R12 content are not valid as AC1027 (no handles, no subclass
        // markers): that conversion belongs to the drawing database.
        if (v.r12) continue;
        const fs::path ours = m_dir / (std::string(v.name) + "_ours.dxf");
        ASSERT_TRUE(jdDxfWriteFile(doc, ours.wstring(), err)) << JdString(err.text().c_str()).toUtf8();
        // With the version lines removed, the library must summarise our file exactly as it
        // summarises its own.
        expectSameLines(audit(ours), audit(made));
    }
}

// ---------------------------------------------------------------------------
// Structure of hand-made files.

TEST(DxfRead, SectionsRecordsTablesAndPoints) {
    // The byte order mark, CRLF line ends and the 999 comment group must all be accepted; the
    // comment forms no section, leaving HEADER, TABLES, THUMBNAILIMAGE and ENTITIES.
    const std::string file =
        "\xEF\xBB\xBF" +
        dxf({{999, "a comment"}, {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSBASE"},
             {10, "1.5"}, {20, "2.5"}, {30, "3.5"}, {9, "$EXTMIN"}, {10, "-1"}, {20, "-2"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "2"}, {0, "LAYER"},
             {5, "1a"}, {2, "0"}, {70, "0"}, {62, "7"}, {0, "LAYER"}, {5, "1B"}, {2, "WALLS"}, {62, "-3"},
             {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "4"}, {310, "00ff"},
             {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"},
             {20, "0"}, {10, "5"}, {20, "6"}, {0, "LINE"}, {5, "2F"}, {330, "1f"}, {10, "0"}, {20, "0"},
             {30, "0"}, {11, "1e300"}, {21, "  -0.25"}, {31, "+4"}, {1001, "APP"}, {1010, "1"}, {1020, "2"},
             {1030, "3"}, {1071, "4294967295"}, {0, "ENDSEC"}, {0, "EOF"}},
            "\r\n");
    const JdDxfDocument doc = readOk(file);
    ASSERT_EQ(doc.sections.size(), 4u);
    EXPECT_EQ(doc.version(), L"AC1015");
    const JdDbTags* ins = doc.headerVar(L"$INSBASE");
    ASSERT_TRUE(ins && ins->size() == 1);
    EXPECT_TRUE(sameTag(ins->front(), JdDbTag::pt(10, 1.5, 2.5, 3.5)));
    // $EXTMIN has only groups 10 and 20, so its point is two-dimensional.
    EXPECT_EQ(doc.headerVar(L"$EXTMIN")->front().dims, 2);

    const JdDxfSection& tables = doc.sections[1];
    ASSERT_EQ(tables.tables.size(), 1u);
    // The table head keeps its own type tag, so its tags are TABLE, name 2, handle 5 and count 70.
    EXPECT_EQ(tables.tables[0].head.size(), 4u);   // TABLE, name, handle, count
    ASSERT_EQ(tables.tables[0].records.size(), 2u);
    // The handle is stored uppercase in a Handle slot, so "1a" reads as "1A".
    EXPECT_EQ(tables.tables[0].records[0][1].slot, JdRbSlot::Handle);
    EXPECT_EQ(tables.tables[0].records[0][1].text, L"1A");
    // The second layer's tags are 0, 5, 2 and 62, so index 3 is the colour, and the sign of -3 is
    // kept.
    EXPECT_EQ(tables.tables[0].records[1][3].integer, -3);

    // An unknown section is kept raw: group 90 and the 310 chunk, with hex text uppercased from
    // "00ff".
    EXPECT_EQ(doc.sections[2].kind, JdDxfSectionKind::Other);
    EXPECT_EQ(doc.sections[2].raw.size(), 2u);
    EXPECT_EQ(doc.sections[2].raw[1].text, L"00FF");

    const auto& ents = doc.sections[3].records;
    ASSERT_EQ(ents.size(), 2u);
    // The tags are 0 and 90, then the groups 10/20 joined into two points.
    EXPECT_EQ(ents[0].size(), 4u);   // type, count, two 2D vertices
    EXPECT_EQ(ents[0][3].dims, 2);
    const JdDbTags& line = ents[1];
    EXPECT_TRUE(sameTag(line[2], JdDbTag::handle(330, L"1F", JdRbSlot::Name)));
    // The LINE's tags are 0, 5, 330, point 10 and point 11. The 11 point shows that leading
    // blanks, a plus sign and 1e300 all parse.
    EXPECT_TRUE(sameTag(line[4], JdDbTag::pt(11, 1e300, -0.25, 4.0)));
    // Extended-data points 1010/1020/1030 join like ordinary ones, so after 1001 they form index
    // 6, and 1071 is index 7.
    EXPECT_TRUE(sameTag(line[6], JdDbTag::pt(1010, 1, 2, 3)));
    EXPECT_EQ(line[7].slot, JdRbSlot::Long);
    // The largest 32-bit unsigned value is kept whole in the 64-bit integer of a Long slot.
    EXPECT_EQ(line[7].integer, 4294967295LL);

    // The same file with LF line ends and no mark reads alike, and back.
    std::string lf = file.substr(3);
    // Erasing one byte at each "\r\n" removes the \r and leaves the \n.
    for (size_t i; (i = lf.find("\r\n")) != std::string::npos;) lf.erase(i, 1);
    expectSameDocument(doc, readOk(lf));
    expectSameDocument(doc, readOk(writeOk(doc)));
}

TEST(DxfRead, TextEncodingsByVersionAndCodePage) {
    struct Case {
        const char* version;
        const char* codePage;
        std::string bytes;
        const wchar_t* text;
    };
    const Case kCases[] = {
        {"AC1015", "ANSI_1252", "\xC4\xD6\xDC \x80", L"ÄÖÜ €"},
        {"AC1009", "ANSI_1251", "\xCF\xF0\xE8", L"При"},
        {"AC1018", "ANSI_936", "\xD6\xD0\xCE\xC4", L"中文"},
        {"AC1015", "ANSI_932", "\x93\xFA\x96\x7B", L"日本"},
        {"AC1015", "ANSI_949", "\xC7\xD1", L"한"},
        {"AC1015", "ANSI_950", "\xA4\xA4", L"中"},
        {"AC1015", "ANSI_936", "A\\U+4E2D\\U+D83D\\U+DE00\\U+00", L"A中\U0001F600\\U+00"},
        {"AC1009", "ANSI_1252", "\\M+193FA\\M+9ABCD\\M+1FFFF", L"日\\M+9ABCD\\M+1FFFF"},
        {"AC1015", "ANSI_936", "\xD6", L"\xFFFD"},                 // a cut double-byte character
        {"AC1015", "ANSI_9999", "\xE9", L"é"},                     // unknown page: ANSI_1252
        {"AC1021", "ANSI_1252", "\xC3\xA9\\U+4E2D", L"é\\U+4E2D"},  // UTF-8, escapes kept
        {"AC1032", "ANSI_1252", "\xFF", L"\xFFFD"},                // invalid UTF-8
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        // The header is section 0 and the entities section 1, so records[0][1] is the TEXT's code
        // 1 tag.
        const JdDxfDocument doc = readOk(header(c.version, c.codePage) + entities(dxf({{0, "TEXT"}, {1, c.bytes}})));
        EXPECT_EQ(doc.sections[1].records[0][1].text, c.text);
    }
    // Without a header: UTF-8 when the bytes are, else ANSI_1252.
    EXPECT_EQ(readOk(entities(dxf({{0, "TEXT"}, {1, "\xC3\xA9"}}))).sections[0].records[0][1].text, L"é");
    // A lone 0xE9 is not valid UTF-8, so it falls back to ANSI_1252 and gives é.
    EXPECT_EQ(readOk(entities(dxf({{0, "TEXT"}, {1, "\xE9"}}))).sections[0].records[0][1].text, L"é");
}

// ---------------------------------------------------------------------------
// Hostile and broken files: each a clear error naming the line.

TEST(DxfRead, BrokenFilesEndInAnErrorNamingTheLine) {
    const std::string ok = entities(dxf({{0, "LINE"}, {10, "0"}, {20, "0"}}));
    struct Case {
        std::string text;
        size_t line;
        const wchar_t* message;
    };
    const Case kCases[] = {
        {"", 0, L"ends without EOF"},
        {dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}), 6, L"inside section ENTITIES"},
        {ok.substr(0, ok.size() - 4), 13, L"has no value"},          // odd line count
        {"  x\nLINE\n", 1, L"\"  x\" is not a number"},
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n8x\n0\n", 7, L"is not a number"},
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n2000\nA\n", 7, L"unknown group code 2000"},
        {"-5\nA\n", 1, L"unknown group code -5"},
        {entities(dxf({{0, "LINE"}, {40, "1.5.2"}})), 8, L"is not a number"},
        {entities(dxf({{0, "LINE"}, {40, "nan"}})), 8, L"is not a number"},
        {entities(dxf({{0, "LINE"}, {62, "7x"}})), 8, L"is not an integer"},
        {entities(dxf({{0, "LINE"}, {62, "70000"}})), 8, L"out of range"},
        {entities(dxf({{0, "LINE"}, {5, "XYZ"}})), 8, L"not hexadecimal"},
        {entities(dxf({{0, "LINE"}, {10, "1"}, {30, "2"}})), 7, L"without its y group 20"},
        {entities(dxf({{0, "LINE"}, {10, "1"}})), 7, L"without its y group 20"},
        {entities(dxf({{8, "0"}})), 5, L"before the first record"},
        {entities(dxf({{0, ""}})), 6, L"without a type"},
        {dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "EOF"}}), 7, L"ENDSEC is missing"},
        {dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDSEC"}}), 9, L"ENDTAB is missing"},
        {dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "LAYER"}}), 5, L"where TABLE was expected"},
        {dxf({{0, "SECTION"}, {2, "HEADER"}, {70, "1"}}), 5, L"before the first header variable"},
        {dxf({{0, "SECTION"}, {0, "EOF"}}), 1, L"without its name"},
        {dxf({{0, "LINE"}}), 1, L"where SECTION or EOF was expected"},
        {dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "ENDSEC"}}), 6, L"ends without EOF"},
        {"0\n" + std::string(kJdDxfMaxLine + 1, 'A') + "\n", 2, L"longer than"},
        {std::string("XXXXXXX Binary DXF\r\n\x1a\0\0\0", 25), 0, L"binary drawing files"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        JdDxfDocument doc;
        JdDxfError err;
        ASSERT_FALSE(read(c.text, doc, err));
        EXPECT_EQ(err.line, c.line);
        EXPECT_NE(err.message.find(c.message), std::wstring::npos) << JdString(err.message.c_str()).toUtf8();
        EXPECT_EQ(err.text().rfind(L"t.dxf", 0), 0u);
        // A failed read leaves the document without sections, not partly filled.
        EXPECT_TRUE(doc.sections.empty());
    }
    JdDxfDocument doc;
    JdDxfError err;
    // A device file is refused with this message rather than read.
    EXPECT_FALSE(jdDxfReadFile(L"/dev/zero", doc, err));
    EXPECT_EQ(err.message, L"not a regular file");
    EXPECT_FALSE(jdDxfReadFile(L"/nonexistent/x.dxf", doc, err));
    EXPECT_EQ(err.text().rfind(L"/nonexistent/x.dxf: cannot open", 0), 0u);
}

// ---------------------------------------------------------------------------
// The writer.

TEST(DxfWrite, RealsInShortestFormReadBackExactly) {
    struct Case { double value; const char* text; };
    // The expected strings show the writer's form: the shortest text that reads back exactly, ".0"
    // on whole numbers, and an exponent with a sign and at least two digits, as in "-2.5e-07".
    const Case kCases[] = {
        {0.1, "0.1"}, {1.0, "1.0"}, {-0.0, "-0.0"}, {1.0 / 3.0, "0.3333333333333333"},
        {1e300, "1e+300"}, {5e-324, "5e-324"}, {123456789.125, "123456789.125"}, {-2.5e-7, "-2.5e-07"},
    };
    for (const Case& c : kCases) {
        JdDxfDocument doc;
        JdDxfSection& s = doc.sections.emplace_back();
        s.kind = JdDxfSectionKind::Entities;
        s.name = L"ENTITIES";
        // The final argument makes point 10 two-dimensional, so no group 30 is written for it.
        s.records.push_back({JdDbTag::str(0, L"CIRCLE"), JdDbTag::dbl(40, c.value), JdDbTag::pt(10, c.value, 0, 0, 2)});
        const std::string text = writeOk(doc);
        // The writer right-aligns codes to three columns and ends lines with CRLF.
        EXPECT_NE(text.find(std::string(" 40\r\n") + c.text + "\r\n"), std::string::npos) << c.text;
        const JdDxfDocument back = readOk(text);
        // The writer puts a HEADER section first, so the entities become section 1 on reading.
        const JdDbTags& r = back.sections[1].records[0];
        // Since -0.0 == 0.0, only signbit shows that the sign of zero survived.
        EXPECT_EQ(std::signbit(r[1].real), std::signbit(c.value));
        EXPECT_EQ(r[1].real, c.value);
        EXPECT_EQ(r[2].point[0], c.value);
        EXPECT_EQ(r[2].dims, 2);
    }
}

TEST(DxfWrite, VersionLineBreaksAndRefusedTags) {
    JdDxfDocument doc;
    JdDxfSection& s = doc.sections.emplace_back();
    s.kind = JdDxfSectionKind::Entities;
    s.name = L"ENTITIES";
    // The text holds LF, CRLF, a CJK character, a literal "^J" and a lone caret.
    s.records.push_back({JdDbTag::str(0, L"TEXT"), JdDbTag::str(1, L"a\nb\r\n中^J ^")});
    const std::string text = writeOk(doc);
    // A header with the version made first; text in UTF-8 on one line.
    EXPECT_EQ(text.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1027\r\n", 0), 0u);
    const JdDxfDocument back = readOk(text);
    EXPECT_EQ(back.version(), L"AC1027");
    // Line breaks and carets in caret form, read back as they were.
    EXPECT_NE(text.find("a^Jb^M^J中^ J ^ \r\n"), std::string::npos);
    EXPECT_EQ(back.sections[1].records[0][1].text, L"a\nb\r\n中^J ^");

    struct Bad { JdDbTag tag; const wchar_t* message; };
    // Each case breaks one rule: a value kind that does not fit its group code, a negative code, a
    // handle that is not hex, or a value that is not finite.
    const Bad kBad[] = {
        {JdDbTag::str(40, L"x"), L"group code 40 cannot hold a text value"},
        {JdDbTag::dbl(10, 1.0), L"group code 10 cannot hold a real value"},
        {JdDbTag::dbl(1, 1.0), L"group code 1 cannot hold a real value"},
        {JdDbTag::str(-1, L""), L"group code -1 cannot be written"},
        {JdDbTag::handle(5, L"12G"), L"not hexadecimal"},
        {JdDbTag::dbl(40, std::nan("")), L"no finite number"},
    };
    for (const Bad& b : kBad) {
        // Each case starts from a copy of the valid document and adds a single bad tag.
        JdDxfDocument d = doc;
        d.sections[0].records[0].push_back(b.tag);
        std::string out;
        JdDxfError err;
        EXPECT_FALSE(jdDxfWriteString(d, out, err));
        EXPECT_NE(err.message.find(b.message), std::wstring::npos) << JdString(err.message.c_str()).toUtf8();
        // A refused document leaves the output string empty, with no partial text.
        EXPECT_TRUE(out.empty());
    }
}

TEST(DxfWrite, FileReplacedOnlyWhenWholeAndNothingLeftBehind) {
    const fs::path dir = fs::temp_directory_path() / ("ravn_dxfw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "plan 1.dxf";
    { std::ofstream(target) << "old"; }
    // These unusual permissions let the test check below that a replacement keeps them.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    JdDxfDocument doc = readOk(header("AC1027", "ANSI_1252") + entities(dxf({{0, "POINT"}, {10, "1"}, {20, "2"}})));
    JdDxfDocument bad = doc;
    bad.sections[1].records[0].push_back(JdDbTag::str(40, L"x"));
    JdDxfError err;
    // The failed write must leave the old content in place, and the error must name the target
    // file.
    EXPECT_FALSE(jdDxfWriteFile(bad, target.wstring(), err));
    EXPECT_EQ(err.file, target.wstring());
    std::string content;
    { std::ifstream in(target); std::getline(in, content); }
    EXPECT_EQ(content, "old");

    ASSERT_TRUE(jdDxfWriteFile(doc, target.wstring(), err));
    JdDxfDocument back;
    ASSERT_TRUE(jdDxfReadFile(target.wstring(), back, err));
    expectSameDocument(doc, back);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the target is left in the directory, so no temporary file remains after the
    // replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // When the parent directory is missing, the error reads "cannot create".
    EXPECT_FALSE(jdDxfWriteFile(doc, (dir / "missing" / "x.dxf").wstring(), err));
    EXPECT_NE(err.message.find(L"cannot create"), std::wstring::npos);
    fs::remove_all(dir);
}

}  // namespace

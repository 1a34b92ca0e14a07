// Drawing files and the database: drawings of every version written by an
// independent library load here and are written back with the same data
// (compared through the library's own audit summary); a drawing made here
// through the database is audited clean by the library and reads back here
// alike; hostile files end in an error naming the file and line.
#include "jdapdoc.h"
#include "jddocfile.h"
#include "jddbdatabase.h"
#include "jddxf.h"
#include "jdstring.h"
#include "jdsysvar.h"
#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ezdxf_support::kPython;

std::string utf8(const std::wstring& s) { return JdString(s.c_str()).toUtf8(); }

bool haveLibrary() { return ezdxf_support::available(); }

std::string run(const std::string& script, const std::string& args) { return ezdxf_support::runScript(script, args); }

// The library's summary of a file, without the version (ours is always
// AC1027) and the count of repairs its audit made (its own files of old
// versions need some that ours do not).
std::string audit(const fs::path& file, std::string* fixes = nullptr) {
    std::istringstream in(run("audit_drawing.py", file.string()));
    std::string line, kept;
    while (std::getline(in, line)) {
        if (line.find("\"audit_fixes\"") != std::string::npos) {
            if (fixes) *fixes = line;
            continue;
        }
        if (line.find("\"version\"") == std::string::npos) kept += line + "\n";
    }
    return kept;
}

// The first line where two texts differ, or empty.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (size_t n = 1;; ++n) {
        const bool hx = bool(std::getline(x, lx)), hy = bool(std::getline(y, ly));
        if (!hx && !hy) return {};
        if (hx != hy || lx != ly) return "line " + std::to_string(n) + ": \"" + lx + "\" vs \"" + ly + "\"";
    }
}

class DrawingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("ravn_dxfdb_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void needLibrary() {
        if (!haveLibrary()) GTEST_SKIP() << kPython << " cannot import ezdxf: files are not checked by it";
    }
    fs::path m_dir;
};

JdDbTag S(int c, const wchar_t* v) { return JdDbTag::str(c, v); }
JdDbTag R(int c, double v) { return JdDbTag::dbl(c, v); }
JdDbTag I(int c, int64_t v) { return JdDbTag::integ(c, v, c >= 90 && c <= 99 ? JdRbSlot::Long : JdRbSlot::Short); }
JdDbTag P(int c, double x, double y, double z = 0) { return JdDbTag::pt(c, x, y, z); }

void make(JdDbDatabase& db, JdDbTags tags) {
    ASSERT_NE(db.makeObject(tags), JdRejected) << utf8(tags.front().text);
}

// A drawing with every modelled entity type, layers, a block with
// attributes and its reference, polylines, text, extended data, an
// extension dictionary with a record, and a second layout.
void buildDrawing(JdDbDatabase& db) {
    ASSERT_EQ(db.registerApp(L"RAVN_APP"), JdNormal);
    make(db, {S(0, L"LAYER"), S(2, L"WALLS"), I(70, 0), I(62, 3), S(6, L"Continuous")});
    make(db, {S(0, L"BLOCK"), S(2, L"TAG"), I(70, 2), P(10, 0, 0)});
    make(db, {S(0, L"LINE"), P(10, 0, 0), P(11, 10, 0)});
    make(db, {S(0, L"ATTDEF"), P(10, 0, -2), R(40, 0.5), S(1, L""), S(3, L"Name?"), S(2, L"NAME"), I(70, 0)});
    make(db, {S(0, L"ENDBLK")});
    make(db, {S(0, L"LINE"), S(8, L"WALLS"), P(10, 0, 0), P(11, 100.25, 50.5), S(-3, L""), S(1001, L"RAVN_APP"),
              S(1000, L"note ü"), R(1040, 3.25), I(1070, 7)});
    make(db, {S(0, L"POINT"), P(10, 3, 4, 5)});
    make(db, {S(0, L"CIRCLE"), P(10, 10, 10), R(40, 4.75), I(62, 1)});
    make(db, {S(0, L"ARC"), P(10, 20, 20), R(40, 3), R(50, 15), R(51, 270)});
    make(db, {S(0, L"ELLIPSE"), P(10, 30, 30), P(11, 10, 0), R(40, 0.5), R(41, 0), R(42, 6.283185307179586)});
    make(db, {S(0, L"TEXT"), P(10, 1, 1), R(40, 2.5), S(1, L"Hello ÄÖÜ 中文")});
    make(db, {S(0, L"MTEXT"), P(10, 40, 40), R(40, 1.5), S(1, L"first\\Psecond")});
    make(db, {S(0, L"INSERT"), S(2, L"TAG"), P(10, 50, 60), R(41, 2), R(42, 2), R(50, 30), I(66, 1)});
    make(db, {S(0, L"ATTRIB"), P(10, 50, 56), R(40, 0.5), S(1, L"Pump 1"), S(2, L"NAME"), I(70, 0)});
    make(db, {S(0, L"SEQEND")});
    make(db, {S(0, L"LWPOLYLINE"), I(90, 3), I(70, 1), P(10, 0, 0), R(42, 0.5), P(10, 5, 0), P(10, 5, 5)});
    make(db, {S(0, L"POLYLINE"), I(66, 1), I(70, 8), P(10, 0, 0)});
    make(db, {S(0, L"VERTEX"), P(10, 0, 0, 0), I(70, 32)});
    make(db, {S(0, L"VERTEX"), P(10, 1, 2, 3), I(70, 32)});
    make(db, {S(0, L"SEQEND")});
    make(db, {S(0, L"SOLID"), P(10, 0, 0), P(11, 1, 0), P(12, 0, 1), P(13, 1, 1)});
    make(db, {S(0, L"3DFACE"), P(10, 0, 0, 0), P(11, 1, 0, 0), P(12, 1, 1, 1), P(13, 0, 1, 1)});
    make(db, {S(0, L"SPLINE"), P(210, 0, 0, 1), I(70, 8), I(71, 3), R(40, 0), R(40, 0), R(40, 0), R(40, 0), R(40, 1),
              R(40, 1), R(40, 1), R(40, 1), P(10, 0, 0), P(10, 5, 5), P(10, 10, 0), P(10, 15, 5)});
    make(db, {S(0, L"XLINE"), P(10, 1, 1), P(11, 1, 0)});
    make(db, {S(0, L"RAY"), P(10, 2, 2), P(11, 0, 1)});
    make(db, {S(0, L"HATCH"), P(10, 0, 0), P(210, 0, 0, 1), S(2, L"SOLID"), I(70, 1), I(71, 0), I(91, 1),
              I(92, 3), I(72, 0), I(73, 1), I(93, 4), P(10, 0, 0), P(10, 10, 0), P(10, 10, 10), P(10, 0, 10),
              I(97, 0), I(75, 0), I(76, 1), I(98, 0)});
    // An extension dictionary with a record on the first line of WALLS.
    JdDbObjectId line;
    for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id))
        if (db.object(id)->dxfName() == L"LINE") { line = id; break; }
    ASSERT_FALSE(line.isNull());
    const JdDbObjectId xdict = db.extensionDictionary(line, true);
    ASSERT_FALSE(xdict.isNull());
    JdDbObjectId rec;
    ASSERT_EQ(db.makeObject({S(0, L"XRECORD"), S(1, L"record text"), R(40, 1.5), I(70, 3)}, &rec), JdNormal);
    ASSERT_EQ(db.dictionaryAdd(xdict, L"RAVN_DATA", rec), JdNormal);
    // A record of the program's own under the named-objects dictionary.
    JdDbObjectId settings;
    ASSERT_EQ(db.makeObject({S(0, L"XRECORD"), S(1, L"settings"), I(90, 123456)}, &settings), JdNormal);
    ASSERT_EQ(db.dictionaryAdd(db.namedObjectsDictionary(), L"RAVN_SETTINGS", settings), JdNormal);
}

std::map<std::wstring, int> typeCounts(const JdDbDatabase& db) {
    std::map<std::wstring, int> n;
    for (const JdDbObjectId& id : db.allObjects()) {
        const JdDbObject* o = db.object(id);
        if (!o->isErased()) ++n[o->dxfName()];
    }
    return n;
}

}  // namespace

TEST_F(DrawingFiles, GeneratedDrawingsOfEveryVersionLoadAndWriteBackAlike) {
    needLibrary();
    for (const char* version : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        SCOPED_TRACE(version);
        const fs::path made = m_dir / (std::string(version) + ".dxf");
        run("make_drawing.py", std::string(version) + " " + made.string());
        JdDbDatabase db;
        JdDxfError err;
        ASSERT_EQ(db.readDwgFile(made.wstring(), &err), JdNormal) << utf8(err.text());
        const fs::path ours = m_dir / (std::string(version) + "_ours.dxf");
        ASSERT_EQ(db.writeDxfFile(ours.wstring(), &err), JdNormal) << utf8(err.text());
        const std::string theirs = audit(made), mine = audit(ours);
        EXPECT_NE(mine.find("\"audit_errors\": []"), std::string::npos) << mine;
        EXPECT_EQ(firstDifference(mine, theirs), "");

        // Read back here: the same objects, handles kept.
        JdDbDatabase again;
        ASSERT_EQ(again.readDwgFile(ours.wstring(), &err), JdNormal) << utf8(err.text());
        EXPECT_EQ(typeCounts(again), typeCounts(db));
        EXPECT_GE(again.handseed(), db.handseed());
    }
}

TEST_F(DrawingFiles, DrawingMadeHereIsAuditedCleanAndReadsBack) {
    JdDbDatabase db;
    buildDrawing(db);
    if (HasFatalFailure()) return;
    const fs::path file = m_dir / "made.dxf";
    JdDxfError err;
    ASSERT_EQ(db.writeDxfFile(file.wstring(), &err), JdNormal) << utf8(err.text());

    JdDbDatabase back;
    ASSERT_EQ(back.readDwgFile(file.wstring(), &err), JdNormal) << utf8(err.text());
    EXPECT_EQ(typeCounts(back), typeCounts(db));
    // Every object keeps its handle and its data.
    for (const JdDbObjectId& id : db.allObjects()) {
        const JdDbObject* o = db.object(id);
        if (o->isErased()) continue;
        const JdDbObject* b = back.object(back.idOfHandle(o->handle()));
        ASSERT_NE(b, nullptr) << utf8(o->dxfName()) << " " << utf8(o->handleText());
        EXPECT_EQ(b->dxfName(), o->dxfName());
        EXPECT_EQ(b->getTags().size(), o->getTags().size()) << utf8(o->dxfName());
    }
    // From the first file on, reading and writing changes nothing.
    std::string a, b;
    ASSERT_EQ(back.writeDxfString(a), JdNormal);
    JdDbDatabase third;
    ASSERT_EQ(third.readDxfBuffer(a.data(), a.size(), L"a.dxf", &err), JdNormal) << utf8(err.text());
    ASSERT_EQ(third.writeDxfString(b), JdNormal);
    EXPECT_EQ(firstDifference(a, b), "");

    if (!haveLibrary()) GTEST_SKIP() << kPython << " cannot import ezdxf: the file is not checked by it";
    std::string fixes;
    const std::string summary = audit(file, &fixes);
    EXPECT_NE(fixes.find("\"audit_fixes\": 0"), std::string::npos) << fixes;
    EXPECT_NE(summary.find("\"audit_errors\": []"), std::string::npos) << summary;
    for (const char* want : {"\"LINE\"", "\"ELLIPSE\"", "\"HATCH\"", "\"SPLINE\"", "\"LWPOLYLINE\"", "\"POLYLINE\"",
                             "\"Pump 1\"", "Hello ÄÖÜ 中文", "\"WALLS\"", "\"note ü\"", "\"TAG\"", "\"XLINE\"", "\"RAY\"",
                             "\"RAVN_SETTINGS\"", "\"ACAD_LAYOUT\""})
        EXPECT_NE(summary.find(want), std::string::npos) << want << "\n" << summary;
}

namespace {

// Groups as "code\nvalue\n" lines.
std::string dxf(std::initializer_list<std::pair<int, std::string>> groups) {
    std::string s;
    for (const auto& [code, value] : groups) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

std::string entitiesFile(const std::string& body) {
    return dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + body + dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

std::string line(const std::string& handle, const std::string& owner = "") {
    std::string s = dxf({{0, "LINE"}});
    if (!handle.empty()) s += dxf({{5, handle}});
    if (!owner.empty()) s += dxf({{330, owner}});
    return s + dxf({{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
}

size_t liveCount(const JdDbDatabase& db, const wchar_t* type) {
    size_t n = 0;
    for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id))
        n += db.object(id)->dxfName() == type;
    return n;
}

}  // namespace

// Faults of the file end in an error naming it and the line, and leave a
// new empty drawing; oddities a drawing can live with load as far as sense
// allows and write a file that reads again.
TEST(DrawingFileFaults, HostileFilesFailClearlyOrLoadSoundly) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;   // part of the error text; null: loads
        size_t lines;        // LINE entities after loading
    };
    const Case kCases[] = {
        {"no end", dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + line("2A"), "t.dxf, line ", 0},
        {"owner not a handle", entitiesFile(line("2A", "XYZ")), "t.dxf, line 10: value \"XYZ\"", 0},
        {"groups after the extended data", entitiesFile(line("") + line("2A") + dxf({{1001, "APP"}, {40, "1"}})),
         "t.dxf, line 21: a LINE record", 0},
        {"repeated handles", entitiesFile(line("2A") + line("2A") + line("")), nullptr, 3},
        {"dangling owner", entitiesFile(line("2A", "FFFF")), nullptr, 1},
        {"handle at the top of the range", entitiesFile(line("FFFFFFFFFFFFFFFF") + line("10")), nullptr, 2},
        {"owners in a loop",
         dxf({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "A1"}, {330, "A2"}, {3, "X"}, {350, "A2"},
              {0, "DICTIONARY"}, {5, "A2"}, {330, "A1"}, {3, "Y"}, {350, "A1"}, {0, "ENDSEC"}, {0, "EOF"}}),
         nullptr, 0},
        {"block inserting itself",
         dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "LOOP"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
              {0, "INSERT"}, {2, "LOOP"}, {10, "1"}, {20, "1"}, {30, "0"}, {0, "ENDBLK"}, {0, "ENDSEC"}}) +
             entitiesFile(dxf({{0, "INSERT"}, {2, "LOOP"}, {10, "0"}, {20, "0"}, {30, "0"}}) + line("")),
         nullptr, 1},
        {"vertex without its polyline", entitiesFile(dxf({{0, "VERTEX"}, {10, "0"}, {20, "0"}, {0, "SEQEND"}}) + line("")),
         nullptr, 1},
        {"huge handle seed",
         dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$HANDSEED"}, {5, "FFFFFFFFFFFFFFFF"}, {0, "ENDSEC"}}) +
             entitiesFile(line("")),
         nullptr, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        JdDbDatabase db;
        JdDxfError err;
        const int status = db.readDxfBuffer(c.text.data(), c.text.size(), L"t.dxf", &err);
        if (c.error) {
            EXPECT_EQ(status, JdError);
            EXPECT_NE(utf8(err.text()).find(c.error), std::string::npos) << utf8(err.text());
        } else {
            ASSERT_EQ(status, JdNormal) << utf8(err.text());
        }
        EXPECT_EQ(liveCount(db, L"LINE"), c.lines);
        // Handles unique and below the seed, the file written reads again.
        std::map<uint64_t, int> handles;
        for (const JdDbObjectId& id : db.allObjects()) {
            const JdDbObject* o = db.object(id);
            if (o->isErased()) continue;
            EXPECT_EQ(++handles[o->handle()], 1) << utf8(o->handleText());
            EXPECT_LT(o->handle(), db.handseed());
        }
        EXPECT_LT(db.handseed(), uint64_t(1) << 61);
        std::string out;
        ASSERT_EQ(db.writeDxfString(out, &err), JdNormal) << utf8(err.text());
        JdDbDatabase again;
        ASSERT_EQ(again.readDxfBuffer(out.data(), out.size(), L"again.dxf", &err), JdNormal) << utf8(err.text());
        EXPECT_EQ(liveCount(again, L"LINE"), c.lines);
    }
}

// A minimal file of the oldest form (no header, tables, handles or owners)
// gets what a drawing needs, and the file written from it is audited clean.
TEST_F(DrawingFiles, OldestFormGetsWhatADrawingNeeds) {
    const std::string text = entitiesFile(dxf({{0, "LINE"}, {8, "PARTS"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"},
                                               {21, "5"}, {31, "0"}, {0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"},
                                               {30, "0"}, {40, "2"}}));
    JdDbDatabase db;
    JdDxfError err;
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), L"old.dxf", &err), JdNormal) << utf8(err.text());
    EXPECT_FALSE(db.tableRecord(L"LAYER", L"0").isNull());
    EXPECT_FALSE(db.tableRecord(L"LTYPE", L"Continuous").isNull());
    EXPECT_FALSE(db.namedObjectsDictionary().isNull());
    EXPECT_EQ(db.layoutNames().size(), 1u);
    EXPECT_EQ(liveCount(db, L"LINE"), 1u);
    const fs::path file = m_dir / "old_ours.dxf";
    ASSERT_EQ(db.writeDxfFile(file.wstring(), &err), JdNormal) << utf8(err.text());
    needLibrary();
    std::string fixes;
    const std::string summary = audit(file, &fixes);
    EXPECT_NE(summary.find("\"audit_errors\": []"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"PARTS\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"CIRCLE\""), std::string::npos) << summary;
}

// Opening replaces the document's drawing only when the file loaded; names
// of the replaced drawing are refused; saving clears DBMOD and names the
// document's file.
TEST_F(DrawingFiles, DocumentOpenSaveAndNew) {
    JdApDocument doc(L"Drawing1.dwg");
    JdDbDatabase* first = doc.database();
    ASSERT_NE(first->makeObject({S(0, L"CIRCLE"), P(10, 1, 2), R(40, 3)}), JdRejected);
    jds_name old;
    first->nameOf(first->lastEntity(), old);
    EXPECT_GT(doc.dbmod(), 0);

    const fs::path file = m_dir / "doc.dxf";
    std::wstring error;
    ASSERT_EQ(jdhostSaveDrawing(&doc, file.wstring(), error), JdNormal) << utf8(error);
    EXPECT_EQ(doc.dbmod(), 0);
    EXPECT_EQ(fs::path(doc.fileName()), fs::absolute(file));

    // A broken file leaves the drawing as it was.
    std::ofstream(m_dir / "bad.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n";
    EXPECT_EQ(jdhostOpenDrawing(&doc, (m_dir / "bad.dxf").wstring(), error), JdError);
    EXPECT_NE(utf8(error).find("bad.dxf, line 8"), std::string::npos) << utf8(error);
    EXPECT_EQ(doc.database(), first);

    ASSERT_EQ(jdhostOpenDrawing(&doc, file.wstring(), error), JdNormal) << utf8(error);
    EXPECT_NE(doc.database(), first);
    EXPECT_TRUE(JdDbDatabase::idOfName(old).isNull());
    EXPECT_EQ(liveCount(*doc.database(), L"CIRCLE"), 1u);
    EXPECT_EQ(doc.dbmod(), 0);
    // HANDSEED is the database's next handle.
    for (const JdDrawingVar& v : jdhostDrawingVars(&doc))
        if (v.name == L"$HANDSEED") {
            uint64_t h = 0;
            ASSERT_TRUE(jddbParseHandle(v.tags.front().text.c_str(), h));
            EXPECT_EQ(h, doc.database()->handseed());
        }

    ASSERT_EQ(jdhostNewDrawing(&doc), JdNormal);
    EXPECT_TRUE(doc.database()->firstEntity().isNull());
}

// What an erased object owns (its extension dictionary and the records in
// it) is left out of the file with it, and so is an object that belongs to
// nothing; no dictionary entry names what was left out.
TEST_F(DrawingFiles, ErasedObjectsTakeWhatTheyOwnAlong) {
    JdDbDatabase db;
    buildDrawing(db);
    if (HasFatalFailure()) return;
    JdDbObjectId withDict;
    for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id))
        if (db.object(id)->extensionDictionary()) withDict = id;
    ASSERT_FALSE(withDict.isNull());
    ASSERT_EQ(db.eraseObject(withDict, true), JdNormal);
    // A record taken out of its dictionary belongs to nothing: not saved.
    ASSERT_EQ(db.dictionaryRemove(db.namedObjectsDictionary(), L"RAVN_SETTINGS"), JdNormal);

    const fs::path file = m_dir / "erased.dxf";
    JdDxfError err;
    ASSERT_EQ(db.writeDxfFile(file.wstring(), &err), JdNormal) << utf8(err.text());
    JdDbDatabase back;
    ASSERT_EQ(back.readDwgFile(file.wstring(), &err), JdNormal) << utf8(err.text());
    EXPECT_EQ(typeCounts(back)[L"XRECORD"], 0);
    EXPECT_TRUE(back.dictionaryEntry(back.namedObjectsDictionary(), L"RAVN_SETTINGS").isNull());
    EXPECT_TRUE(back.object(back.idOfHandle(db.object(withDict)->handle())) == nullptr);

    needLibrary();
    std::string fixes;
    const std::string summary = audit(file, &fixes);
    EXPECT_NE(summary.find("\"audit_errors\": []"), std::string::npos) << summary;
    EXPECT_NE(fixes.find("\"audit_fixes\": 0"), std::string::npos) << fixes;
}

// Classes, entities and objects the host does not model, and sections it
// does not know, come back as they were read.
TEST(DrawingFileContents, UnmodelledContentComesBackUnchanged) {
    const std::string text =
        dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}, {9, "$MYVAR"}, {70, "7"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "MYOBJ"}, {2, "MyObject"}, {3, "MyApp"}, {90, "0"},
             {91, "1"}, {280, "0"}, {281, "0"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "ENTITIES"}, {0, "MYENT"}, {5, "40"}, {100, "AcDbEntity"}, {8, "0"},
             {100, "AcDbMyEnt"}, {10, "1"}, {20, "2"}, {30, "3"}, {1, "kept"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
             {3, "MINE"}, {350, "41"}, {0, "MYOBJ"}, {5, "41"}, {330, "C"}, {100, "AcDbMyObject"}, {90, "12"},
             {1, "own data"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "2"}, {310, "ABCD"}, {0, "ENDSEC"}, {0, "EOF"}});
    JdDbDatabase db;
    JdDxfError err;
    ASSERT_EQ(db.readDxfBuffer(text.data(), text.size(), L"mine.dxf", &err), JdNormal) << utf8(err.text());
    std::string out;
    ASSERT_EQ(db.writeDxfString(out, &err), JdNormal) << utf8(err.text());
    JdDxfDocument doc;
    ASSERT_TRUE(jdDxfReadBuffer(out.data(), out.size(), L"out.dxf", doc, err)) << utf8(err.text());
    auto record = [&](const wchar_t* section, const wchar_t* type) -> const JdDbTags* {
        if (const JdDxfSection* s = doc.section(section))
            for (const JdDbTags& r : s->records)
                if (r.front().text == type) return &r;
        return nullptr;
    };
    auto has = [](const JdDbTags* r, int code, const wchar_t* text) {
        if (r)
            for (const JdDbTag& t : *r)
                if (t.code == code && t.text == text) return true;
        return false;
    };
    EXPECT_TRUE(has(record(L"CLASSES", L"CLASS"), 1, L"MYOBJ"));
    EXPECT_TRUE(has(record(L"ENTITIES", L"MYENT"), 1, L"kept"));
    EXPECT_TRUE(has(record(L"ENTITIES", L"MYENT"), 5, L"40"));
    EXPECT_TRUE(has(record(L"OBJECTS", L"MYOBJ"), 1, L"own data"));
    EXPECT_TRUE(has(record(L"OBJECTS", L"DICTIONARY"), 3, L"MINE"));
    ASSERT_NE(doc.headerVar(L"$MYVAR"), nullptr);
    EXPECT_EQ(doc.headerVar(L"$MYVAR")->front().integer, 7);
    const JdDxfSection* thumb = doc.section(L"THUMBNAILIMAGE");
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->raw.size(), 2u);
    EXPECT_EQ(doc.version(), L"AC1027");
}

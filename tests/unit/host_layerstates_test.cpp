// The host's layer-state manager: saving and restoring by mask, restore
// flags, comparing, renaming and deleting, the layer list of a state, states
// carried by the drawing file, exported and imported files, and states
// copied from another drawing.
#include "jddbdatabase.h"
#include "jddblayerstates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

JdDbTag S(int c, const wchar_t* v) { return JdDbTag::str(c, v); }
JdDbTag I(int c, int64_t v) { return JdDbTag::integ(c, v, jdutRbSlot(c)); }

// Returns the integer of the first tag with this code on the layer's record. It returns absent
// when the layer or the code is missing; group code 290 relies on this to supply a default.
int64_t group(JdDbDatabase& db, const wchar_t* layer, int code, int64_t absent = 0) {
    const JdDbObject* o = db.object(db.tableRecord(L"LAYER", layer));
    if (!o) return absent;
    for (const JdDbTag& t : o->getTags())
        if (t.code == code) return t.integer;
    return absent;
}
// Unlike group, this does no null check, so the layer must exist.
std::wstring text(JdDbDatabase& db, const wchar_t* layer, int code) {
    const JdDbObject* o = db.object(db.tableRecord(L"LAYER", layer));
    for (const JdDbTag& t : o->getTags())
        if (t.code == code) return t.text;
    return L"";
}
// Only the given tags change. An ASSERT failure inside this void helper ends only the helper, not
// the test.
void setLayer(JdDbDatabase& db, const wchar_t* layer, JdDbTags tags) {
    ASSERT_EQ(db.modifyObject(db.tableRecord(L"LAYER", layer), tags), JdNormal);
}

class LayerStates : public ::testing::Test {
protected:
    void SetUp() override {
        // The DASHED linetype is made before Walls refers to it. Walls starts with colour 1,
        // DASHED, lineweight 50. Doors has flags 5 (frozen and locked), a negative colour (off)
        // and 290 = 0 (not plotted).
        ASSERT_EQ(db.makeObject({S(0, L"LTYPE"), S(2, L"DASHED"), I(70, 0)}), JdNormal);
        ASSERT_EQ(db.makeObject({S(0, L"LAYER"), S(2, L"Walls"), I(70, 0), I(62, 1), S(6, L"DASHED"), I(370, 50)}),
                  JdNormal);
        ASSERT_EQ(db.makeObject({S(0, L"LAYER"), S(2, L"Doors"), I(70, 5), I(62, -3), I(290, 0)}), JdNormal);
        // The process id keeps runs in parallel from sharing a directory.
        dir = fs::temp_directory_path() / ("ravn_layerstates_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    JdDbDatabase db;
    // This is initialised from db, so db must stay declared before it.
    JdDbLayerStateManager ls = db.getLayerStateManager();
    fs::path dir;
};

TEST_F(LayerStates, RestoreBringsBackWhatTheMaskNames) {
    ASSERT_EQ(ls.saveLayerState(L"All", kJdLsAll), JdNormal);
    ASSERT_EQ(ls.saveLayerState(L"ColourOnly", kJdLsColor), JdNormal);
    EXPECT_EQ(ls.compareLayerStateToDb(L"All"), JdNormal);

    // Walls: off, colour 5, continuous, thin; Doors: thawed, unlocked, plotted.
    setLayer(db, L"Walls", {I(62, -5), S(6, L"Continuous"), I(370, 13)});
    setLayer(db, L"Doors", {I(70, 0), I(62, 3), I(290, 1)});
    // Any one changed property makes the comparison with a full-mask state fail.
    EXPECT_EQ(ls.compareLayerStateToDb(L"All"), JdError);

    // Colour alone: Walls gets red back but stays off.
    ASSERT_EQ(ls.restoreLayerState(L"ColourOnly"), JdNormal);
    // Only the colour number comes back; the minus sign for off stays because on/off is not in the
    // mask.
    EXPECT_EQ(group(db, L"Walls", 62), -1);
    EXPECT_EQ(ls.compareLayerStateToDb(L"ColourOnly"), JdNormal);
    EXPECT_EQ(ls.compareLayerStateToDb(L"All"), JdError);

    ASSERT_EQ(ls.restoreLayerState(L"all"), JdNormal);  // names ignore case
    EXPECT_EQ(group(db, L"Walls", 62), 1);
    EXPECT_EQ(text(db, L"Walls", 6), L"DASHED");
    EXPECT_EQ(group(db, L"Walls", 370), 50);
    EXPECT_EQ(group(db, L"Doors", 70) & 5, 5);  // frozen and locked
    EXPECT_EQ(group(db, L"Doors", 62), -3);
    // The default of 1 makes a missing 290 tag fail this check, so the restore must set 290 to 0
    // explicitly.
    EXPECT_EQ(group(db, L"Doors", 290, 1), 0);
    EXPECT_EQ(ls.compareLayerStateToDb(L"All"), JdNormal);
    // The name is recorded as the caller spelled it, not as it was saved.
    EXPECT_EQ(ls.getLastRestoredLayerState(), L"all");
}

TEST_F(LayerStates, RestoreFlagsReachLayersTheStateDoesNotName) {
    ASSERT_EQ(ls.saveLayerState(L"Before", kJdLsAll), JdNormal);
    ASSERT_EQ(db.makeObject({S(0, L"LAYER"), S(2, L"Later"), I(70, 0), I(62, 2)}), JdNormal);
    ASSERT_EQ(ls.restoreLayerState(L"Before"), JdNormal);
    EXPECT_EQ(group(db, L"Later", 62), 2);  // untouched without flags
    // Later is not in Before. TurnOffOthers negates its colour, 2 to -2, and FreezeOthers sets bit
    // 1 of its flags.
    ASSERT_EQ(ls.restoreLayerState(L"Before", {}, kJdLsRestoreTurnOffOthers | kJdLsRestoreFreezeOthers), JdNormal);
    EXPECT_EQ(group(db, L"Later", 62), -2);
    EXPECT_EQ(group(db, L"Later", 70) & 1, 1);
    // A state whose linetype this drawing lacks leaves the linetype alone.
    JdDbDatabase other;
    ASSERT_EQ(other.makeObject({S(0, L"LAYER"), S(2, L"Walls"), I(70, 0), I(62, 4)}), JdNormal);
    // The state comes from db, whose Walls has DASHED, but other has no such linetype. The colour
    // is restored while the linetype keeps its current value.
    ASSERT_EQ(other.getLayerStateManager().importLayerStateFromDb(L"Before", &db), JdNormal);
    ASSERT_EQ(other.getLayerStateManager().restoreLayerState(L"Before"), JdNormal);
    EXPECT_EQ(group(other, L"Walls", 62), 1);
    EXPECT_EQ(text(other, L"Walls", 6), L"Continuous");
}

TEST_F(LayerStates, NamesRenameDeleteAndLayerLists) {
    const std::vector<std::wstring> none;
    EXPECT_FALSE(ls.hasLayerState(L"A"));
    EXPECT_EQ(ls.getLayerStateNames(), none);
    EXPECT_EQ(ls.restoreLayerState(L"A"), JdError);
    // An empty name and a name containing a line break are both refused.
    EXPECT_EQ(ls.saveLayerState(L"", kJdLsAll), JdError);
    EXPECT_EQ(ls.saveLayerState(L"bad\nname", kJdLsAll), JdError);
    // Asking changes nothing in the drawing.
    EXPECT_TRUE(db.extensionDictionary(db.table(L"LAYER"), false).isNull());

    ASSERT_EQ(ls.saveLayerState(L"A", kJdLsAll), JdNormal);
    ASSERT_EQ(ls.saveLayerState(L"B", kJdLsAll), JdNormal);
    // A name containing | is listed only when getLayerStateNames is passed true.
    ASSERT_EQ(ls.saveLayerState(L"x|C", kJdLsAll), JdNormal);
    EXPECT_EQ(ls.getLayerStateNames(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(ls.getLayerStateNames(true), (std::vector<std::wstring>{L"A", L"B", L"x|C"}));

    ASSERT_EQ(ls.restoreLayerState(L"A"), JdNormal);
    // Refused because B exists and names ignore case.
    EXPECT_EQ(ls.renameLayerState(L"A", L"b"), JdError);  // taken
    EXPECT_EQ(ls.renameLayerState(L"nosuch", L"Z"), JdError);
    ASSERT_EQ(ls.renameLayerState(L"A", L"Z"), JdNormal);
    EXPECT_FALSE(ls.hasLayerState(L"A"));
    // Renaming carries the last-restored name along; deleting that state clears it.
    EXPECT_EQ(ls.getLastRestoredLayerState(), L"Z");
    ASSERT_EQ(ls.deleteLayerState(L"Z"), JdNormal);
    EXPECT_EQ(ls.deleteLayerState(L"Z"), JdError);
    EXPECT_EQ(ls.getLastRestoredLayerState(), L"");

    std::vector<std::wstring> layers;
    ASSERT_EQ(ls.getLayerStateLayers(L"B", layers), JdNormal);
    // Layer 0 is listed although SetUp never made it, in the order 0, Walls, Doors.
    EXPECT_EQ(layers, (std::vector<std::wstring>{L"0", L"Walls", L"Doors"}));
    // Layer names match ignoring case. A second removal of the same layer errors because nothing
    // is left to remove.
    ASSERT_EQ(ls.removeLayerStateLayers(L"B", {L"walls", L"0"}), JdNormal);
    EXPECT_EQ(ls.removeLayerStateLayers(L"B", {L"walls"}), JdError);  // nothing to remove
    ASSERT_EQ(ls.getLayerStateLayers(L"B", layers), JdNormal);
    EXPECT_EQ(layers, (std::vector<std::wstring>{L"Doors"}));
    // Added layers take their properties as they are now; unknown ones refuse it all.
    setLayer(db, L"Walls", {I(62, 6)});
    // One unknown name fails the whole call, so Walls is not added either.
    EXPECT_EQ(ls.addLayerStateLayers(L"B", {L"Walls", L"NoSuch"}), JdError);
    ASSERT_EQ(ls.addLayerStateLayers(L"B", {L"Walls"}, kJdLsColor), JdNormal);
    JdDbLayerState s;
    ASSERT_TRUE(ls.readLayerState(L"B", s));
    // The mask given to addLayerStateLayers replaces the kJdLsAll saved earlier.
    EXPECT_EQ(s.mask, kJdLsColor);
    ASSERT_EQ(s.layers.size(), 2u);
    // Walls is appended after Doors with colour 6, read at the time of the add, not at the time of
    // the save.
    EXPECT_EQ(s.layers[1].color, 6);
}

TEST_F(LayerStates, StatesTravelInTheDrawingFile) {
    ASSERT_EQ(ls.saveLayerState(L"Plan", kJdLsAll), JdNormal);
    ASSERT_EQ(ls.restoreLayerState(L"Plan"), JdNormal);
    const fs::path file = dir / "states.dxf";
    // The file is written as DXF and read back through readDwgFile, so that reader is expected to
    // accept DXF. The last-restored name survives the round trip.
    ASSERT_EQ(db.writeDxfFile(file.wstring()), JdNormal);

    JdDbDatabase back;
    ASSERT_EQ(back.readDwgFile(file.wstring()), JdNormal);
    JdDbLayerStateManager m = back.getLayerStateManager();
    EXPECT_TRUE(m.hasLayerState(L"Plan"));
    EXPECT_EQ(m.getLastRestoredLayerState(), L"Plan");
    // Where the file format keeps them.
    const JdDbObjectId ext = back.extensionDictionary(back.table(L"LAYER"), false);
    const JdDbObjectId dict = back.dictionaryEntry(ext, L"ACAD_LAYERSTATES");
    ASSERT_FALSE(dict.isNull());
    EXPECT_EQ(back.object(back.dictionaryEntry(dict, L"Plan"))->dxfName(), L"XRECORD");
    // Restoring from the reloaded drawing returns Walls from colour 3 to the saved 1.
    setLayer(back, L"Walls", {I(62, 3)});
    ASSERT_EQ(m.restoreLayerState(L"Plan"), JdNormal);
    EXPECT_EQ(group(back, L"Walls", 62), 1);

    // An independent DXF library finds the states where the format keeps them.
    const char* python = "/usr/bin/python3";
    // The check is skipped when python3 or ezdxf is missing; the checks above have already run.
    if (std::system((std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << python << " cannot import ezdxf: the file is not checked by it";
    // The script prints the audit's error and fix counts, the state names, and the code-8 tags
    // (layer names) of the Plan record.
    const std::string script =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1]); a = d.audit()\n"
        "x = d.layers.head.get_extension_dict()['ACAD_LAYERSTATES']\n"
        "print(len(a.errors), len(a.fixes), list(x.keys()), [t.value for t in x['Plan'].tags if t.code == 8])\n";
    const fs::path py = dir / "check.py";
    // The temporary stream is flushed and closed at the end of this statement, before popen runs
    // the script.
    std::ofstream(py) << script;
    const std::string cmd = std::string(python) + " " + py.string() + " " + file.string();
    std::string out;
    // If popen fails, out stays empty and the final comparison fails.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << cmd;
    }
    EXPECT_EQ(out, "0 0 ['Plan'] ['0', 'Walls', 'Doors']\n");
}

TEST_F(LayerStates, ExportAndImportFiles) {
    ASSERT_EQ(ls.saveLayerState(L"Plan", kJdLsColor | kJdLsOnOff), JdNormal);
    const fs::path file = dir / "plan.las";
    // Exporting an unknown state errors without creating the file.
    EXPECT_EQ(ls.exportLayerState(L"nosuch", file.wstring()), JdError);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(ls.exportLayerState(L"Plan", file.wstring()), JdNormal);
    // Import never overwrites a state of the same name.
    EXPECT_EQ(ls.importLayerState(file.wstring()), JdError);  // already there: not overwritten

    JdDbDatabase other;
    ASSERT_EQ(other.makeObject({S(0, L"LAYER"), S(2, L"Walls"), I(70, 0), I(62, 4)}), JdNormal);
    JdDbLayerStateManager m = other.getLayerStateManager();
    ASSERT_EQ(m.importLayerState(file.wstring()), JdNormal);
    JdDbLayerState s;
    ASSERT_TRUE(m.readLayerState(L"Plan", s));
    EXPECT_EQ(s.mask, kJdLsColor | kJdLsOnOff);
    // All three saved layers are kept, although other has no Doors layer.
    EXPECT_EQ(s.layers.size(), 3u);
    ASSERT_EQ(m.restoreLayerState(L"Plan"), JdNormal);
    EXPECT_EQ(group(other, L"Walls", 62), 1);

    // Files that are not exported states are refused and change nothing.
    const fs::path bad = dir / "bad.las";
    // The inputs are an empty file, an OBJECTS section holding no state, plain text, and a state
    // entry with a name but no mask.
    for (const char* content : {"", "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n", "not a file at all\n",
                                "0\nSECTION\n2\nOBJECTS\n0\nLAYERSTATE\n1\nNoMask\n0\nENDSEC\n0\nEOF\n"}) {
        std::ofstream(bad) << content;
        EXPECT_EQ(m.importLayerState(bad.wstring()), JdError) << content;
    }
    EXPECT_EQ(m.importLayerState((dir / "missing.las").wstring()), JdError);
    // After every refused import, Plan is still the only state.
    EXPECT_EQ(m.getLayerStateNames(), (std::vector<std::wstring>{L"Plan"}));
}

}  // namespace

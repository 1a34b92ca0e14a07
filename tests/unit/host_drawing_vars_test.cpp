// The drawing variables of the system-variable table: their file form as
// tags, setting them from a drawing file, defaults for a new drawing, values
// per document, the modification counter and the owners' hooks.
#include "jdapdoc.h"
#include "jdedit.h"
#include "jdhost.h"
#include "jdstring.h"
#include "jdsysvar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Returns the variable's string, or an empty string when the read fails or the value is not a
// string; the buffer is released either way.
std::wstring text(const wchar_t* name) {
    resbuf* rb = jdutNewRb(JdRtNone);
    std::wstring out;
    if (jdedGetVar(name, rb) == JdNormal && rb->restype == JdRtString) out = rb->resval.rstring;
    jdutRelRb(rb);
    return out;
}

// Reads into a zeroed resbuf; -99999 stands for a failed read in the expectations.
int integer(const wchar_t* name) {
    resbuf rb{};
    return jdedGetVar(name, &rb) == JdNormal ? rb.resval.rint : -99999;
}

int setShort(const wchar_t* name, short v) {
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = v;
    return jdedSetVar(name, &rb);
}

// Builds a one-element string list, sets the variable from it, and frees the list before returning
// the status.
int setText(const wchar_t* name, const wchar_t* v) {
    resbuf* rb = jdutBuildList(JdRtString, v, 0);
    const int status = jdedSetVar(name, rb);
    jdutRelRb(rb);
    return status;
}

// Linear search by exact name, including the "$" that the file form carries; returns null if
// absent.
const JdDrawingVar* findVar(const std::vector<JdDrawingVar>& vars, const wchar_t* name) {
    for (const JdDrawingVar& v : vars)
        if (v.name == name) return &v;
    return nullptr;
}

class HostDrawingVars : public testing::Test {
protected:
    // Each test starts from the table's defaults. TearDown clears the two hooks the last test
    // installs before resetting again, so no hook or value carries into the next test.
    void SetUp() override { jdhostResetSysVars(); }
    void TearDown() override {
        jdhostSetSysVarHook(L"CLAYER", {});
        jdhostSetSysVarHook(L"HANDSEED", {});
        jdhostResetSysVars();
    }
};

TEST_F(HostDrawingVars, FileFormOfTheDefaults) {
    // The entries must come sorted by name.
    const auto vars = jdhostDrawingVars();
    EXPECT_TRUE(std::is_sorted(vars.begin(), vars.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    // Session variables are not written to the drawing.
    for (const wchar_t* name : {L"$CMDECHO", L"$OSMODE", L"$DBMOD", L"$DWGNAME", L"$CTAB"})
        EXPECT_EQ(findVar(vars, name), nullptr) << JdString(name).toUtf8();

    // Each listed variable has exactly one tag with this group code and value kind; CECOLOR gains
    // a second tag only once a true colour is set.
    const struct { const wchar_t* name; int code; JdRbSlot slot; } expected[] = {
        {L"$CLAYER", 8, JdRbSlot::String}, {L"$HANDSEED", 5, JdRbSlot::Handle},
        {L"$LUPREC", 70, JdRbSlot::Short}, {L"$LTSCALE", 40, JdRbSlot::Real},
        {L"$ANGBASE", 50, JdRbSlot::Real}, {L"$CELWEIGHT", 370, JdRbSlot::Short},
        {L"$EXTMIN", 10, JdRbSlot::Point}, {L"$LIMMAX", 10, JdRbSlot::Point},
        {L"$CECOLOR", 62, JdRbSlot::Short}, {L"$TEXTSTYLE", 7, JdRbSlot::String},
    };
    for (const auto& e : expected) {
        const JdDrawingVar* v = findVar(vars, e.name);
        ASSERT_NE(v, nullptr) << JdString(e.name).toUtf8();
        ASSERT_EQ(v->tags.size(), 1u) << JdString(e.name).toUtf8();
        EXPECT_EQ(v->tags[0].code, e.code) << JdString(e.name).toUtf8();
        EXPECT_EQ(v->tags[0].slot, e.slot) << JdString(e.name).toUtf8();
    }
    EXPECT_EQ(findVar(vars, L"$CLAYER")->tags[0].text, L"0");
    EXPECT_EQ(findVar(vars, L"$CECOLOR")->tags[0].integer, 256);
    // EXTMIN is a 3D point and LIMMAX a 2D one, and LIMMAX's x defaults to 420.
    EXPECT_EQ(findVar(vars, L"$EXTMIN")->tags[0].dims, 3);
    EXPECT_EQ(findVar(vars, L"$LIMMAX")->tags[0].dims, 2);
    EXPECT_DOUBLE_EQ(findVar(vars, L"$LIMMAX")->tags[0].point[0], 420.0);

    // Whatever is written reads back.
    for (const JdDrawingVar& v : vars)
        EXPECT_EQ(jdhostSetDrawingVar(v.name.c_str(), v.tags), JdNormal) << JdString(v.name.c_str()).toUtf8();

    // A true colour is written as index and 24-bit value.
    ASSERT_EQ(setText(L"CECOLOR", L"RGB:10,20,30"), JdNormal);
    // Re-reads the file form after the true colour 10,20,30 was set; group 420 must hold 0x0A141E,
    // one byte per component.
    const auto after = jdhostDrawingVars();
    const JdDrawingVar* color = findVar(after, L"$CECOLOR");
    ASSERT_EQ(color->tags.size(), 2u);
    EXPECT_EQ(color->tags[1].code, 420);
    EXPECT_EQ(color->tags[1].integer, 0x0A141E);
}

TEST_F(HostDrawingVars, ReadingAFileChecksRangesButNotReadOnlyMarks) {
    const struct {
        const wchar_t* name;
        JdDbTags tags;
        int status;
    } cases[] = {
        {L"$LUPREC", {JdDbTag::integ(70, 3, JdRbSlot::Short)}, JdNormal},
        {L"LUNITS", {JdDbTag::integ(70, 4, JdRbSlot::Short)}, JdNormal},          // "$" optional
        {L"$AUPREC", {JdDbTag::integ(70, 20, JdRbSlot::Short)}, JdRejected},      // 0..8
        {L"$LTSCALE", {JdDbTag::dbl(40, -1.0)}, JdRejected},                     // positive
        {L"$TEXTSIZE", {JdDbTag::str(40, L"big")}, JdRejected},                   // wrong kind
        {L"$CLAYER", {JdDbTag::str(7, L"Walls")}, JdRejected},                   // wrong code
        {L"$CLAYER", {JdDbTag::str(8, L"Walls")}, JdNormal},
        {L"$HANDSEED", {JdDbTag::handle(5, L"2a")}, JdNormal},                    // read-only
        {L"$HANDSEED", {JdDbTag::handle(5, L"XYZ")}, JdRejected},
        {L"$TDCREATE", {JdDbTag::dbl(40, 2460000.25)}, JdNormal},
        {L"$INSBASE", {JdDbTag::pt(10, 1, 2, 3)}, JdNormal},
        {L"$CECOLOR", {JdDbTag::integ(62, 0, JdRbSlot::Short)}, JdNormal},
        {L"$CMDECHO", {JdDbTag::integ(70, 0, JdRbSlot::Short)}, JdError},        // not in drawings
        {L"$NOSUCH", {JdDbTag::integ(70, 0, JdRbSlot::Short)}, JdError},
        {L"$LUPREC", {}, JdRejected},
    };
    // The cases run in order, so later reads see the accepted values; the final $LUPREC with no
    // tags is refused and leaves the 3 in place.
    for (const auto& c : cases)
        EXPECT_EQ(jdhostSetDrawingVar(c.name, c.tags), c.status) << JdString(c.name).toUtf8();

    EXPECT_EQ(integer(L"LUPREC"), 3);
    EXPECT_EQ(integer(L"LUNITS"), 4);
    EXPECT_EQ(integer(L"AUPREC"), 0);     // refused values leave the old one
    EXPECT_EQ(text(L"CLAYER"), L"Walls");
    // The table's own seed shows while no drawing is current; with one, the
    // drawing's database supplies HANDSEED.
    if (!jdDocManager()->curDocument()) {
        EXPECT_EQ(text(L"HANDSEED"), L"2A");
    }
    // The group 62 value 0 read from the file shows as BYBLOCK.
    EXPECT_EQ(text(L"CECOLOR"), L"BYBLOCK");

    // When a 420 tag is present, the true colour wins over the 256 index, and 0xFF8000 reads back
    // as RGB:255,128,0.
    ASSERT_EQ(jdhostSetDrawingVar(L"$CECOLOR", {JdDbTag::integ(62, 256, JdRbSlot::Short),
                                                JdDbTag::integ(420, 0xFF8000, JdRbSlot::Long)}), JdNormal);
    EXPECT_EQ(text(L"CECOLOR"), L"RGB:255,128,0");

    // A new drawing starts from the defaults; session variables stay.
    ASSERT_EQ(setShort(L"CMDECHO", 0), JdNormal);
    // LUPREC returns to its default 4 and CLAYER to "0", while CMDECHO, a session variable, keeps
    // the 0 set just before.
    jdhostResetDrawingVars();
    EXPECT_EQ(integer(L"LUPREC"), 4);
    EXPECT_EQ(text(L"CLAYER"), L"0");
    EXPECT_EQ(integer(L"CMDECHO"), 0);
}

TEST_F(HostDrawingVars, ValuesBelongToTheirDocument) {
    JdApDocManager* docs = jdDocManager();
    // The document that was current before the test is made current again at the end.
    JdApDocument* previous = docs->curDocument();
    JdApDocument* a = docs->createDocument(L"a.dxf");
    ASSERT_EQ(setShort(L"LUPREC", 2), JdNormal);
    ASSERT_EQ(setShort(L"CMDECHO", 0), JdNormal);
    // Setting LUPREC counts as one change to a; setting CMDECHO adds none.
    EXPECT_EQ(a->dbmod(), 1);                       // a drawing variable changed
    JdApDocument* b = docs->createDocument(L"b.dxf");
    // The new document b starts from the default, while CMDECHO still shows the session's value.
    EXPECT_EQ(integer(L"LUPREC"), 4);
    EXPECT_EQ(integer(L"CMDECHO"), 0);              // the session's
    EXPECT_EQ(integer(L"DBMOD"), 0);
    ASSERT_EQ(setShort(L"LUPREC", 6), JdNormal);
    resbuf* name = jdutBuildList(JdRtString, L"b.dxf", 0);
    // DWGNAME is set through the forcing call and stays with b: a shows its own name after the
    // switch.
    ASSERT_EQ(jdhostSetVarForce(L"DWGNAME", name), JdNormal);   // per document, not in the file
    jdutRelRb(name);
    docs->setCurDocument(a);
    EXPECT_EQ(text(L"DWGNAME"), L"Drawing1.dwg");
    EXPECT_EQ(integer(L"LUPREC"), 2);
    EXPECT_EQ(integer(L"DBMOD"), 1);
    // The file form of a document that is not current.
    EXPECT_EQ(findVar(jdhostDrawingVars(b), L"$LUPREC")->tags[0].integer, 6);
    docs->setCurDocument(b);
    EXPECT_EQ(text(L"DWGNAME"), L"b.dxf");
    docs->destroyDocument(b);
    docs->destroyDocument(a);
    if (previous) docs->setCurDocument(previous);
}

TEST_F(HostDrawingVars, OwnersSupplyAndVetValues) {
    std::vector<bool> fromFile;
    // The name is given in lower case. The hook has no getter, and its setter is told whether the
    // value comes from a file; it accepts only "0" and "Walls".
    ASSERT_EQ(jdhostSetSysVarHook(L"clayer", {nullptr,
        [&](JdApDocument*, const resbuf* value, bool file) {
            fromFile.push_back(file);
            const std::wstring name = value->resval.rstring;
            return name == L"0" || name == L"Walls" ? int(JdNormal) : int(JdRejected);
        }}), JdNormal);
    EXPECT_EQ(setText(L"CLAYER", L"Walls"), JdNormal);
    EXPECT_EQ(setText(L"CLAYER", L"Doors"), JdRejected);
    EXPECT_EQ(text(L"CLAYER"), L"Walls");
    EXPECT_EQ(setText(L"CLAYER", L""), JdRejected);       // checked before the owner sees it
    EXPECT_EQ(jdhostSetDrawingVar(L"$CLAYER", {JdDbTag::str(8, L"Doors")}), JdRejected);
    // The empty name never reached the owner, so three calls were logged: the two setText calls,
    // not from a file, and the file read of Doors.
    EXPECT_EQ(fromFile, (std::vector<bool>{false, false, true}));

    // A getter that fills in the value itself; both the variable read and the file form then show
    // its "1F4".
    ASSERT_EQ(jdhostSetSysVarHook(L"HANDSEED", {[](JdApDocument*, resbuf* value) {
        value->restype = JdRtString;
        value->resval.rstring = jdutNewString(L"1F4");
        return int(JdNormal);
    }, nullptr}), JdNormal);
    EXPECT_EQ(text(L"HANDSEED"), L"1F4");
    EXPECT_EQ(findVar(jdhostDrawingVars(), L"$HANDSEED")->tags[0].text, L"1F4");
    // A hook for an unknown variable is refused with JdError.
    EXPECT_EQ(jdhostSetSysVarHook(L"NOSUCH", {}), JdError);
}

}  // namespace

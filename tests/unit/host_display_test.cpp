// The host's screen and colour services: text boxes from the style and the
// entity (a table of cases), the colour choosers fed through the input
// source (answers, re-asking, cancel), and the nearest palette index.
#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jddisplay.h"
#include "jdhelpcolor.h"
#include "jdhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

namespace {

using T = JdDbTag;

// Makes a drawing current on first use and adds the TALL style only if it is not there yet, so
// every test here can call it again and share one style: height 4, width factor 0.5 and a
// 45-degree slant, which the style cases below rely on.
JdDbDatabase& drawing() {
    if (!jddbWorkingDatabase()) jdDocManager()->setCurDocument(jdDocManager()->createDocument(L"Display.dwg"));
    JdDbDatabase& db = *jddbWorkingDatabase();
    // A style with a fixed height, a width factor and an oblique angle.
    if (db.tableRecord(L"STYLE", L"TALL").isNull()) {
        EXPECT_EQ(db.makeObject({T::str(0, L"STYLE"), T::str(2, L"TALL"), T::integ(70, 0, JdRbSlot::Short),
                                 T::dbl(40, 4.0), T::dbl(41, 0.5), T::dbl(50, 45.0), T::str(3, L"txt")}),
                  JdNormal);
    }
    return db;
}

// An entity-data chain: group 0 (as entity chains carry it), then the rest.
struct Chain {
    resbuf* rb = nullptr;
    resbuf* tail = nullptr;
    // A null type leaves out group 0 entirely, which the "no type group" case relies on.
    explicit Chain(const wchar_t* type) {
        if (type) {
            add(JdRtDxf0)->resval.rstring = jdutNewString(type);
        }
    }
    // Releases the chain from its head, so each Chain frees the nodes it appended.
    ~Chain() { jdutRelRb(rb); }
    resbuf* add(int code) {
        resbuf* n = jdutNewRb(code);
        (rb ? tail->rbnext : rb) = n;
        tail = n;
        return n;
    }
    Chain& text(int code, const wchar_t* v) { add(code)->resval.rstring = jdutNewString(v); return *this; }
    Chain& real(int code, double v) { add(code)->resval.rreal = v; return *this; }
    Chain& shrt(int code, short v) { add(code)->resval.rint = v; return *this; }
    Chain& point(int code, double x, double y) {
        resbuf* p = add(code);
        p->resval.rpoint[0] = x, p->resval.rpoint[1] = y, p->resval.rpoint[2] = 0;
        return *this;
    }
};

struct BoxCase {
    const char* what;
    std::function<void(Chain&)> fill;
    const wchar_t* type;
    double ll[2], ur[2];
};

TEST(HostDisplay, TextBoxes) {
    drawing();
    // One third is the share of a cell's width that the last character's cell is expected to lose.
    // For example, "abc" at height 2 is three cells of 2, so the right edge is 6 - 2/3.
    const double s = 1.0 / 3;
    // Each row gives a name, the groups added after group 0, and the expected lower-left and
    // upper-right corners. Width factor 2 makes "ab" at height 3 two cells of 6, so 12 - 2 = 10.
    // In TALL, "a" is a cell of 2, less a third, plus 4 from the 45-degree slant over height 4.
    // The aligned case fits 10 units: 2w - w/3 = 10 gives w = 6 and a height of 6. The fraction's
    // longer part "100" at height 3 gives 9 - 1 = 8.
    const BoxCase cases[] = {
        {"plain text: cells of the height, the last a third short", [](Chain& c) { c.text(1, L"abc").real(40, 2); },
         L"TEXT", {0, 0}, {6 - 2 * s, 2}},
        {"no type group: text", [](Chain& c) { c.text(1, L"ab").real(40, 1); }, nullptr, {0, 0}, {2 - s, 1}},
        {"descenders reach a third below", [](Chain& c) { c.text(1, L"jog").real(40, 3); }, L"TEXT", {0, -1},
         {8, 3}},
        {"width factor", [](Chain& c) { c.text(1, L"ab").real(40, 3).real(41, 2); }, L"ATTDEF", {0, 0}, {10, 3}},
        {"style's height, width and slant", [](Chain& c) { c.text(1, L"a").text(7, L"TALL"); }, L"TEXT", {0, 0},
         {2 * (1 - s) + 4, 4}},
        {"entity's slant over the style's", [](Chain& c) { c.text(1, L"a").text(7, L"TALL").real(51, 0); },
         L"ATTRIB", {0, 0}, {2 * (1 - s), 4}},
        {"backward", [](Chain& c) { c.text(1, L"ab").real(40, 3).shrt(71, 2); }, L"TEXT", {-5, 0}, {0, 3}},
        {"upside down", [](Chain& c) { c.text(1, L"ab").real(40, 3).shrt(71, 4); }, L"TEXT", {0, -3}, {5, 0}},
        {"aligned: the height follows the width",
         [](Chain& c) { c.text(1, L"ab").real(40, 3).shrt(72, 3).point(10, 0, 0).point(11, 10, 0); }, L"TEXT",
         {0, 0}, {10, 6}},
        {"wide characters fill their cells", [](Chain& c) { c.text(1, L"图纸").real(40, 2); }, L"TEXT", {0, 0},
         {4, 2}},
        {"mtext top left, formatting left out",
         [](Chain& c) { c.text(1, L"{\\fArial;ab}\\Pc\\~d").real(40, 3); }, L"MTEXT", {0, -8}, {8, 0}},
        {"mtext bottom right", [](Chain& c) { c.text(1, L"ab").real(40, 3).shrt(71, 9); }, L"MTEXT", {-5, 0},
         {0, 3}},
        {"mtext stacked fraction: the longer part", [](Chain& c) { c.text(1, L"\\S1/100;").real(40, 3); },
         L"MTEXT", {0, -3}, {8, 0}},
    };
    for (const BoxCase& c : cases) {
        Chain chain(c.type);
        c.fill(chain);
        // Each corner gets three slots, but only x and y are compared, each within 1e-9, since
        // thirds are not exact in binary.
        double ll[3], ur[3];
        // Stops the test on the first case that yields no box, because its corners would be unset;
        // the case name goes into the message.
        ASSERT_EQ(jdedTextBox(chain.rb, ll, ur), JdNormal) << c.what;
        EXPECT_NEAR(ll[0], c.ll[0], 1e-9) << c.what;
        EXPECT_NEAR(ll[1], c.ll[1], 1e-9) << c.what;
        EXPECT_NEAR(ur[0], c.ur[0], 1e-9) << c.what;
        EXPECT_NEAR(ur[1], c.ur[1], 1e-9) << c.what;
    }
    // A chain whose group 0 names a non-text entity must be refused with JdError.
    Chain line(L"LINE");
    double ll[3], ur[3];
    EXPECT_EQ(jdedTextBox(line.rb, ll, ur), JdError);
}

// Answers typed at the colour prompts; the end of the queue is the end of input.
class ColourChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // Records every prompt, including the one that finds the queue empty; it returns false
        // then, so the chooser sees end of input.
        jdhostSetInputSource([this](const std::wstring& prompt, std::wstring& line) {
            prompts.push_back(prompt);
            if (answers.empty()) return false;
            line = answers.front();
            answers.pop_front();
            return true;
        });
        // Collects everything the chooser prints, so a refusal message can be searched for
        // afterwards.
        jdhostSetOutputSink([this](const char* text, size_t n) { output.append(text, n); });
    }
    // Clears both hooks, so later tests never call lambdas that captured this fixture.
    void TearDown() override {
        jdhostSetInputSource(nullptr);
        jdhostResetOutputSink();
    }
    std::deque<std::wstring> answers;
    std::vector<std::wstring> prompts;
    std::string output;
};

TEST_F(ColourChoice, AnswersAsTyped) {
    struct Case {
        const char* what;
        std::wstring typed;
        bool allowBy;
        JdColorChoice want;
    } cases[] = {
        {"an index", L"42", true, {42, -1}},
        {"a name in any case", L"Magenta", true, {6, -1}},
        {"bylayer", L"BYLAYER", true, {256, -1}},
        {"byblock with its underscore", L"_byblock", true, {0, -1}},
        {"a true colour with blanks", L" 0 , 255 ,0 ", false, {3, 0x00FF00}},
        {"a true colour between palette entries", L"250,130,120", false, {11, 0xFA8278}},
        {"Enter keeps the current colour", L"", false, {7, 0x123456}},
    };
    // Each case starts from index 7 with a true colour set. The Enter case then shows both parts
    // kept, and an index or name answer shows the rgb part reset to -1.
    for (const Case& c : cases) {
        answers = {c.typed};
        JdColorChoice colour{7, 0x123456};
        // The third argument allows the by-layer and by-block answers; the true-colour cases pass
        // 0.
        ASSERT_EQ(jdedSetColorPrompt(nullptr, &colour, c.allowBy ? 1 : 0), JdNormal) << c.what;
        EXPECT_EQ(colour.index, c.want.index) << c.what;
        EXPECT_EQ(colour.rgb, c.want.rgb) << c.what;
    }
}

TEST_F(ColourChoice, BadAnswersAreAskedAgainAndTheEndOfInputCancels) {
    // By-layer is not allowed, 256 neither, a true colour not in the index chooser.
    answers = {L"bylayer", L"256", L"1,2,3", L"1,2", L"red"};
    int colour = 5;
    ASSERT_EQ(jdedSetColorDialog(&colour, 0, 256), JdNormal);
    EXPECT_EQ(colour, 1);
    EXPECT_EQ(prompts.size(), 5u);
    EXPECT_NE(output.find("Not a colour: 1,2,3"), std::string::npos);

    // One bad answer and then an empty queue: the second prompt reaches end of input, which
    // cancels and leaves the colour as it was.
    answers = {L"nonsense"};
    colour = 5;
    EXPECT_EQ(jdedSetColorDialog(&colour, 1, 256), JdCancel);
    EXPECT_EQ(colour, 5);
    // A starting value of 300 is answered with JdError.
    int bad = 300;
    EXPECT_EQ(jdedSetColorDialog(&bad, 1, 256), JdError);
}

TEST(HostDisplay, NearestPaletteIndex) {
    struct Case {
        int32_t rgb;
        int index;
    } cases[] = {{0xFF0000, 1}, {0xFFFF00, 2}, {0x0000FF, 5}, {0xFFFFFF, 7}, {0x808080, 8},
                 {0x000000, 250}, {0xCC0000, 12}, {0x7F3F3F, 17}};
    // The colour is streamed in hex on failure, so the failing entry can be matched to the table.
    for (const Case& c : cases) EXPECT_EQ(jdutNearestColorIndex(c.rgb), c.index) << std::hex << c.rgb;
}

}  // namespace

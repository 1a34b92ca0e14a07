// The host's command processor driven as the console drives it (typed lines
// through the input source) and as programs drive it (value records), and
// the undo log under it: a refused typed value is asked for again while a
// refused sent value cancels; end of input cancels; a polyline cancelled
// midway keeps what was drawn; undo gives back modified data and records.
#include "jdads.h"
#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jddocfile.h"
#include "jdedcommand.h"
#include "jdedit.h"
#include "jdhost.h"
#include "jdhostcommands.h"
#include "jdutil.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

class CommandProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jdDocManager()->curDocument()) jdDocManager()->setCurDocument(jdDocManager()->createDocument(L"Cmd.dwg"));
        ASSERT_EQ(jdhostNewDrawing(jdDocManager()->curDocument()), JdNormal);
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
        jdhostSetInputSource([this](const std::wstring& prompt, std::wstring& line) {
            prompts.push_back(prompt);
            if (lines.empty()) return false;
            line = lines.front();
            lines.pop_front();
            return true;
        });
    }
    void TearDown() override {
        jdhostCancelCommand();
        jdhostSetInputSource(nullptr);
        jdhostResetOutputSink();
    }

    JdDbDatabase* db() { return jddbWorkingDatabase(); }
    // Types of the live main entities, in order.
    std::vector<std::wstring> types() {
        std::vector<std::wstring> t;
        for (JdDbObjectId id = db()->firstEntity(); !id.isNull(); id = db()->nextEntity(id))
            t.push_back(db()->object(id)->dxfName());
        return t;
    }
    const JdDbTag* last(int code) {
        static JdDbTags tags;
        tags = db()->object(db()->lastEntity())->getTags();
        for (const JdDbTag& t : tags)
            if (t.code == code) return &t;
        return nullptr;
    }
    // Sends records as COMMAND does, one value per call.
    int send(std::vector<resbuf*> values) {
        int status = JdNormal;
        for (size_t i = 0; i < values.size(); ++i) {
            if (status == JdNormal) status = jdedLispCmd(values[i], i + 1 == values.size());
            jdutRelRb(values[i]);
        }
        return status;
    }
    static resbuf* text(const wchar_t* s) { return jdutBuildList(JdRtString, s, 0); }
    static resbuf* point(double x, double y) {
        const double p[3] = {x, y, 0};
        return jdutBuildList(JdRtPoint3d, p, 0);
    }

    std::string out;
    std::deque<std::wstring> lines;
    std::vector<std::wstring> prompts;
};

// Typed commands: each row types a command and its lines; a value that
// does not fit is refused and asked for again.
TEST_F(CommandProcessor, TypedValuesAreAskedForAgainUntilTheyFit) {
    struct Case {
        const wchar_t* command;
        std::vector<std::wstring> lines;
        const wchar_t* type;
        int code;
        double value;          // the real of `code`, or x of the point
        const char* complaint; // printed for the refused line (null: none)
    };
    const Case cases[] = {
        {L"CIRCLE", {L"0,0", L"zero", L"2.5"}, L"CIRCLE", 40, 2.5, "Requires numeric distance"},
        {L"_.circle", {L"0,0", L"d", L"7"}, L"CIRCLE", 40, 3.5, nullptr},
        {L"LINE", {L"1,1", L"nowhere", L"4,5", L""}, L"LINE", 11, 4.0, "Invalid point."},
        {L"POINT", {L"", L"2,7"}, L"POINT", 10, 2.0, "Invalid point."},
        {L"TEXT", {L"0,0", L"", L"", L"two words", L""}, L"TEXT", 40, 2.5, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        lines.assign(c.lines.begin(), c.lines.end());
        EXPECT_EQ(jdhostRunCommand(c.command), JdNormal) << c.command;
        ASSERT_FALSE(types().empty()) << c.command;
        EXPECT_EQ(types().back(), c.type);
        const JdDbTag* t = last(c.code);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->slot == JdRbSlot::Point ? t->point[0] : t->real, c.value) << c.command;
        if (c.complaint) {
            EXPECT_NE(out.find(c.complaint), std::string::npos) << out;
        }
        EXPECT_TRUE(lines.empty()) << c.command;
        EXPECT_FALSE(jdhostCommandActive());
    }
    const JdDbTag* words = last(1);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->text, L"two words");
}

TEST_F(CommandProcessor, EndOfInputCancelsAndAPolylineKeepsWhatWasDrawn) {
    lines = {L"0,0"};
    EXPECT_EQ(jdhostRunCommand(L"CIRCLE"), JdCancel);
    EXPECT_TRUE(types().empty());
    EXPECT_NE(out.find("*Cancel*"), std::string::npos);

    lines = {L"0,0", L"5,0", L"5,5"};
    EXPECT_EQ(jdhostRunCommand(L"PLINE"), JdCancel);
    ASSERT_EQ(types(), std::vector<std::wstring>{L"LWPOLYLINE"});
    EXPECT_EQ(last(90)->integer, 3);

    EXPECT_EQ(jdhostRunCommand(L"NOSUCH"), JdRejected);
    EXPECT_NE(out.find("NOSUCH"), std::string::npos);
}

// Sent values: a command waits across calls, a value it cannot use cancels
// it, PAUSE reads one typed line, and a chain sends several values at once.
TEST_F(CommandProcessor, SentValuesContinueACommandOrCancelIt) {
    EXPECT_EQ(send({text(L"_LINE"), point(0, 0)}), JdNormal);
    EXPECT_TRUE(jdhostCommandActive());
    EXPECT_EQ(send({point(3, 0)}), JdNormal);
    lines = {L"3,3"};
    EXPECT_EQ(send({text(L"\\"), text(L"")}), JdNormal);
    EXPECT_FALSE(jdhostCommandActive());
    EXPECT_EQ(types(), (std::vector<std::wstring>{L"LINE", L"LINE"}));
    EXPECT_EQ(last(11)->point[1], 3.0);

    EXPECT_EQ(send({text(L"CIRCLE"), point(0, 0), text(L"wide")}), JdRejected);
    EXPECT_FALSE(jdhostCommandActive());
    EXPECT_EQ(types().size(), 2u);

    const double centre[2] = {1, 1};
    resbuf* chain = jdutBuildList(JdRtString, L"_.CIRCLE", JdRtPoint2d, centre, JdRtLong, 2, 0);
    EXPECT_EQ(jdedCmdS(chain), JdNormal);
    jdutRelRb(chain);
    EXPECT_EQ(last(40)->real, 2.0);
    EXPECT_EQ(jdedCmdS(nullptr), JdNormal);

    // a value where no command runs is refused
    EXPECT_EQ(send({point(1, 1)}), JdRejected);
}

// The undo log: a modification comes back with its earlier data, a made
// record goes, a renamed record is found by its old name again, and steps
// are grouped per command.
TEST_F(CommandProcessor, UndoRestoresDataRecordsAndNames) {
    JdDbUndoLog& log = db()->undoLog();
    lines = {L"0,0", L"1"};
    ASSERT_EQ(jdhostRunCommand(L"CIRCLE"), JdNormal);
    const JdDbObjectId circle = db()->lastEntity();
    const size_t steps = log.stepCount();

    log.beginCommand();
    EXPECT_EQ(db()->modifyObject(circle, {JdDbTag::dbl(40, 9.0), JdDbTag::integ(62, 3, JdRbSlot::Short)}), JdNormal);
    JdDbObjectId layer;
    ASSERT_EQ(db()->makeObject({JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, L"TMP")}, &layer), JdNormal);
    const JdDbObjectId zero = db()->tableRecord(L"LAYER", L"0");
    ASSERT_EQ(db()->modifyObject(db()->tableRecord(L"LAYER", L"TMP"), {JdDbTag::str(2, L"TMP2")}), JdNormal);
    log.endCommand();
    EXPECT_EQ(log.stepCount(), steps + 1);
    EXPECT_FALSE(db()->tableRecord(L"LAYER", L"TMP2").isNull());

    EXPECT_EQ(log.undo(1), 1u);
    bool colour = false;
    for (const JdDbTag& t : db()->object(circle)->getTags()) {
        if (t.code == 40) {
            EXPECT_EQ(t.real, 1.0);
        }
        if (t.code == 62) colour = true;
    }
    EXPECT_FALSE(colour);
    EXPECT_TRUE(db()->tableRecord(L"LAYER", L"TMP").isNull());
    EXPECT_TRUE(db()->tableRecord(L"LAYER", L"TMP2").isNull());
    EXPECT_TRUE(db()->object(layer)->isErased());
    EXPECT_EQ(db()->tableRecord(L"LAYER", L"0"), zero);
    // the name is free again, and layer 0 can never be erased
    EXPECT_EQ(db()->makeObject({JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, L"TMP")}), JdNormal);
    EXPECT_EQ(db()->eraseObject(zero, true), JdRejected);

    // the circle's own step, then nothing
    EXPECT_EQ(log.undo(5), 2u);
    EXPECT_TRUE(types().empty());
    EXPECT_EQ(log.stepCount(), 0u);
}

}  // namespace

// Selection under a user coordinate system: the points SSGET is given
// (window corners, polygons, fences, picks, and points typed at the
// interactive prompt) are user coordinates, so the same request selects by
// where the user sees things, not by world coordinates.
#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jdhost.h"
#include "jdss.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Each test gets a new document holding a line and a circle in world coordinates plus a user
// system: since user (x,y) is world (100-y, x), the line from world (100,5) to (100,8) lies at
// user (5,0)–(8,0) and the circle at world (90,20) is centred at user (20,10) with radius 1.
class SelectionUnderUcs : public ::testing::Test {
protected:
    void SetUp() override {
        jdDocManager()->setCurDocument(jdDocManager()->createDocument(L"Ucs.dwg"));
        db = jddbWorkingDatabase();
        ASSERT_NE(db, nullptr);
        // In world coordinates: the user system's x runs along world y, its
        // y along world -x, from (100,0): user (x,y) is world (100-y, x).
        line = make({JdDbTag::str(0, L"LINE"), JdDbTag::pt(10, 100, 5, 0), JdDbTag::pt(11, 100, 8, 0)});
        circle = make({JdDbTag::str(0, L"CIRCLE"), JdDbTag::pt(10, 90, 20, 0), JdDbTag::dbl(40, 1.0)});
        // The three variables give the user origin and the directions of its x and y axes in world
        // terms.
        point(L"UCSORG", 100, 0, 0);
        point(L"UCSXDIR", 0, 1, 0);
        point(L"UCSYDIR", -1, 0, 0);
    }
    // The input source and the system variables are reset so the user system and the scripted
    // answers do not carry into later tests.
    void TearDown() override {
        jdhostSetInputSource(nullptr);
        jdhostResetSysVars();
    }

    // Returns only the first word of the new entity's name, which is what members() collects for
    // comparison.
    long make(JdDbTags tags) {
        JdDbObjectId id;
        EXPECT_EQ(db->makeObject(tags, &id), JdNormal);
        jds_name n;
        db->nameOf(id, n);
        return n[0];
    }
    static void point(const wchar_t* name, double x, double y, double z) {
        resbuf rb{};
        rb.restype = JdRtPoint3d;
        rb.resval.rpoint[0] = x;
        rb.resval.rpoint[1] = y;
        rb.resval.rpoint[2] = z;
        ASSERT_EQ(jdhostSetVarForce(name, &rb), JdNormal);
    }
    // The first words of the members' names (empty when nothing was selected).
    static std::vector<long> members(int status, const jds_name ss) {
        std::vector<long> out;
        if (status != JdNormal) return out;
        int32_t n = 0;
        jdedSSLength(ss, &n);
        for (int32_t i = 0; i < n; ++i) {
            jds_name e;
            jdedSSName(ss, i, e);
            out.push_back(e[0]);
        }
        jdedSSFree(ss);
        return out;
    }
    // Appends through a pointer to the last link, so points keep their given order; all z values
    // are 0 and an empty list gives null.
    static resbuf* chain(std::initializer_list<std::pair<double, double>> pts) {
        resbuf* head = nullptr;
        resbuf** tail = &head;
        for (const auto& [x, y] : pts) {
            *tail = jdutNewRb(JdRtPoint3d);
            (*tail)->resval.rpoint[0] = x;
            (*tail)->resval.rpoint[1] = y;
            (*tail)->resval.rpoint[2] = 0;
            tail = &(*tail)->rbnext;
        }
        return head;
    }

    JdDbDatabase* db = nullptr;
    long line = 0, circle = 0;
};

TEST_F(SelectionUnderUcs, ProgrammaticPointsAreUserCoordinates) {
    struct Case {
        const char* what;
        const wchar_t* mode;
        std::vector<std::pair<double, double>> pts;  // two corners, a chain or a pick
        bool line, circle;
    };
    const Case cases[] = {
        // In world coordinates this window (4..9, -1..1) holds nothing.
        {"window", L"W", {{4, -1}, {9, 1}}, true, false},
        {"crossing", L"C", {{20.5, 9.5}, {21.5, 10.5}}, false, true},
        {"window polygon", L"WP", {{4, -1}, {9, -1}, {9, 1}, {4, 1}}, true, false},
        {"fence", L"F", {{6, -1}, {6, 1}}, true, false},
        {"crossing polygon", L"CP", {{0, -2}, {30, -2}, {30, 12}, {0, 12}}, true, true},
        {"pick", L"", {{20, 11}}, false, true},
    };
    for (const Case& c : cases) {
        jds_name ss{0, 0};
        int status;
        // Window and crossing take two corner points, an empty mode is a single pick, and the
        // remaining modes take a chain of points.
        if (c.mode == std::wstring(L"W") || c.mode == std::wstring(L"C")) {
            const double a[3] = {c.pts[0].first, c.pts[0].second, 0}, b[3] = {c.pts[1].first, c.pts[1].second, 0};
            status = jdedSSGet(c.mode, a, b, nullptr, ss);
        } else if (*c.mode == 0) {
            const double a[3] = {c.pts[0].first, c.pts[0].second, 0};
            status = jdedSSGet(nullptr, a, nullptr, nullptr, ss);
        } else {
            resbuf* pts = nullptr;
            resbuf** tail = &pts;
            for (const auto& [x, y] : c.pts) {
                *tail = chain({{x, y}});
                tail = &(*tail)->rbnext;
            }
            status = jdedSSGet(c.mode, pts, nullptr, nullptr, ss);
            jdutRelRb(pts);
        }
        std::vector<long> expect;
        if (c.line) expect.push_back(line);
        if (c.circle) expect.push_back(circle);
        // Expected members are listed line first and then circle, matching the order in which the
        // fixture made them.
        EXPECT_EQ(members(status, ss), expect) << c.what;
    }
}

TEST_F(SelectionUnderUcs, TypedPointsAreUserCoordinates) {
    // The scripted answers choose window mode, type the two corners, then pick the circle at user
    // (20,11), and an empty answer ends selection.
    std::deque<std::wstring> answers = {L"W", L"4,-1", L"9,1", L"20,11", L""};
    std::vector<std::wstring> prompts;
    // The callback returns false once the answers run out; it captures the answers and the prompts
    // by reference, which is why TearDown clears it.
    jdhostSetInputSource([&](const std::wstring& prompt, std::wstring& out) {
        prompts.push_back(prompt);
        if (answers.empty()) return false;
        out = answers.front();
        answers.pop_front();
        return true;
    });
    jds_name ss{0, 0};
    const int status = jdedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
    EXPECT_EQ(members(status, ss), (std::vector<long>{line, circle}));
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.front(), L"\nSelect objects: ");
}

}  // namespace

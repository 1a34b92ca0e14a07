// Snap features of each entity kind (a table): which end, middle, centre,
// quadrant, node and insertion points an entity offers, exactly where users
// expect them, block contents carried through the reference's transform.
#include "jddbdatabase.h"
#include "jdgesnap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using T = JdDbTag;
using Points = std::vector<JdGeSnapPoint>;
// Converts the arc's 112.5 degree middle to radians and, used as is, ends the half ellipse's
// parameter range at half a turn.
constexpr double kPi = 3.14159265358979323846;

T S(int c, const wchar_t* v) { return T::str(c, v); }
T R(int c, double v) { return T::dbl(c, v); }
T I(int c, int64_t v) { return T::integ(c, v, jdutRbSlot(c)); }
T P(int c, double x, double y, double z = 0) { return T::pt(c, x, y, z); }

// Every wanted point is offered (to 1e-9) and nothing else.
void expectSame(const Points& got, const Points& want, const std::string& what) {
    // The size check keeps extra points out, which the presence loop alone would let through;
    // since one offered point may match several wanted ones, repeated points such as the
    // polyline's ends are counted only by this check.
    EXPECT_EQ(got.size(), want.size()) << what;
    for (const JdGeSnapPoint& w : want) {
        bool found = false;
        for (const JdGeSnapPoint& g : got)
            found = found || (std::fabs(g.x - w.x) < 1e-9 && std::fabs(g.y - w.y) < 1e-9 && std::fabs(g.z - w.z) < 1e-9);
        EXPECT_TRUE(found) << what << ": (" << w.x << " " << w.y << " " << w.z << ") missing";
    }
}

// One table row: the entities to make and, for each feature kind, the points the last one must
// offer; an empty list means that kind must offer nothing.
struct SnapCase {
    const char* what;
    std::vector<JdDbTags> make;  // the last entity made is looked at
    Points ends, mids, centres, quadrants, nodes, inserts;
    size_t sources = 1;
};

TEST(HostSnap, FeaturesOfEachKind) {
    // h = sqrt(0.5) is cos and sin of 45 degrees. Seen from below (normal 0 0 -1), the arc centred
    // at (2 0 1) lands at (-2 0 -1): its 0 and 90 degree ends (3 0) and (2 1) become (-3 0 -1) and
    // (-2 1 -1), and its 45 degree middle (2+h h) becomes (-2-h h -1).
    const double h = std::sqrt(0.5);
    // The radius 2 arc round (1 1) from 45 to 180 degrees offers only the quadrants on its span,
    // (1 3) at 90 and (-1 1) at 180. The ellipse with major end (4 0) and ratio 0.5 has a minor
    // half axis of 2, so parameters 0 to pi run from (4 0) over (0 2) to (-4 0). The polyline's
    // bulge of 1 is a half circle round the chord's middle (5 0), passing (5 -5).
    const SnapCase cases[] = {
        {"line", {{S(0, L"LINE"), P(10, 0, 0, 1), P(11, 4, 2, 3)}}, {{0, 0, 1}, {4, 2, 3}}, {{2, 1, 2}}, {}, {}, {}, {}},
        {"arc keeps the quadrants on its span",
         {{S(0, L"ARC"), P(10, 1, 1), R(40, 2), R(50, 45), R(51, 180)}},
         {{1 + 2 * h, 1 + 2 * h, 0}, {-1, 1, 0}}, {{1 + 2 * std::cos(112.5 * kPi / 180), 1 + 2 * std::sin(112.5 * kPi / 180), 0}},
         {{1, 1, 0}}, {{1, 3, 0}, {-1, 1, 0}}, {}, {}},
        {"circle", {{S(0, L"CIRCLE"), P(10, 0, 0, 5), R(40, 1)}}, {}, {}, {{0, 0, 5}},
         {{1, 0, 5}, {0, 1, 5}, {-1, 0, 5}, {0, -1, 5}}, {}, {}},
        {"half ellipse: its ends, middle, centre and the axis ends on it",
         {{S(0, L"ELLIPSE"), P(10, 0, 0), P(11, 4, 0), R(40, 0.5), R(41, 0), R(42, kPi)}},
         {{4, 0, 0}, {-4, 0, 0}}, {{0, 2, 0}}, {{0, 0, 0}}, {{4, 0, 0}, {0, 2, 0}, {-4, 0, 0}}, {}, {}},
        {"polyline with a bulge: stored vertices, the arc's centre and middle",
         {{S(0, L"LWPOLYLINE"), I(90, 3), I(70, 0), R(38, 2), P(10, 0, 0), R(42, 1), P(10, 10, 0), P(10, 10, 10)}},
         {{0, 0, 2}, {10, 0, 2}, {10, 10, 2}, {10, 0, 2}, {10, 10, 2}}, {{5, -5, 2}, {10, 5, 2}}, {{5, 0, 2}}, {}, {}, {}},
        {"arc seen from below: mirrored in x",
         {{S(0, L"ARC"), P(10, 2, 0, 1), R(40, 1), R(50, 0), R(51, 90), P(210, 0, 0, -1)}},
         {{-3, 0, -1}, {-2, 1, -1}}, {{-2 - h, h, -1}}, {{-2, 0, -1}}, {{-3, 0, -1}, {-2, 1, -1}}, {}, {}},
        {"point", {{S(0, L"POINT"), P(10, 3, 4, 5)}}, {}, {}, {}, {}, {{3, 4, 5}}, {}},
        {"justified text snaps at its alignment point",
         {{S(0, L"TEXT"), P(10, 1, 1), P(11, 5, 1), R(40, 1), S(1, L"x"), I(72, 1)}}, {}, {}, {}, {}, {}, {{5, 1, 0}}},
        {"spline through fit points: its ends",
         {{S(0, L"SPLINE"), I(70, 8), I(71, 3), P(11, 0, 0), P(11, 5, 5), P(11, 10, 0)}}, {{0, 0, 0}, {10, 0, 0}}, {}, {},
         {}, {}, {}},
        {"spline by control points: the curve's ends, not the polygon's corners",
         {{S(0, L"SPLINE"), I(70, 8), I(71, 2), I(72, 6), I(73, 3), R(40, 0), R(40, 0), R(40, 0), R(40, 1), R(40, 1),
           R(40, 1), P(10, 0, 0), P(10, 5, 10), P(10, 10, 0)}},
         {{0, 0, 0}, {10, 0, 0}}, {}, {}, {}, {}, {}},
    };
    for (const SnapCase& c : cases) {
        JdDbDatabase db;
        // ASSERT ends the whole test at the first refused tag list, so no row is examined in a
        // half-built database.
        for (const JdDbTags& tags : c.make) ASSERT_EQ(db.makeObject(tags), JdNormal) << c.what;
        std::vector<JdGeSnapSource> sources;
        jdgeSnapSources(db, db.lastEntity(), sources);
        ASSERT_EQ(sources.size(), c.sources) << c.what;
        const JdGeSnapSource& s = sources[0];
        expectSame(s.ends, c.ends, std::string(c.what) + ": ends");
        expectSame(s.mids, c.mids, std::string(c.what) + ": middles");
        expectSame(s.centres, c.centres, std::string(c.what) + ": centres");
        expectSame(s.quadrants, c.quadrants, std::string(c.what) + ": quadrants");
        expectSame(s.nodes, c.nodes, std::string(c.what) + ": nodes");
        expectSame(s.inserts, c.inserts, std::string(c.what) + ": insertion points");
    }
}

TEST(HostSnap, SplinesSnapOnTheirCurve) {
    // A quadratic arch over (0 0) (5 10) (10 0): its top is (5 5); a rational
    // one with the middle weight sqrt(2)/2 and a square frame is a quarter circle.
    const double w = std::sqrt(0.5);
    // For the arch, the curve's middle is 0.25(0 0) + 0.5(5 10) + 0.25(10 0) = (5 5), while the
    // control point (5 10) lies 5 away; the quarter circle's frame corner (1 1) is sqrt(2) - 1,
    // about 0.41, from the arc, so a curve drawn through its control points fails.
    struct Case {
        const char* what;
        JdDbTags tags;
        JdGePoint2d on, off;
    } cases[] = {
        {"arch", {S(0, L"SPLINE"), I(70, 8), I(71, 2), R(40, 0), R(40, 0), R(40, 0), R(40, 1), R(40, 1), R(40, 1),
                  P(10, 0, 0), P(10, 5, 10), P(10, 10, 0)},
         {5, 5}, {5, 10}},
        {"quarter circle", {S(0, L"SPLINE"), I(70, 12), I(71, 2), R(40, 0), R(40, 0), R(40, 0), R(40, 1), R(40, 1),
                            R(40, 1), P(10, 1, 0), R(41, 1), P(10, 1, 1), R(41, w), P(10, 0, 1), R(41, 1)},
         {w, w}, {1, 1}},
    };
    for (const Case& c : cases) {
        JdDbDatabase db;
        ASSERT_EQ(db.makeObject(c.tags), JdNormal) << c.what;
        std::vector<JdGeSnapSource> sources;
        jdgeSnapSources(db, db.lastEntity(), sources);
        ASSERT_EQ(sources.size(), 1u) << c.what;
        EXPECT_LT(jdgeDistance(sources[0].curve, c.on), 1e-3) << c.what;
        EXPECT_GT(jdgeDistance(sources[0].curve, c.off), 0.2) << c.what;
    }
}

TEST(HostSnap, BlockReferencesCarryTheirBlockThroughTheirTransform) {
    JdDbDatabase db;
    // Block "B" with base point (1 0): a line from the base 2 units along x,
    // and a unit circle round the base.
    for (const JdDbTags& t : std::vector<JdDbTags>{
             {S(0, L"BLOCK"), S(2, L"B"), P(10, 1, 0), I(70, 0)},
             {S(0, L"LINE"), P(10, 1, 0), P(11, 3, 0)},
             {S(0, L"CIRCLE"), P(10, 1, 0), R(40, 1)},
             {S(0, L"ENDBLK")},
             // Stretched: 3 along x, 1 along y, turned a quarter, placed at (10 10).
             {S(0, L"INSERT"), S(2, L"B"), P(10, 10, 10), R(41, 3), R(42, 1), R(50, 90)}})
        ASSERT_NE(db.makeObject(t), JdRejected);  // the block's end answers JdKeyword
    // Each block point is taken relative to the base (1 0), scaled 3 in x, turned 90 degrees and
    // moved to (10 10): the line's far end (3 0) goes (2 0), (6 0), (0 6), (10 16); the circle's
    // point (1 1) goes (0 1), (0 1), (-1 0), (9 10).
    std::vector<JdGeSnapSource> sources;
    jdgeSnapSources(db, db.lastEntity(), sources);
    // The reference itself, then the line and the circle.
    ASSERT_EQ(sources.size(), 3u);
    expectSame(sources[0].inserts, {{10, 10, 0}}, "insertion point");
    Points lineEnds = sources[1].ends;
    // Only the plan position of the line's ends is compared.
    for (JdGeSnapPoint& p : lineEnds) p.z = 0;
    expectSame(lineEnds, {{10, 10, 0}, {10, 16, 0}}, "the line's ends, scaled by 3 and turned");
    expectSame(sources[2].centres, {{10, 10, 0}}, "the circle's centre");
    // Under a stretch the circle is an ellipse: a chain through (10 13) and (9 10).
    const JdGeShape& ring = sources[2].curve;
    // More than 8 points show the stretched circle comes back as a chain of points, and both
    // traced points must lie on it to 1e-9.
    EXPECT_GT(ring.size(), 8u);
    EXPECT_LT(jdgeDistance(ring, {10, 13}), 1e-9);
    EXPECT_LT(jdgeDistance(ring, {9, 10}), 1e-9);
}

}  // namespace

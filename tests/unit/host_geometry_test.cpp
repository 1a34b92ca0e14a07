// Plan geometry of the host: shapes of each curve kind against windows,
// crossing polygons, fences and points, as tables of cases.
#include "jdgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a shape holding a single straight segment from (x0,y0) to (x1,y1). The caller gets its
// own copy to use as a test case.
JdGeShape line(double x0, double y0, double x1, double y1) {
    JdGeShape s;
    jdgeAddSegment(s, {x0, y0}, {x1, y1});
    return s;
}
// Builds a single arc. The cases treat equal start and end angles (0, 0) as a full circle; angles
// are in radians, so kPi / 2 gives a quarter arc.
JdGeShape arc(double cx, double cy, double r, double a0, double a1) {
    JdGeShape s;
    jdgeAddArc(s, {cx, cy}, r, a0, a1);
    return s;
}
// Corners run counterclockwise starting at (x0,y0), so every caller passes x0 < x1 and y0 < y1.
JdGePolygon box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The inside flag expects the whole shape to lie in or on the polygon. The crosses flag expects
// some part of it to, so every case with inside true also has crosses true.
struct PolyCase {
    const char* what;
    // A factory, so the loop builds a fresh shape for each case.
    std::function<JdGeShape()> shape;
    JdGePolygon poly;
    bool inside, crosses;
};

TEST(HostGeometry, ShapesAgainstPolygons) {
    // An L-shaped (concave) polygon: the notch is the square (5,5)-(10,10).
    const JdGePolygon ell = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
    // The quarter arc of radius 5 runs from (5,0) to (0,5). The box (-6,-6)-(0,0) holds only the
    // part it lacks, so both flags are false. A box topped at 4.9 cuts off the arc's top at y = 5,
    // so it crosses but is not inside. Bulge 1 from (0,0) to (10,0) is expected to dip to (5,-5).
    // The ellipse has major end (4,0) and ratio 0.5, so its minor semi-axis is 2 and a box
    // starting at y = 2.05 misses it.
    const PolyCase cases[] = {
        {"segment inside", [] { return line(1, 1, 4, 4); }, box(0, 0, 5, 5), true, true},
        {"segment touching the edge", [] { return line(0, 1, 5, 1); }, box(0, 0, 5, 5), true, true},
        {"segment through", [] { return line(-1, 1, 6, 1); }, box(0, 0, 5, 5), false, true},
        {"segment outside", [] { return line(6, 6, 7, 7); }, box(0, 0, 5, 5), false, false},
        {"segment spanning the notch", [] { return line(2, 9, 9, 2); }, ell, false, true},
        {"segment in the notch", [] { return line(6, 6, 9, 9); }, ell, false, false},
        {"circle holding the box", [] { return arc(0, 0, 10, 0, 0); }, box(-1, -1, 1, 1), false, false},
        {"circle in the box", [] { return arc(0, 0, 1, 0, 0); }, box(-2, -2, 2, 2), true, true},
        {"circle cut by the box", [] { return arc(0, 0, 1, 0, 0); }, box(0.5, -2, 2, 2), false, true},
        {"box in the circle's corner", [] { return arc(0, 0, 5, 0, 0); }, box(-4.8, -4.8, -4.4, -4.4), false, false},
        {"arc's missing part in the box", [] { return arc(0, 0, 5, 0, kPi / 2); }, box(-6, -6, 0, 0), false, false},
        {"quarter arc inside", [] { return arc(0, 0, 5, 0, kPi / 2); }, box(-1, -1, 6, 6), true, true},
        {"arc bulging out of the box", [] { return arc(0, 0, 5, 0, kPi / 2); }, box(-1, -1, 5.5, 4.9), false, true},
        {"point inside", [] { JdGeShape s; jdgeAddPoint(s, {1, 1}); return s; }, box(0, 0, 2, 2), true, true},
        {"point outside", [] { JdGeShape s; jdgeAddPoint(s, {3, 1}); return s; }, box(0, 0, 2, 2), false, false},
        {"half circle by bulge 1 dips below", [] { JdGeShape s; jdgeAddBulgeSegment(s, {0, 0}, {10, 0}, 1.0); return s; },
         box(4, -5.5, 6, -4.5), false, true},
        {"negative bulge rises above", [] { JdGeShape s; jdgeAddBulgeSegment(s, {0, 0}, {10, 0}, -1.0); return s; },
         box(4, 4.5, 6, 5.5), false, true},
        {"ellipse inside", [] { JdGeShape s; jdgeAddEllipse(s, {0, 0}, {4, 0}, 0.5, 0, 0); return s; },
         box(-4.1, -2.1, 4.1, 2.1), true, true},
        {"ellipse's minor extent", [] { JdGeShape s; jdgeAddEllipse(s, {0, 0}, {4, 0}, 0.5, 0, 0); return s; },
         box(-0.1, 2.05, 0.1, 3), false, false},
        {"rotated ellipse", [] { JdGeShape s; jdgeAddEllipse(s, {0, 0}, {0, 4}, 0.5, 0, 0); return s; },
         box(-0.1, 3.9, 0.1, 5), false, true},
    };
    for (const PolyCase& c : cases) {
        const JdGeShape s = c.shape();
        // The case name is streamed after each check so a failure names its row.
        EXPECT_EQ(jdgeShapeInside(s, c.poly), c.inside) << c.what;
        EXPECT_EQ(jdgeShapeCrosses(s, c.poly), c.crosses) << c.what;
    }
}

TEST(HostGeometry, FencesIntersectionsAndDistances) {
    const JdGeShape circle = arc(0, 0, 5, 0, 0);
    // The fence meets the radius-5 circle only at (0,5); lifted by 0.01 it misses.
    EXPECT_TRUE(jdgeShapeMeetsFence(circle, {{-10, 5}, {10, 5}}));     // tangent
    EXPECT_FALSE(jdgeShapeMeetsFence(circle, {{-10, 5.01}, {10, 5.01}}));
    // A fence lying wholly within the circle's area is expected not to meet it, so only the curve
    // itself counts.
    EXPECT_FALSE(jdgeShapeMeetsFence(circle, {{-1, 0}, {1, 0}}));      // inside, never reaching it
    // The fence's second leg, (5,1) to (6,-1), crosses y = 0 at x = 5.5.
    EXPECT_TRUE(jdgeShapeMeetsFence(line(0, 0, 10, 0), {{5, 5}, {5, 1}, {6, -1}}));
    EXPECT_TRUE(jdgeShapeMeetsFence(line(0, 0, 10, 0), {{10, 0}, {20, 0}}));  // collinear, touching

    // The hits are at x = ±5 in an order the test does not rely on, hence the checks on the
    // absolute value and the sum.
    const auto hits = jdgeIntersectSegment(circle[0], {-10, 0}, {10, 0});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(std::fabs(hits[0].x), 5.0, 1e-9);
    EXPECT_NEAR(hits[0].x + hits[1].x, 0.0, 1e-9);
    // The full circle would cross y = 0.5 near x = -4.97, but the quarter arc covers only x ≥ 0.
    EXPECT_EQ(jdgeIntersectSegment(arc(0, 0, 5, 0, kPi / 2)[0], {-10, 0.5}, {0, 0.5}).size(), 0u);

    struct Near {
        JdGeShape shape;
        JdGePoint2d p;
        double d;
    };
    // (13,4) is nearest the end (10,0), at distance hypot(3,4) = 5.
    const Near nears[] = {
        {line(0, 0, 10, 0), {5, 3}, 3},
        {line(0, 0, 10, 0), {13, 4}, 5},
        {circle, {0, 0}, 5},
        {circle, {8, 0}, 3},
        {arc(0, 0, 5, 0, kPi / 2), {0, -8}, std::hypot(5, 8)},  // nearest is the arc's start
        {JdGeShape{}, {0, 0}, 1e300},
    };
    // An empty shape is expected to report a distance of at least 1e300; std::min clamps it so
    // EXPECT_NEAR can compare exactly.
    for (const Near& n : nears) EXPECT_NEAR(std::min(jdgeDistance(n.shape, n.p), 1e300), n.d, 1e-9);

    EXPECT_TRUE(jdgePointInPolygon({5, 0}, box(0, 0, 10, 10)));  // boundary counts
    // (7,7) lies in the notch of the L-shaped polygon, so it is outside.
    EXPECT_FALSE(jdgePointInPolygon({7, 7}, {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}));
}

TEST(HostGeometry, FarFromTheOrigin) {
    // Coordinates of a survey drawing: tolerances follow the size of the numbers.
    const double x = 4.5e6, y = 3.2e6;
    const JdGeShape s = line(x, y, x + 10, y);
    EXPECT_TRUE(jdgeShapeInside(s, box(x - 1, y - 1, x + 11, y + 1)));
    // At 3.2e6 any tolerance must stay below the 0.01 gap, or this window would touch the line.
    EXPECT_FALSE(jdgeShapeCrosses(s, box(x - 1, y + 0.01, x + 11, y + 1)));
    EXPECT_TRUE(jdgeShapeMeetsFence(s, {{x + 5, y - 1}, {x + 5, y + 1}}));
    // A construction line reaching far away still misses a window just off it.
    const JdGeShape xline = line(-1e12, 0, 1e12, 0);
    // The line spans 2e12 units, yet a gap of 0.001 must still keep the window clear.
    EXPECT_FALSE(jdgeShapeCrosses(xline, box(0, 0.001, 1, 2)));
    EXPECT_TRUE(jdgeShapeCrosses(xline, box(0, -0.001, 1, 2)));
}

}  // namespace

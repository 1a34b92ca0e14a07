// Curve geometry for snaps and the point services: intersections of every
// pair of primitive kinds, closest, perpendicular and tangent points,
// transforms of arcs, the grid against a brute-force search, and the host's
// line intersection in the plane and in space.
#include "jdgecurves.h"
#include "jdgegrid.h"
#include "jdgeutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

namespace {

// Checks the 2D curve helpers, the spatial grid and the host's line intersection against tables of
// hand-worked cases. Each row names its case, and that name is passed to every failure message.
// The small builders make one primitive each by adding it to an empty shape and taking back
// element 0. Intersection, perpendicular and tangent results go through expectPoints, which
// compares them as point sets, so the order and repeats of what the code returns don't matter. The
// grid is checked against a linear scan over the same boxes after some are removed and some are
// inserted again.
constexpr double kPi = 3.14159265358979323846;

// Returns the first primitive that the add call puts into an empty local shape. The arc and bulge
// builders below work the same way.
JdGePrim seg(double x0, double y0, double x1, double y1) {
    JdGeShape s;
    jdgeAddSegment(s, {x0, y0}, {x1, y1});
    return s[0];
}
// Angles are in radians, as the callers pass fractions of kPi. The tables use equal start and end
// angles, as in arc(0,0,5,0,0), for a full circle: the cases named "circle" expect crossings at
// both sides.
JdGePrim arc(double cx, double cy, double r, double a0, double a1) {
    JdGeShape s;
    jdgeAddArc(s, {cx, cy}, r, a0, a1);
    return s[0];
}
// The bulge case in the intersection table shows the side: b = 1.0 from (0,0) to (10,0) meets the
// line x = 5 only at (5,-5). That is a half circle of radius 5 below the chord.
JdGePrim bulge(double x0, double y0, double x1, double y1, double b) {
    JdGeShape s;
    jdgeAddBulgeSegment(s, {x0, y0}, {x1, y1}, b);
    return s[0];
}

// Points compared as a set, in any order, to 1e-9.
void expectPoints(std::vector<JdGePoint2d> got, std::vector<JdGePoint2d> want, const std::string& what) {
    // Sorts by x with a 1e-9 tolerance and then by y, so two points whose x differ only by
    // rounding are still ordered by y and line up with the expected list.
    auto order = [](JdGePoint2d a, JdGePoint2d b) { return a.x < b.x - 1e-9 || (std::fabs(a.x - b.x) <= 1e-9 && a.y < b.y); };
    std::sort(got.begin(), got.end(), order);
    // Results closer than 1e-9 are merged, so a touching point reported twice counts once. The
    // expected list is not merged, so each case must list every point only once.
    got.erase(std::unique(got.begin(), got.end(),
                          [](JdGePoint2d a, JdGePoint2d b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-9; }),
              got.end());
    std::sort(want.begin(), want.end(), order);
    // The sizes are asserted first so that the indexed loop below stays inside both vectors. On a
    // mismatch, the assert ends only this helper call.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what;
    }
}

// Holds two primitives and their expected meeting points. An empty list means they must not meet.
struct MeetCase {
    const char* what;
    JdGePrim a, b;
    std::vector<JdGePoint2d> points;
};

TEST(HostCurves, IntersectionsOfPrimitives) {
    // About 0.7071. The diagonal y = x meets the unit circle at plus and minus this value on both
    // axes.
    const double r2 = std::sqrt(2.0) / 2;
    const MeetCase cases[] = {
        {"crossing segments", seg(0, 0, 10, 0), seg(5, -5, 5, 5), {{5, 0}}},
        {"segments meeting at an end", seg(0, 0, 10, 0), seg(10, 0, 10, 5), {{10, 0}}},
        {"segments short of each other", seg(0, 0, 4, 0), seg(5, -5, 5, 5), {}},
        {"parallel segments", seg(0, 0, 10, 0), seg(0, 1, 10, 1), {}},
        {"collinear overlap gives its ends", seg(0, 0, 10, 0), seg(5, 0, 15, 0), {{5, 0}, {10, 0}}},
        {"segment through a circle", seg(-10, 0, 10, 0), arc(0, 0, 5, 0, 0), {{-5, 0}, {5, 0}}},
        {"segment touching a circle", seg(-10, 5, 10, 5), arc(0, 0, 5, 0, 0), {{0, 5}}},
        {"segment through an arc's gap", seg(-10, 0, 10, 0), arc(0, 0, 5, 0.1, kPi - 0.1), {}},
        {"segment ending inside a circle", seg(0, 0, 10, 0), arc(0, 0, 5, 0, 0), {{5, 0}}},
        {"two circles", arc(0, 0, 5, 0, 0), arc(8, 0, 5, 0, 0), {{4, 3}, {4, -3}}},
        {"arc keeps only its own side", arc(0, 0, 5, 0, kPi), arc(8, 0, 5, 0, 0), {{4, 3}}},
        {"circles touching outside", arc(0, 0, 2, 0, 0), arc(5, 0, 3, 0, 0), {{2, 0}}},
        {"circle inside another", arc(0, 0, 1, 0, 0), arc(0, 0.5, 5, 0, 0), {}},
        {"concentric circles", arc(0, 0, 5, 0, 0), arc(0, 0, 5, 0, 0), {}},
        {"bulged polyline segment and a line", bulge(0, 0, 10, 0, 1.0), seg(5, -10, 5, 10), {{5, -5}}},
        {"diagonal through a circle", seg(-1, -1, 1, 1), arc(0, 0, 1, 0, 0), {{-r2, -r2}, {r2, r2}}},
        {"point on a segment", [] { JdGeShape s; jdgeAddPoint(s, {3, 0}); return s[0]; }(), seg(0, 0, 10, 0), {{3, 0}}},
    };
    // Each case runs in both argument orders, so the intersection must not depend on which
    // primitive comes first. For the collinear overlap, both orders must give the overlap's two
    // ends, (5,0) and (10,0).
    for (const MeetCase& c : cases) {
        std::vector<JdGePoint2d> ab, ba;
        jdgeIntersectPrims(c.a, c.b, ab);
        jdgeIntersectPrims(c.b, c.a, ba);
        expectPoints(ab, c.points, c.what);
        expectPoints(ba, c.points, std::string(c.what) + " (swapped)");
    }
}

struct PointCase {
    const char* what;
    JdGePrim prim;
    JdGePoint2d from;
    std::vector<JdGePoint2d> closest, perpendicular, tangent;
};

TEST(HostCurves, ClosestPerpendicularAndTangentPoints) {
    // This is the tangent point from (0,15) to a circle of radius 5. Its y is r²/d = 25/15 = 5/3,
    // and its x is sqrt(25 − 25/9) = 5·sqrt(8/9), about 4.714.
    const double t = 5 * std::sqrt(8.0 / 9);
    // For the quarter arc, the line from (-3,-1) through the centre has direction (3,1)/sqrt(10).
    // Taking radius 5 along it gives (15/√10, 5/√10), which lies inside the arc's 0 to π/2 span.
    // The closest point is the arc's end (0,5), because the nearer side of the circle lies outside
    // the arc.
    const PointCase cases[] = {
        {"above a segment", seg(0, 0, 10, 0), {3, 4}, {{3, 0}}, {{3, 0}}, {}},
        {"beyond a segment's end", seg(0, 0, 10, 0), {12, 4}, {{10, 0}}, {}, {}},
        {"outside a circle", arc(0, 0, 5, 0, 0), {0, 15}, {{0, 5}}, {{0, 5}, {0, -5}}, {{t, 5.0 / 3}, {-t, 5.0 / 3}}},
        {"inside a circle: no tangent", arc(0, 0, 5, 0, 0), {1, 0}, {{5, 0}}, {{5, 0}, {-5, 0}}, {}},
        // The normal through the centre meets the arc on the far side only.
        {"quarter arc, point past its end", arc(0, 0, 5, 0, kPi / 2), {-3, -1}, {{0, 5}},
         {{15 / std::sqrt(10.0), 5 / std::sqrt(10.0)}}, {}},
    };
    for (const PointCase& c : cases) {
        // The closest point is a single value, so it is wrapped in a one-element vector to use the
        // same set comparison.
        expectPoints({jdgeClosestPoint(c.prim, c.from)}, c.closest, std::string(c.what) + ": closest");
        std::vector<JdGePoint2d> per, tan;
        jdgePerpendicularPoints(c.prim, c.from, per);
        jdgeTangentPoints(c.prim, c.from, tan);
        expectPoints(per, c.perpendicular, std::string(c.what) + ": perpendicular");
        expectPoints(tan, c.tangent, std::string(c.what) + ": tangent");
    }
}

TEST(HostCurves, TransformsKeepArcsUnderSimilarities) {
    // The circle has centre (1,0) and radius 1, running from angle 0 to π/2.
    const JdGeShape quarter = {arc(1, 0, 1, 0, kPi / 2)};  // from (2,0) to (1,1)
    // The expected ends follow scale, then turn, then move. For "turn and scale", (2,0) becomes
    // (4,0), then (0,4), then (10,4). (1,1) becomes (2,2), then (-2,2), then (8,2).
    struct Case {
        const char* what;
        JdGeTransform2d t;
        bool staysArc;
        JdGePoint2d start, end;  // images of the arc's two ends
    } cases[] = {
        {"turn and scale", JdGeTransform2d::scaleRotateMove(2, 2, kPi / 2, 10, 0), true, {10, 4}, {8, 2}},
        {"mirror in x", JdGeTransform2d::scaleRotateMove(-1, 1, 0, 0, 0), true, {-2, 0}, {-1, 1}},
        {"stretch", JdGeTransform2d::scaleRotateMove(2, 1, 0, 0, 0), false, {4, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        JdGeShape out;
        jdgeTransformShape(quarter, c.t, out);
        ASSERT_FALSE(out.empty()) << c.what;
        // Only a single Arc counts as staying an arc. A stretched result may come back as any
        // number of primitives of any kind, as long as it is not empty.
        EXPECT_EQ(out.size() == 1 && out[0].kind == JdGePrim::Arc, c.staysArc) << c.what;
        // Both images of the ends lie on the transformed curve.
        EXPECT_LT(jdgeDistance(out, c.start), 1e-9) << c.what;
        EXPECT_LT(jdgeDistance(out, c.end), 1e-9) << c.what;
        // The image of the arc's middle too, and not the missing three quarters.
        const JdGePoint2d mid = c.t.apply({1 + std::cos(kPi / 4), std::sin(kPi / 4)});
        // The middle point at angle π/4 gets a looser 1e-3 bound, so a curve that is only
        // approximated after a stretch still passes. (0,0) lies on the full circle at angle π,
        // outside the quarter. Its image must stay more than 0.5 away, which shows the output is
        // not the whole circle.
        const JdGePoint2d away = c.t.apply({0, 0});
        EXPECT_LT(jdgeDistance(out, mid), 1e-3) << c.what;
        EXPECT_GT(jdgeDistance(out, away), 0.5) << c.what;
    }
}

TEST(HostCurves, GridFindsWhatABruteForceSearchFinds) {
    // The fixed seed makes the boxes and queries the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-500, 500), size(0, 20);
    struct Box {
        JdGePoint2d lo, hi;
    };
    std::vector<Box> boxes;
    JdGeGrid grid(10);
    for (uint32_t k = 0; k < 3000; ++k) {
        const double x = pos(rng), y = pos(rng);
        // Every hundredth box is long, reaching over many cells.
        const double w = k % 100 == 0 ? 900 : size(rng), h = size(rng);
        // Boxes are recorded with the same key they are inserted under, so boxes[k] is the
        // brute-force truth for key k.
        boxes.push_back({{x, y}, {x + w, y + h}});
        grid.insert(k, boxes.back().lo, boxes.back().hi);
    }
    // Remove a third, move another third.
    std::set<uint32_t> gone;
    // Keys 0, 3, 6, … are removed, 1000 in all. This includes key 0, one of the 900-wide boxes.
    for (uint32_t k = 0; k < 3000; k += 3) {
        grid.remove(k);
        gone.insert(k);
    }
    // Keys 1, 4, 7, … are shifted 100 in x and inserted again without being removed first. The
    // count of 2000 below (3000 minus 1000) requires a repeated insert to replace the key's old
    // box, not add a second entry.
    for (uint32_t k = 1; k < 3000; k += 3) {
        boxes[k].lo.x += 100;
        boxes[k].hi.x += 100;
        grid.insert(k, boxes[k].lo, boxes[k].hi);
    }
    EXPECT_EQ(grid.size(), 2000u);
    // Each query box is at most 20 on a side, placed anywhere in the same ±500 range as the stored
    // boxes.
    for (int q = 0; q < 200; ++q) {
        const JdGePoint2d lo{pos(rng), pos(rng)};
        const JdGePoint2d hi{lo.x + size(rng), lo.y + size(rng)};
        std::set<uint32_t> found, want;
        // The callback fails if a key is reported twice. A 900-wide box spans many cells and would
        // otherwise be seen once per cell.
        grid.query(lo, hi, [&](uint32_t key) { EXPECT_TRUE(found.insert(key).second) << "reported twice"; });
        // The brute-force test uses closed comparisons, so boxes that only touch the query at an
        // edge or a corner must also be found.
        for (uint32_t k = 0; k < boxes.size(); ++k)
            if (!gone.count(k) && boxes[k].hi.x >= lo.x && boxes[k].lo.x <= hi.x && boxes[k].hi.y >= lo.y &&
                boxes[k].lo.y <= hi.y)
                want.insert(k);
        EXPECT_EQ(found, want);
    }
}

TEST(HostCurves, LineIntersectionInThePlaneAndInSpace) {
    struct Case {
        const char* what;
        double a1[3], a2[3], b1[3], b2[3];
        // onSegment 1 limits the meeting point to both segments. 0 treats them as infinite lines,
        // which is why "lines beyond the segments" meets at (2,0) and "skew lines" still fails.
        int onSegment;
        bool meets;
        double at[3];
    } cases[] = {
        {"segments crossing", {0, 0, 0}, {4, 0, 0}, {2, -1, 0}, {2, 1, 0}, 1, true, {2, 0, 0}},
        {"lines beyond the segments", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 0, true, {2, 0, 0}},
        {"segments short of each other", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 1, false, {}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, false, {}},
        {"degenerate", {0, 0, 0}, {0, 0, 0}, {2, -1, 0}, {2, 1, 0}, 0, false, {}},
        {"space diagonals", {0, 0, 0}, {4, 4, 4}, {0, 4, 0}, {4, 0, 4}, 1, true, {2, 2, 2}},
        {"skew lines", {0, 0, 0}, {4, 0, 0}, {2, -1, 1}, {2, 1, 1}, 0, false, {}},
        {"far from the origin", {1e6, 1e6, 5}, {1e6 + 4, 1e6, 5}, {1e6 + 2, 1e6 - 1, 5}, {1e6 + 2, 1e6 + 1, 5}, 1,
         true, {1e6 + 2, 1e6, 5}},
    };
    for (const Case& c : cases) {
        double out[3] = {0, 0, 0};
        // Only the returned status is compared with meets. out is read only for cases that meet,
        // so its contents after a failure are not relied on.
        ASSERT_EQ(jddbInters(c.a1, c.a2, c.b1, c.b2, c.onSegment, out) == JdNormal, c.meets) << c.what;
        if (!c.meets) continue;
        // The same 1e-9 bound applies to the case near 1e6. The meeting point must be exact to
        // within that bound even with large coordinates.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.at[k], 1e-9) << c.what;
    }
}

}  // namespace

// Curves as parametric curves: every measure of every entity kind against
// its analytic value (lines, circles, arcs, ellipses, polylines with bulges
// in 2D and 3D, splines), the inverse problems, and refused parameters.
#include "jdgeparamcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

JdDbTags line(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {JdDbTag::str(0, L"LINE"), JdDbTag::pt(10, x0, y0, z0), JdDbTag::pt(11, x1, y1, z1)};
}
JdDbTags circle(double cx, double cy, double r) {
    return {JdDbTag::str(0, L"CIRCLE"), JdDbTag::pt(10, cx, cy, 0), JdDbTag::dbl(40, r)};
}
JdDbTags arc(double cx, double cy, double r, double a0deg, double a1deg) {
    return {JdDbTag::str(0, L"ARC"), JdDbTag::pt(10, cx, cy, 0), JdDbTag::dbl(40, r), JdDbTag::dbl(50, a0deg),
            JdDbTag::dbl(51, a1deg)};
}
JdDbTags ellipse(double a, double ratio, double t0, double t1) {
    return {JdDbTag::str(0, L"ELLIPSE"), JdDbTag::pt(10, 0, 0, 0), JdDbTag::pt(11, a, 0, 0), JdDbTag::dbl(40, ratio),
            JdDbTag::dbl(41, t0), JdDbTag::dbl(42, t1)};
}
// A lightweight polyline of (x, y, bulge) vertices.
JdDbTags lwpoly(std::initializer_list<std::array<double, 3>> v, bool closed) {
    JdDbTags t{JdDbTag::str(0, L"LWPOLYLINE"), JdDbTag::integ(70, closed ? 1 : 0, JdRbSlot::Short)};
    for (const auto& p : v) {
        t.push_back(JdDbTag::pt(10, p[0], p[1], 0, 2));
        t.push_back(JdDbTag::dbl(42, p[2]));
    }
    return t;
}

JdGeParamCurve make(const JdDbTags& t, const std::vector<JdDbTags>& subs = {}) {
    JdGeParamCurve c;
    EXPECT_TRUE(JdGeParamCurve::fromTags(t, subs, c));
    return c;
}

void expectPoint(const JdGePoint3d& p, double x, double y, double z, const std::string& what) {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
    EXPECT_NEAR(p.z, z, 1e-9) << what;
}

struct Case {
    const char* what;
    JdDbTags tags;
    double start, end, length, area;
    bool closed;
};

TEST(HostParamCurve, MeasuresOfEachKind) {
    // Perimeter of the ellipse a = 2, b = 1 (the complete elliptic integral).
    const double ellipsePerimeter = 9.688448220547675;
    const Case cases[] = {
        {"line", line(0, 0, 0, 3, 4, 0), 0, 5, 5, 0, false},
        {"3d line", line(1, 1, 1, 2, 3, 3), 0, 3, 3, 0, false},
        {"circle", circle(1, 2, 2), 0, 2 * kPi, 4 * kPi, 4 * kPi, true},
        {"arc, quarter", arc(0, 0, 2, 0, 90), 0, kPi / 2, kPi, kPi - 2, false},
        {"arc across 0", arc(0, 0, 1, 270, 90), 1.5 * kPi, 2.5 * kPi, kPi, kPi / 2, false},
        {"ellipse", ellipse(2, 0.5, 0, 2 * kPi), 0, 2 * kPi, ellipsePerimeter, 2 * kPi, true},
        {"half ellipse", ellipse(2, 0.5, 0, kPi), 0, kPi, ellipsePerimeter / 2, kPi, false},
        {"square", lwpoly({{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}, {{0, 2, 0}}}, true), 0, 4, 8, 4, true},
        {"open L", lwpoly({{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}}, false), 0, 2, 4, 2, false},
        // Two half circles of radius 1 (bulge 1): a full circle of diameter 2.
        {"bulged circle", lwpoly({{{0, 0, 1}}, {{2, 0, 1}}}, true), 0, 2, 2 * kPi, kPi, true},
        // A slot: two straight sides of 4 and two half circles of radius 1.
        {"slot", lwpoly({{{0, 0, 0}}, {{4, 0, 1}}, {{4, 2, 0}}, {{0, 2, 1}}}, true), 0, 4, 8 + 2 * kPi, 8 + kPi, true},
        // A clockwise bulge (negative) bends the other way; same length.
        {"clockwise half", lwpoly({{{0, 0, -1}}, {{2, 0, 0}}}, false), 0, 1, kPi, kPi / 2, false},
    };
    for (const Case& c : cases) {
        const JdGeParamCurve k = make(c.tags);
        EXPECT_NEAR(k.startParam(), c.start, 1e-12) << c.what;
        EXPECT_NEAR(k.endParam(), c.end, 1e-12) << c.what;
        EXPECT_NEAR(k.length(), c.length, 1e-9) << c.what;
        EXPECT_NEAR(k.area(), c.area, 1e-9) << c.what;
        EXPECT_EQ(k.isClosed(), c.closed) << c.what;
        // Distance and parameter are inverse functions of each other.
        for (double f : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0}) {
            const double t = c.start + f * (c.end - c.start);
            double d = -1, back = -1;
            ASSERT_TRUE(k.distAtParam(t, d)) << c.what;
            ASSERT_TRUE(k.paramAtDist(d, back)) << c.what;
            EXPECT_NEAR(back, t, 1e-8) << c.what << " at " << f;
            // And the point there is found again as the nearest.
            JdGePoint3d p;
            ASSERT_TRUE(k.pointAt(t, p));
            double near = -1;
            ASSERT_TRUE(k.paramAtPoint(p, near)) << c.what;
            JdGePoint3d q;
            k.pointAt(near, q);
            expectPoint(q, p.x, p.y, p.z, std::string(c.what) + " nearest");
        }
    }
}

TEST(HostParamCurve, PointsAndDerivatives) {
    const JdGeParamCurve c = make(circle(1, 2, 2));
    JdGePoint3d p, d1, d2;
    ASSERT_TRUE(c.pointAt(kPi / 2, p));
    expectPoint(p, 1, 4, 0, "circle top");
    c.firstDeriv(kPi / 2, d1);
    expectPoint(d1, -2, 0, 0, "circle tangent");
    c.secondDeriv(kPi / 2, d2);
    expectPoint(d2, 0, -2, 0, "circle curvature");
    EXPECT_TRUE(c.isPeriodic());

    const JdGeParamCurve el = make(ellipse(2, 0.5, 0, 2 * kPi));
    el.pointAt(kPi / 2, p);
    expectPoint(p, 0, 1, 0, "ellipse minor end");
    el.firstDeriv(0, d1);
    expectPoint(d1, 0, 1, 0, "ellipse tangent at 0");

    // A polyline's segment i runs over [i, i+1]; a bulge-1 segment is a
    // half circle whose middle lies off the chord by the radius.
    const JdGeParamCurve pl = make(lwpoly({{{0, 0, 0}}, {{2, 0, 1}}, {{4, 0, 0}}}, false));
    pl.pointAt(0.5, p);
    expectPoint(p, 1, 0, 0, "straight half");
    pl.pointAt(1.5, p);
    expectPoint(p, 3, -1, 0, "bulge middle");

    // Parameters beyond the ends fail.
    EXPECT_FALSE(pl.pointAt(2.5, p));
    EXPECT_FALSE(pl.pointAt(-0.1, p));
    double t;
    EXPECT_FALSE(pl.paramAtDist(pl.length() + 1, t));
    EXPECT_FALSE(pl.paramAtPoint({10, 10, 0}, t));
}

TEST(HostParamCurve, PolylinesIn2dAnd3d) {
    // A 3D polyline: segments straight (bulges ignored), not planar.
    JdDbTags head{JdDbTag::str(0, L"POLYLINE"), JdDbTag::integ(70, 8, JdRbSlot::Short)};
    auto vertex = [](double x, double y, double z, double bulge) {
        return JdDbTags{JdDbTag::str(0, L"VERTEX"), JdDbTag::pt(10, x, y, z), JdDbTag::dbl(42, bulge),
                        JdDbTag::integ(70, 32, JdRbSlot::Short)};
    };
    const JdGeParamCurve p3 = make(head, {vertex(0, 0, 0, 1), vertex(1, 0, 0, 0), vertex(1, 1, 0, 0), vertex(1, 1, 1, 0)});
    EXPECT_NEAR(p3.length(), 3, 1e-12);
    EXPECT_FALSE(p3.isPlanar());
    // A 2D polyline at elevation 5 keeps its bulges.
    JdDbTags head2{JdDbTag::str(0, L"POLYLINE"), JdDbTag::integ(70, 0, JdRbSlot::Short), JdDbTag::pt(10, 0, 0, 5)};
    const JdGeParamCurve p2 = make(head2, {vertex(0, 0, 0, 1), vertex(2, 0, 0, 0)});
    EXPECT_NEAR(p2.length(), kPi, 1e-12);
    JdGePoint3d p;
    p2.pointAt(0.5, p);
    expectPoint(p, 1, -1, 5, "2d bulge middle at elevation");
    EXPECT_TRUE(p2.isPlanar());
}

TEST(HostParamCurve, Splines) {
    // A quadratic Bezier (0,0) (1,2) (2,0): B(t) = (2t, 4t(1-t)); length
    // by the closed form of a parabola's arc.
    JdDbTags bez{JdDbTag::str(0, L"SPLINE"), JdDbTag::integ(71, 2, JdRbSlot::Short)};
    for (double k : {0, 0, 0, 1, 1, 1}) bez.push_back(JdDbTag::dbl(40, k));
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 2.0}, {2.0, 0.0}}) bez.push_back(JdDbTag::pt(10, x, y, 0));
    const JdGeParamCurve s = make(bez);
    JdGePoint3d p, d1, d2;
    s.pointAt(0.25, p);
    expectPoint(p, 0.5, 0.75, 0, "bezier point");
    s.firstDeriv(0.25, d1);
    expectPoint(d1, 2, 2, 0, "bezier tangent");
    s.secondDeriv(0.25, d2);
    expectPoint(d2, 0, -8, 0, "bezier second derivative");
    // |B'(t)| = 2 sqrt(1 + (2 - 4t)^2): integral with u = 2 - 4t.
    auto F = [](double u) { return 0.5 * (u * std::sqrt(1 + u * u) + std::asinh(u)); };
    EXPECT_NEAR(s.length(), 0.5 * (F(2) - F(-2)), 1e-10);
    // Area between the parabola and its chord: 2/3 of base x height (2 x 2... height 1).
    EXPECT_NEAR(s.area(), 2.0 / 3.0 * 2 * 1, 1e-10);

    // A rational quadratic with the middle weight cos(45 deg) is an exact
    // quarter circle of radius 1.
    JdDbTags quarter{JdDbTag::str(0, L"SPLINE"), JdDbTag::integ(71, 2, JdRbSlot::Short)};
    for (double k : {0, 0, 0, 1, 1, 1}) quarter.push_back(JdDbTag::dbl(40, k));
    for (auto [x, y] : {std::pair{1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) quarter.push_back(JdDbTag::pt(10, x, y, 0));
    for (double w : {1.0, std::sqrt(0.5), 1.0}) quarter.push_back(JdDbTag::dbl(41, w));
    const JdGeParamCurve q = make(quarter);
    EXPECT_NEAR(q.length(), kPi / 2, 1e-10);
    for (double t : {0.1, 0.5, 0.8}) {
        q.pointAt(t, p);
        EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12);
    }
    // Nearest point from outside, and seen along the z axis from above.
    const double nt = q.closestParam({2, 2, 0});
    q.pointAt(nt, p);
    expectPoint(p, std::sqrt(0.5), std::sqrt(0.5), 0, "nearest on the arc");
    const JdGePoint3d up{0, 0, 1};
    q.pointAt(q.closestParam({2, 2, 7}, &up), p);
    expectPoint(p, std::sqrt(0.5), std::sqrt(0.5), 0, "nearest seen from above");

    // Bad data is no curve: decreasing knots, too few control points.
    JdDbTags bad = bez;
    for (auto& t : bad)
        if (t.code == 40) { t.real = 1 - t.real; }
    JdGeParamCurve none;
    EXPECT_FALSE(JdGeParamCurve::fromTags(bad, {}, none));
    EXPECT_FALSE(JdGeParamCurve::fromTags({JdDbTag::str(0, L"TEXT")}, {}, none));
    EXPECT_FALSE(JdGeParamCurve::fromTags(line(1, 1, 1, 1, 1, 1), {}, none));
}

}  // namespace

// Plane curve geometry: building shapes from curves and testing them against
// points, segments, polygons and fences (see the note in jdgeometry.h).
#include "jdgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kEps = 1e-9;

double cross(JdGePoint2d o, JdGePoint2d a, JdGePoint2d b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double dist(JdGePoint2d a, JdGePoint2d b) { return std::hypot(a.x - b.x, a.y - b.y); }
JdGePoint2d lerp(JdGePoint2d a, JdGePoint2d b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
JdGePoint2d onArc(const JdGePrim& p, double a) { return {p.c.x + p.r * std::cos(a), p.c.y + p.r * std::sin(a)}; }

// The angle brought into [a0, a0 + 2 pi).
double normalizedFrom(double a, double a0) {
    double d = std::fmod(a - a0, kTwoPi);
    if (d < 0) d += kTwoPi;
    return a0 + d;
}
bool angleOnArc(const JdGePrim& p, double a) {
    const double n = normalizedFrom(a, p.a0);
    const double tol = kEps / std::max(p.r, 1e-300);
    return n <= p.a1 + tol || n >= p.a0 + kTwoPi - tol;
}

// The tolerance of a length test near the given points: relative to their
// size, so that drawings far from the origin behave as those near it.
double tolNear(JdGePoint2d a, JdGePoint2d b) {
    return kEps * std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
}

double segmentDistance(JdGePoint2d p, JdGePoint2d a, JdGePoint2d b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return dist(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return dist(p, lerp(a, b, t));
}

// Parameters along p0-p1 where it meets a-b; `overlap` when collinear and
// touching (then the overlap's ends are given).
void segmentParams(JdGePoint2d p0, JdGePoint2d p1, JdGePoint2d a, JdGePoint2d b, std::vector<double>& ts,
                   bool& meets) {
    const double rx = p1.x - p0.x, ry = p1.y - p0.y, sx = b.x - a.x, sy = b.y - a.y;
    const double den = rx * sy - ry * sx;
    // The smaller of the two sizes: a far-reaching line must not widen the
    // tolerance near the other segment.
    const double tol = std::min(tolNear(p0, p1), tolNear(a, b));
    const double len = std::hypot(rx, ry), slen = std::hypot(sx, sy);
    if (std::fabs(den) <= kEps * std::max(1.0, len * slen)) {
        // Parallel: meeting only when collinear and overlapping.
        if (segmentDistance(a, p0, p1) > tol && segmentDistance(b, p0, p1) > tol &&
            segmentDistance(p0, a, b) > tol && segmentDistance(p1, a, b) > tol)
            return;
        if (std::fabs(cross(p0, p1, a)) > tol * std::max(1.0, len) && len > 0) return;
        meets = true;
        if (len == 0) {
            ts.push_back(0.0);
            return;
        }
        for (JdGePoint2d q : {a, b}) {
            const double t = ((q.x - p0.x) * rx + (q.y - p0.y) * ry) / (len * len);
            if (t >= 0 && t <= 1) ts.push_back(t);
        }
        return;
    }
    const double t = ((a.x - p0.x) * sy - (a.y - p0.y) * sx) / den;
    const double u = ((a.x - p0.x) * ry - (a.y - p0.y) * rx) / den;
    const double et = len > 0 ? tol / len : 0, eu = slen > 0 ? tol / slen : 0;
    if (t < -et || t > 1 + et || u < -eu || u > 1 + eu) return;
    meets = true;
    ts.push_back(std::clamp(t, 0.0, 1.0));
}

// Angles where the circle of the arc meets a-b (only those on the arc).
void arcAngles(const JdGePrim& p, JdGePoint2d a, JdGePoint2d b, std::vector<double>& as) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double fx = a.x - p.c.x, fy = a.y - p.c.y;
    const double A = dx * dx + dy * dy;
    const double tol = tolNear(a, b) + kEps * p.r;
    if (A == 0.0) {
        if (std::fabs(dist(a, p.c) - p.r) <= tol) {
            const double ang = std::atan2(fy, fx);
            if (angleOnArc(p, ang)) as.push_back(ang);
        }
        return;
    }
    const double B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - p.r * p.r;
    double disc = B * B - 4 * A * C;
    // A tangent line misses by rounding only: treat a near-zero discriminant as a touch.
    const double touch = 4 * A * 2 * p.r * tol;
    if (disc < -touch) return;
    disc = std::max(disc, 0.0);
    const double sq = std::sqrt(disc);
    const double el = tol / std::sqrt(A);
    for (double t : {(-B - sq) / (2 * A), (-B + sq) / (2 * A)}) {
        if (t < -el || t > 1 + el) continue;
        const JdGePoint2d q = lerp(a, b, std::clamp(t, 0.0, 1.0));
        const double ang = std::atan2(q.y - p.c.y, q.x - p.c.x);
        if (angleOnArc(p, ang)) as.push_back(ang);
        if (sq == 0.0) break;
    }
}

// Calls `visit` with a point in the middle of each piece the polygon's
// edges cut the primitive into; stops when it answers false.
template <class Visit>
bool forEachPiece(const JdGePrim& p, const JdGePolygon& poly, Visit visit) {
    const size_t n = poly.size();
    if (p.kind == JdGePrim::Point) return visit(p.p0);
    std::vector<double> cuts;
    for (size_t i = 0; i < n; ++i) {
        const JdGePoint2d a = poly[i], b = poly[(i + 1) % n];
        if (p.kind == JdGePrim::Segment) {
            bool meets = false;
            segmentParams(p.p0, p.p1, a, b, cuts, meets);
        } else {
            std::vector<double> as;
            arcAngles(p, a, b, as);
            for (double ang : as) cuts.push_back(std::min(normalizedFrom(ang, p.a0), p.a1));
        }
    }
    const double lo = p.kind == JdGePrim::Segment ? 0.0 : p.a0;
    const double hi = p.kind == JdGePrim::Segment ? 1.0 : p.a1;
    cuts.push_back(lo);
    cuts.push_back(hi);
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1] - cuts[i] <= 1e-12) continue;
        const double m = (cuts[i] + cuts[i + 1]) / 2;
        const JdGePoint2d q = p.kind == JdGePrim::Segment ? lerp(p.p0, p.p1, m) : onArc(p, m);
        if (!visit(q)) return false;
    }
    // A degenerate primitive (a zero-length segment) still has its one point.
    if (p.kind == JdGePrim::Segment && dist(p.p0, p.p1) == 0.0) return visit(p.p0);
    return true;
}

}  // namespace

void jdgeAddPoint(JdGeShape& s, JdGePoint2d p) {
    JdGePrim prim;
    prim.kind = JdGePrim::Point;
    prim.p0 = p;
    s.push_back(prim);
}

void jdgeAddSegment(JdGeShape& s, JdGePoint2d a, JdGePoint2d b) {
    JdGePrim prim;
    prim.kind = JdGePrim::Segment;
    prim.p0 = a;
    prim.p1 = b;
    s.push_back(prim);
}

void jdgeAddArc(JdGeShape& s, JdGePoint2d c, double r, double start, double end) {
    JdGePrim prim;
    prim.kind = JdGePrim::Arc;
    prim.c = c;
    prim.r = std::fabs(r);
    prim.a0 = std::fmod(start, kTwoPi);
    double e = normalizedFrom(end, prim.a0);
    if (e - prim.a0 <= 1e-12) e = prim.a0 + kTwoPi;
    prim.a1 = e;
    s.push_back(prim);
}

void jdgeAddBulgeSegment(JdGeShape& s, JdGePoint2d a, JdGePoint2d b, double bulge) {
    const double chord = dist(a, b);
    if (std::fabs(bulge) < 1e-12 || chord == 0.0) {
        jdgeAddSegment(s, a, b);
        return;
    }
    // Included angle 4 atan(bulge); the centre lies off the chord's midpoint.
    const double theta = 4 * std::atan(bulge);
    const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    const JdGePoint2d m = lerp(a, b, 0.5);
    // The centre lies on the chord's left for a counter-clockwise arc (bulge > 0),
    // on its right otherwise; past a half circle the cosine turns it over.
    const double h = r * std::cos(std::fabs(theta) / 2) * (bulge > 0 ? 1 : -1);
    const double ux = -(b.y - a.y) / chord, uy = (b.x - a.x) / chord;  // left normal of the chord
    const JdGePoint2d c{m.x + ux * h, m.y + uy * h};
    const double sa = std::atan2(a.y - c.y, a.x - c.x), sb = std::atan2(b.y - c.y, b.x - c.x);
    if (bulge > 0) jdgeAddArc(s, c, r, sa, sb);
    else jdgeAddArc(s, c, r, sb, sa);
}

void jdgeAddEllipse(JdGeShape& s, JdGePoint2d c, JdGePoint2d major, double ratio, double t0, double t1) {
    const double a = std::hypot(major.x, major.y);
    if (a == 0.0) {
        jdgeAddPoint(s, c);
        return;
    }
    double span = t1 - t0;
    span = std::fmod(span, kTwoPi);
    if (span <= 1e-12) span += kTwoPi;
    // Chord error of a step h on radius a is about a h^2 / 8: keep it under a/1000.
    const double step = std::sqrt(8.0 / 1000.0);
    const int n = std::max(8, static_cast<int>(std::ceil(span / step)));
    const double ux = major.x / a, uy = major.y / a;
    const double b = a * ratio;
    auto at = [&](double t) {
        const double x = a * std::cos(t), y = b * std::sin(t);
        return JdGePoint2d{c.x + x * ux - y * uy, c.y + x * uy + y * ux};
    };
    JdGePoint2d prev = at(t0);
    for (int i = 1; i <= n; ++i) {
        const JdGePoint2d next = at(t0 + span * i / n);
        jdgeAddSegment(s, prev, next);
        prev = next;
    }
}

void jdgeAddBox(JdGeShape& s, JdGePoint2d lo, JdGePoint2d hi) {
    const JdGePoint2d c1{hi.x, lo.y}, c3{lo.x, hi.y};
    jdgeAddSegment(s, lo, c1);
    jdgeAddSegment(s, c1, hi);
    jdgeAddSegment(s, hi, c3);
    jdgeAddSegment(s, c3, lo);
}

bool jdgePointInPolygon(JdGePoint2d p, const JdGePolygon& poly) {
    const size_t n = poly.size();
    if (n == 0) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const JdGePoint2d a = poly[i], b = poly[j];
        if (segmentDistance(p, a, b) <= tolNear(a, b)) return true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool jdgePrimMeetsSegment(const JdGePrim& prim, JdGePoint2d a, JdGePoint2d b) {
    switch (prim.kind) {
    case JdGePrim::Point: return segmentDistance(prim.p0, a, b) <= tolNear(a, b);
    case JdGePrim::Segment: {
        std::vector<double> ts;
        bool meets = false;
        segmentParams(prim.p0, prim.p1, a, b, ts, meets);
        return meets;
    }
    case JdGePrim::Arc: {
        std::vector<double> as;
        arcAngles(prim, a, b, as);
        return !as.empty();
    }
    }
    return false;
}

std::vector<JdGePoint2d> jdgeIntersectSegment(const JdGePrim& prim, JdGePoint2d a, JdGePoint2d b) {
    std::vector<JdGePoint2d> out;
    if (prim.kind == JdGePrim::Point) {
        if (jdgePrimMeetsSegment(prim, a, b)) out.push_back(prim.p0);
    } else if (prim.kind == JdGePrim::Segment) {
        std::vector<double> ts;
        bool meets = false;
        segmentParams(prim.p0, prim.p1, a, b, ts, meets);
        // Collinear overlaps have no single crossing point.
        if (ts.size() == 1) out.push_back(lerp(prim.p0, prim.p1, ts[0]));
    } else {
        std::vector<double> as;
        arcAngles(prim, a, b, as);
        for (double ang : as) out.push_back(onArc(prim, ang));
    }
    return out;
}

bool jdgeShapeInside(const JdGeShape& s, const JdGePolygon& poly) {
    if (s.empty() || poly.size() < 3) return false;
    for (const JdGePrim& p : s) {
        if (p.kind == JdGePrim::Segment && !(jdgePointInPolygon(p.p0, poly) && jdgePointInPolygon(p.p1, poly)))
            return false;
        if (!forEachPiece(p, poly, [&](JdGePoint2d q) { return jdgePointInPolygon(q, poly); })) return false;
    }
    return true;
}

bool jdgeShapeCrosses(const JdGeShape& s, const JdGePolygon& poly) {
    if (s.empty() || poly.size() < 3) return false;
    const size_t n = poly.size();
    for (const JdGePrim& p : s) {
        for (size_t i = 0; i < n; ++i)
            if (jdgePrimMeetsSegment(p, poly[i], poly[(i + 1) % n])) return true;
    }
    // No edge met: each primitive is wholly inside or wholly outside.
    for (const JdGePrim& p : s) {
        const JdGePoint2d q = p.kind == JdGePrim::Point ? p.p0 : p.kind == JdGePrim::Segment ? p.p0 : onArc(p, p.a0);
        if (jdgePointInPolygon(q, poly)) return true;
    }
    return false;
}

bool jdgeShapeMeetsFence(const JdGeShape& s, const JdGePolygon& fence) {
    for (const JdGePrim& p : s)
        for (size_t i = 0; i + 1 < fence.size(); ++i)
            if (jdgePrimMeetsSegment(p, fence[i], fence[i + 1])) return true;
    return false;
}

double jdgePrimDistance(const JdGePrim& p, JdGePoint2d q) {
    switch (p.kind) {
    case JdGePrim::Point: return dist(p.p0, q);
    case JdGePrim::Segment: return segmentDistance(q, p.p0, p.p1);
    case JdGePrim::Arc: {
        const double ang = std::atan2(q.y - p.c.y, q.x - p.c.x);
        if (dist(q, p.c) > 0 && angleOnArc(p, ang)) return std::fabs(dist(q, p.c) - p.r);
        return std::min(dist(q, onArc(p, p.a0)), dist(q, onArc(p, p.a1)));
    }
    }
    return std::numeric_limits<double>::max();
}

double jdgeDistance(const JdGeShape& s, JdGePoint2d q) {
    double best = std::numeric_limits<double>::max();
    for (const JdGePrim& p : s) best = std::min(best, jdgePrimDistance(p, q));
    return best;
}

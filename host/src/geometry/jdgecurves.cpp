// Closest points, intersections, perpendicular and tangent points and plane
// transforms of the geometry primitives (see jdgecurves.h).
#include "jdgecurves.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared tolerance base: most tests below scale it by scaleOf, so it is relative far from the
// origin and absolute near it.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kEps = 1e-9;

double dist(JdGePoint2d a, JdGePoint2d b) { return std::hypot(a.x - b.x, a.y - b.y); }
JdGePoint2d onCircle(JdGePoint2d c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }
// Largest magnitude among the values, never below 1. For coordinates around 1e6 the tolerance kEps
// * scale is about 1e-3; near the origin it stays 1e-9.
double scaleOf(std::initializer_list<double> v) {
    double m = 1.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Point primitives meet others where they lie on them.
void pointMeets(JdGePoint2d p, const JdGePrim& other, std::vector<JdGePoint2d>& out) {
    // The point is added at most once, and only if it lies within the scaled tolerance of the
    // other primitive.
    const double tol = kEps * scaleOf({p.x, p.y});
    if (jdgePrimDistance(other, p) <= tol) out.push_back(p);
}

void arcArc(const JdGePrim& a, const JdGePrim& b, std::vector<JdGePoint2d>& out) {
    // d is the distance between the two centres; everything below works along the line joining
    // them.
    const double d = dist(a.c, b.c);
    const double tol = kEps * scaleOf({a.c.x, a.c.y, b.c.x, b.c.y, a.r, b.r});
    // Concentric circles give no finite set of points, so nothing is reported even if they
    // coincide.
    if (d <= tol) return;  // concentric: no point or the whole circle
    // Centres too far apart, or one circle strictly inside the other: no crossing.
    if (d > a.r + b.r + tol || d < std::fabs(a.r - b.r) - tol) return;
    // Distance from a's centre to the chord's foot along the centre line.
    const double x = (d * d + a.r * a.r - b.r * b.r) / (2 * d);
    const double h2 = a.r * a.r - x * x;
    // Rounding can push h2 slightly negative at a tangency; it is clamped to a single touching
    // point.
    const double h = h2 > 0 ? std::sqrt(h2) : 0.0;
    const double ux = (b.c.x - a.c.x) / d, uy = (b.c.y - a.c.y) / d;
    const JdGePoint2d foot{a.c.x + ux * x, a.c.y + uy * x};
    // The candidates are the chord's foot moved by h along the left and the right normals of the
    // centre line.
    const JdGePoint2d cands[2] = {{foot.x - uy * h, foot.y + ux * h}, {foot.x + uy * h, foot.y - ux * h}};
    // When h is within tolerance the circles only touch, and only the first candidate is tried, so
    // a tangency is not reported twice.
    for (int i = 0; i < (h > tol ? 2 : 1); ++i) {
        const JdGePoint2d q = cands[i];
        // A circle crossing counts only if its angle lies on both arcs' spans.
        if (jdgeAngleOnArc(a, std::atan2(q.y - a.c.y, q.x - a.c.x)) &&
            jdgeAngleOnArc(b, std::atan2(q.y - b.c.y, q.x - b.c.x)))
            out.push_back(q);
    }
}

// Two segments: their crossing, or the ends of a collinear overlap.
void segSeg(const JdGePrim& a, const JdGePrim& b, std::vector<JdGePoint2d>& out) {
    const double tol = kEps * scaleOf({a.p0.x, a.p0.y, a.p1.x, a.p1.y, b.p0.x, b.p0.y, b.p1.x, b.p1.y});
    JdGePoint2d q;
    // A proper crossing, with a tolerant parameter range, ends the search. Parallel or degenerate
    // pairs fall through to the collinear test.
    if (jdgeLineIntersection(a.p0, a.p1, b.p0, b.p1, true, q)) {
        out.push_back(q);
        return;
    }
    // Parallel but not touching: no points.
    if (!jdgePrimMeetsSegment(b, a.p0, a.p1)) return;
    // For a collinear overlap, the overlap's ends are those endpoints that lie on both segments.
    for (JdGePoint2d e : {a.p0, a.p1, b.p0, b.p1})
        if (jdgePrimDistance(a, e) <= tol && jdgePrimDistance(b, e) <= tol) out.push_back(e);
}

}  // namespace

bool jdgeAngleOnArc(const JdGePrim& p, double ang) {
    // Brings the angle into [a0, a0 + 2 pi), so it compares directly with a1, which is expected in
    // [a0, a0 + 2 pi].
    double n = std::fmod(ang - p.a0, kTwoPi);
    if (n < 0) n += kTwoPi;
    n += p.a0;
    // Angular tolerance equal to a length of about kEps on the circle, plus a floor for large
    // radii. The 1e-300 floor keeps a zero radius from dividing by zero.
    const double tol = kEps / std::max(p.r, 1e-300) + 1e-12;
    // Accepts angles up to a1, and angles just short of a full turn past a0, which are really just
    // before a0. Example: a0 = 0, a1 = pi/2 and r = 1 reject -0.0001, which normalizes to 2 pi -
    // 0.0001.
    return n <= p.a1 + tol || n >= p.a0 + kTwoPi - tol;
}

JdGePoint2d jdgeClosestPoint(const JdGePrim& p, JdGePoint2d q) {
    switch (p.kind) {
    // A point primitive is its own closest point.
    case JdGePrim::Point: return p.p0;
    case JdGePrim::Segment: {
        const double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y;
        const double len2 = dx * dx + dy * dy;
        // A zero-length segment is treated as its start point, which avoids dividing by zero.
        if (len2 == 0) return p.p0;
        // Projection parameter clamped to [0, 1], so points past either end snap to that end.
        const double t = std::clamp(((q.x - p.p0.x) * dx + (q.y - p.p0.y) * dy) / len2, 0.0, 1.0);
        return {p.p0.x + dx * t, p.p0.y + dy * t};
    }
    case JdGePrim::Arc: {
        // A query at the centre has no direction; the start angle is used, so the arc's start
        // point comes back.
        const double ang = q.x == p.c.x && q.y == p.c.y ? p.a0 : std::atan2(q.y - p.c.y, q.x - p.c.x);
        if (jdgeAngleOnArc(p, ang)) return onCircle(p.c, p.r, ang);
        const JdGePoint2d s = onCircle(p.c, p.r, p.a0), e = onCircle(p.c, p.r, p.a1);
        // Off the span, the nearer of the two endpoints wins; on a tie the start is returned.
        return dist(s, q) <= dist(e, q) ? s : e;
    }
    }
    // Reached only for a kind outside the three handled.
    return p.p0;
}

void jdgeIntersectPrims(const JdGePrim& a, const JdGePrim& b, std::vector<JdGePoint2d>& out) {
    // Point cases come first and work either way round, so later branches deal only with segments
    // and arcs.
    if (a.kind == JdGePrim::Point) return pointMeets(a.p0, b, out);
    if (b.kind == JdGePrim::Point) return pointMeets(b.p0, a, out);
    if (a.kind == JdGePrim::Segment && b.kind == JdGePrim::Segment) return segSeg(a, b, out);
    // A segment with an arc: the arc is cut by the segment's span.
    if (a.kind == JdGePrim::Segment) {
        const std::vector<JdGePoint2d> pts = jdgeIntersectSegment(b, a.p0, a.p1);
        out.insert(out.end(), pts.begin(), pts.end());
        return;
    }
    // An arc with a segment is swapped, so the branch above handles it.
    if (b.kind == JdGePrim::Segment) return jdgeIntersectPrims(b, a, out);
    // Only two arcs are left here.
    arcArc(a, b, out);
}

bool jdgeLineIntersection(JdGePoint2d a1, JdGePoint2d a2, JdGePoint2d b1, JdGePoint2d b2, bool onSegment,
                          JdGePoint2d& out) {
    // The lines are a1 + t r and b1 + u s. den is the cross product of the directions.
    const double rx = a2.x - a1.x, ry = a2.y - a1.y, sx = b2.x - b1.x, sy = b2.y - b1.y;
    const double den = rx * sy - ry * sx;
    const double lr = std::hypot(rx, ry), ls = std::hypot(sx, sy);
    // Zero-length inputs, or directions whose sine is within kEps, count as parallel. Then no
    // point is given and out is left untouched.
    if (lr == 0 || ls == 0 || std::fabs(den) <= kEps * lr * ls) return false;
    // Example: a from (0,0) to (2,0), b from (1,-1) to (1,1): den = 4, t = 2/4 = 0.5, u = 2/4 =
    // 0.5, and the point is (1, 0).
    const double t = ((b1.x - a1.x) * sy - (b1.y - a1.y) * sx) / den;
    const double u = ((b1.x - a1.x) * ry - (b1.y - a1.y) * rx) / den;
    if (onSegment) {
        // The overshoot allowed is a length, kEps * scale, turned into a parameter by dividing by
        // the line's length.
        const double et = kEps * scaleOf({a1.x, a1.y, a2.x, a2.y}) / lr;
        const double eu = kEps * scaleOf({b1.x, b1.y, b2.x, b2.y}) / ls;
        if (t < -et || t > 1 + et || u < -eu || u > 1 + eu) return false;
    }
    // Without onSegment the infinite lines are intersected, and t may be any value.
    out = {a1.x + rx * t, a1.y + ry * t};
    return true;
}

void jdgePerpendicularPoints(const JdGePrim& p, JdGePoint2d from, std::vector<JdGePoint2d>& out) {
    if (p.kind == JdGePrim::Segment) {
        const double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y;
        const double len2 = dx * dx + dy * dy;
        if (len2 == 0) return;
        // Unclamped projection parameter. Unlike the clamp in jdgeClosestPoint, a foot off the
        // segment is dropped below.
        const double t = ((from.x - p.p0.x) * dx + (from.y - p.p0.y) * dy) / len2;
        const double e = kEps;
        // This tolerance is an absolute parameter margin, not a length.
        if (t >= -e && t <= 1 + e) out.push_back({p.p0.x + dx * t, p.p0.y + dy * t});
    } else if (p.kind == JdGePrim::Arc) {
        // From the centre, every point of the circle is a foot of a perpendicular, so none is
        // given.
        if (from.x == p.c.x && from.y == p.c.y) return;
        const double ang = std::atan2(from.y - p.c.y, from.x - p.c.x);
        // Both ends of the diameter through `from`, the near and the far foot, are kept if they
        // lie on the span.
        for (double a : {ang, ang + kPi})
            if (jdgeAngleOnArc(p, a)) out.push_back(onCircle(p.c, p.r, a));
    }
}

void jdgeTangentPoints(const JdGePrim& p, JdGePoint2d from, std::vector<JdGePoint2d>& out) {
    // Only arcs have tangent points.
    if (p.kind != JdGePrim::Arc) return;
    const double d = dist(from, p.c);
    // From inside the circle, or on it, there is no tangent from outside; the relative margin also
    // drops points just outside.
    if (d < p.r * (1 + kEps)) return;
    const double base = std::atan2(from.y - p.c.y, from.x - p.c.x);
    // Angle at the centre between the direction to `from` and each tangent point. Example: r = 1
    // and d = 2 give acos(0.5) = pi/3, so the tangent points lie at base ± pi/3.
    const double half = std::acos(std::clamp(p.r / d, -1.0, 1.0));
    for (double a : {base - half, base + half})
        if (jdgeAngleOnArc(p, a)) out.push_back(onCircle(p.c, p.r, a));
}

// Returns this * i: i is applied first and this afterwards. The 2x2 part is [a b; c d] and the
// offsets are tx, ty.
JdGeTransform2d JdGeTransform2d::compose(const JdGeTransform2d& i) const {
    JdGeTransform2d r;
    r.a = a * i.a + b * i.c;
    r.b = a * i.b + b * i.d;
    r.c = c * i.a + d * i.c;
    r.d = c * i.b + d * i.d;
    r.tx = a * i.tx + b * i.ty + tx;
    r.ty = c * i.tx + d * i.ty + ty;
    return r;
}

// Scales each axis first, then rotates by angle, then moves by (tx, ty): the matrix is R *
// diag(sx, sy).
JdGeTransform2d JdGeTransform2d::scaleRotateMove(double sx, double sy, double angle, double tx, double ty) {
    const double co = std::cos(angle), si = std::sin(angle);
    JdGeTransform2d r;
    r.a = co * sx;
    r.b = -si * sy;
    r.c = si * sx;
    r.d = co * sy;
    r.tx = tx;
    r.ty = ty;
    return r;
}

void jdgeTransformShape(const JdGeShape& in, const JdGeTransform2d& t, JdGeShape& out) {
    // The columns' lengths and their dot product tell a similarity (same
    // length, perpendicular) and, through the determinant, a mirror.
    const double l1 = std::hypot(t.a, t.c), l2 = std::hypot(t.b, t.d);
    const double det = t.a * t.d - t.b * t.c;
    // Tests for equal column lengths and a near-zero dot product of the columns: only then does a
    // circle map to a circle.
    const bool similar = std::fabs(l1 - l2) <= 1e-12 * std::max(l1, l2) &&
                         std::fabs(t.a * t.b + t.c * t.d) <= 1e-12 * std::max(1.0, l1 * l2);
    // Each result is appended to out; out is not cleared here.
    for (const JdGePrim& p : in) {
        switch (p.kind) {
        case JdGePrim::Point: jdgeAddPoint(out, t.apply(p.p0)); break;
        case JdGePrim::Segment: jdgeAddSegment(out, t.apply(p.p0), t.apply(p.p1)); break;
        case JdGePrim::Arc: {
            // A full circle is recognised by its span, within 1e-12 of a turn.
            const bool full = p.a1 - p.a0 >= kTwoPi - 1e-12;
            if (similar && det != 0) {
                // The rotation of a similarity is the angle of its first column.
                const double turn = std::atan2(t.c, t.a);
                double s = p.a0 + turn, e = p.a1 + turn;
                if (det < 0) {
                    // A mirror reverses the direction: the arc runs from the image of its end.
                    const double ms = std::atan2(t.c * std::cos(p.a1) + t.d * std::sin(p.a1),
                                                 t.a * std::cos(p.a1) + t.b * std::sin(p.a1));
                    // Under a mirror the image of a1 becomes the new start, so the span keeps its
                    // length and runs counter-clockwise again.
                    s = ms;
                    e = ms + (p.a1 - p.a0);
                }
                // Equal start and end angles are turned back into a full circle by jdgeAddArc.
                if (full) e = s;
                // The radius scales by the common column length.
                jdgeAddArc(out, t.apply(p.c), p.r * l1, s, e);
            } else {
                // An ellipse in general: its image through the transform as a chain.
                const int n = std::max(8, static_cast<int>(std::ceil((p.a1 - p.a0) / (kTwoPi / 128))));
                JdGePoint2d prev = t.apply(onCircle(p.c, p.r, p.a0));
                for (int k = 1; k <= n; ++k) {
                    // The circle point is sampled first and the transform applied after, so the
                    // chain follows the true image of the arc.
                    const JdGePoint2d q = t.apply(onCircle(p.c, p.r, p.a0 + (p.a1 - p.a0) * k / n));
                    jdgeAddSegment(out, prev, q);
                    prev = q;
                }
            }
            break;
        }
        }
    }
}

bool jdgeShapeBox(const JdGeShape& s, JdGePoint2d& lo, JdGePoint2d& hi) {
    // On an empty shape lo and hi are left untouched.
    if (s.empty()) return false;
    // The sentinels are replaced by the first point that is added.
    lo = {1e300, 1e300};
    hi = {-1e300, -1e300};
    auto add = [&](JdGePoint2d q) {
        lo.x = std::min(lo.x, q.x), lo.y = std::min(lo.y, q.y);
        hi.x = std::max(hi.x, q.x), hi.y = std::max(hi.y, q.y);
    };
    for (const JdGePrim& p : s) {
        switch (p.kind) {
        case JdGePrim::Point: add(p.p0); break;
        case JdGePrim::Segment: add(p.p0), add(p.p1); break;
        case JdGePrim::Arc:
            // An arc's box needs its two ends plus any of the four axis-direction points that lie
            // on its span. Example: the span 0 to pi adds the points at angles 0, pi/2 and pi.
            add(onCircle(p.c, p.r, p.a0));
            add(onCircle(p.c, p.r, p.a1));
            for (int k = 0; k < 4; ++k) {
                const double a = k * kPi / 2;
                if (jdgeAngleOnArc(p, a)) add(onCircle(p.c, p.r, a));
            }
            break;
        }
    }
    return true;
}

// Parametric curves of drawing entities: building them from entity groups,
// evaluating points and derivatives, lengths by quadrature, inverse
// problems by safeguarded Newton steps, areas by Green's theorem.
#include "jdgeparamcurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
using P = JdGePoint3d;

P add(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P mul(P a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(P a) { return std::sqrt(dot(a, a)); }
// A zero vector yields +z, the default normal, so later divisions and cross products stay defined.
P unit(P a) {
    const double n = norm(a);
    return n > 0 ? mul(a, 1.0 / n) : P{0, 0, 1};
}

// The axes of an object coordinate system from its normal (the drawing
// file's arbitrary-axis rule).
struct Ocs {
    P ax, ay, az;
    // The first axis is the cross product of the world y axis (for normals within 1/64 of z in x
    // and y) or the world z axis with the normal. The second axis, az x ax, completes a
    // right-handed frame.
    explicit Ocs(P n) {
        az = unit(n);
        ax = (std::fabs(az.x) < 1.0 / 64 && std::fabs(az.y) < 1.0 / 64) ? unit(cross({0, 1, 0}, az)) : unit(cross({0, 0, 1}, az));
        ay = cross(az, ax);
    }
    P toWorld(P p) const { return add(add(mul(ax, p.x), mul(ay, p.y)), mul(az, p.z)); }
    // The frame has no origin offset, so directions map exactly as points do.
    P dirToWorld(P p) const { return toWorld(p); }
};

P normalOf(const JdDbTags& t) {
    const JdDbTag* n = jddbtags::find(t, 210);
    // Without group 210 the normal is +z, and the OCS then equals world axes.
    return n ? P{n->point[0], n->point[1], n->point[2]} : P{0, 0, 1};
}
// A missing group gives the origin.
P pointOf(const JdDbTag* t) { return t ? P{t->point[0], t->point[1], t->point[2]} : P{}; }

// Gauss-Legendre nodes and weights on [-1, 1], 10 points.
constexpr double kGlX[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                            0.9739065285171717};
constexpr double kGlW[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                            0.0666713443086881};

// Composite 10-point Gauss-Legendre over `parts` equal subintervals. Each node pair is mapped as m
// ± r x, so each part is exact for polynomials up to degree 19.
template <class F>
double integrate(F f, double a, double b, int parts) {
    double sum = 0;
    const double h = (b - a) / parts;
    for (int k = 0; k < parts; ++k) {
        const double m = a + h * (k + 0.5), r = h / 2;
        for (int i = 0; i < 5; ++i) sum += kGlW[i] * r * (f(m - r * kGlX[i]) + f(m + r * kGlX[i]));
    }
    return sum;
}

// Basis functions of a B-spline and their first two derivatives at u in
// the span `span` (the recurrences of de Boor and Cox).
void basisDerivs(int span, double u, int p, const std::vector<double>& U, double ders[3][16]) {
    double ndu[16][16], left[16], right[16];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The lower triangle of ndu holds sums of knot differences and the upper triangle
            // holds the basis values. A zero difference, from repeated knots, contributes 0
            // instead of dividing.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[j][r] != 0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
    double a[2][16];
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= 2; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] != 0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = ndu[pk + 1][rk + j] != 0 ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j] : 0.0;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = ndu[pk + 1][r] != 0 ? -a[s1][k - 1] / ndu[pk + 1][r] : 0.0;
                d += a[s2][k] * ndu[r][pk];
            }
            // With degree 1 there is no second derivative term, so it is set to 0.
            if (k <= p) ders[k][r] = d;
            else ders[k][r] = 0.0;
            std::swap(s1, s2);
        }
    }
    for (int k = 1; k <= 2; ++k) {
        double f = 1;
        // Multiplies by p! / (p - k)!: for p = 3 that is 3 for the first derivative and 6 for the
        // second.
        for (int i = 0; i < k; ++i) f *= (p - i);
        for (int j = 0; j <= p; ++j) ders[k][j] = k <= p ? ders[k][j] * f : 0.0;
    }
}

// n is the last control index. The result span satisfies U[span] <= u < U[span+1] and lies in [p,
// n].
int findSpan(const std::vector<double>& U, int n, int p, double u) {
    // At or past the end of the domain the last span is used, so the curve's end is evaluated
    // inside a non-empty span.
    if (u >= U[n + 1]) return n;
    if (u <= U[p]) return p;
    int lo = p, hi = n + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (u < U[mid]) hi = mid;
        else lo = mid;
    }
    return lo;
}

}  // namespace

// --- building ----------------------------------------------------------------------

void JdGeParamCurve::addSegment(const P& a, const P& b, double u0, double u1) {
    Piece pc;
    pc.kind = Piece::Segment;
    pc.p0 = a;
    pc.p1 = b;
    pc.u0 = u0;
    pc.u1 = u1;
    // The first piece fixes the start of the domain and every added piece moves its end. Pieces
    // must be added in increasing parameter order, because pieceAt searches them by u1.
    if (m_pieces.empty()) m_t0 = u0;
    m_t1 = u1;
    m_pieces.push_back(std::move(pc));
}

void JdGeParamCurve::addConic(const P& c, const P& u, const P& v, double a0, double a1, double u0, double u1) {
    Piece pc;
    pc.kind = Piece::Conic;
    pc.c = c;
    pc.u = u;
    pc.v = v;
    pc.a0 = a0;
    pc.a1 = a1;
    pc.u0 = u0;
    pc.u1 = u1;
    if (m_pieces.empty()) m_t0 = u0;
    m_t1 = u1;
    m_pieces.push_back(std::move(pc));
}

void JdGeParamCurve::addNurbs(int degree, std::vector<double> knots, std::vector<P> ctrl, std::vector<double> weights) {
    Piece pc;
    pc.kind = Piece::Nurbs;
    pc.degree = degree;
    // The domain of a clamped or open knot vector is [knots[p], knots[m - p]]. It is read before
    // knots is moved from.
    pc.u0 = knots[degree];
    pc.u1 = knots[knots.size() - 1 - degree];
    // A missing or mismatched weight list makes every weight 1, a plain B-spline.
    if (weights.size() != ctrl.size()) weights.assign(ctrl.size(), 1.0);
    // Control points feed isPlanar.
    m_defining.insert(m_defining.end(), ctrl.begin(), ctrl.end());
    pc.knots = std::move(knots);
    pc.ctrl = std::move(ctrl);
    pc.weights = std::move(weights);
    if (m_pieces.empty()) m_t0 = pc.u0;
    m_t1 = pc.u1;
    m_pieces.push_back(std::move(pc));
}

namespace {

// A polyline segment from a to b (world points in the plane of `ocs`) with
// a bulge, over [u0, u0 + 1].
void addBulged(JdGeParamCurve& c, const Ocs& ocs, P a, P b, double bulge, double u0) {
    // A zero bulge or coincident ends give a straight segment. Every polyline segment takes one
    // unit of parameter, so vertex i sits at t = i.
    if (std::fabs(bulge) < 1e-12 || norm(sub(b, a)) == 0) {
        // a and b are OCS coordinates; they are mapped to world here.
        c.addSegment(ocs.toWorld(a), ocs.toWorld(b), u0, u0 + 1);
        return;
    }
    // In the OCS plane: included angle 4 atan(bulge), centre off the chord.
    const double theta = 4 * std::atan(bulge);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    const P mid{(a.x + b.x) / 2, (a.y + b.y) / 2, a.z};
    const double h = r * std::cos(theta / 2) * (bulge > 0 ? 1 : -1);   // signed distance to the centre
    const P dir{(b.x - a.x) / chord, (b.y - a.y) / chord, 0};
    // The centre lies h along the chord's left normal (-dir.y, dir.x); a negative h puts it on the
    // right.
    const P centre{mid.x - dir.y * h, mid.y + dir.x * h, a.z};
    const double sa = std::atan2(a.y - centre.y, a.x - centre.x);
    // The conic runs from sa through theta radians; a negative bulge gives a negative theta and a
    // clockwise arc.
    c.addConic(ocs.toWorld(centre), mul(ocs.ax, r), mul(ocs.ay, r), sa, sa + theta, u0, u0 + 1);
}

}  // namespace

bool JdGeParamCurve::fromTags(const JdDbTags& t, const std::vector<JdDbTags>& subs, JdGeParamCurve& out) {
    // out is reset first, so a failed parse leaves an empty curve.
    out = JdGeParamCurve();
    const JdDbTag* type = jddbtags::find(t, 0);
    // Dispatch is on the type name held in group 0; fromEntity supplies it when absent.
    const std::wstring name = type ? type->text : L"";
    if (name == L"LINE") {
        const P a = pointOf(jddbtags::find(t, 10)), b = pointOf(jddbtags::find(t, 11));
        const double len = norm(sub(b, a));
        if (len == 0) return false;
        // A line's parameter is its arc length, from 0 to len.
        out.addSegment(a, b, 0, len);
        out.m_defining = {a, b};
        return true;
    }
    if (name == L"CIRCLE" || name == L"ARC") {
        const Ocs ocs(normalOf(t));
        const double r = jddbtags::real(t, 40);
        // The negated test also rejects a NaN radius.
        if (!(r > 0)) return false;
        const P c = ocs.toWorld(pointOf(jddbtags::find(t, 10)));
        double a0 = 0, a1 = 2 * kPi;
        if (name == L"ARC") {
            a0 = jddbtags::real(t, 50) * kPi / 180;
            a1 = jddbtags::real(t, 51) * kPi / 180;
            // Both angles are brought into [0, 2 pi) and the end is pushed past the start.
            // Example: 350 to 10 degrees becomes a0 ≈ 6.109 and a1 ≈ 6.458. Equal angles become a
            // full turn.
            a0 = std::fmod(a0, 2 * kPi);
            if (a0 < 0) a0 += 2 * kPi;
            a1 = std::fmod(a1, 2 * kPi);
            if (a1 < 0) a1 += 2 * kPi;
            if (a1 <= a0) a1 += 2 * kPi;
        }
        // The parameter of a circle or arc is its angle in radians.
        out.addConic(c, mul(ocs.ax, r), mul(ocs.ay, r), a0, a1, a0, a1);
        out.m_periodic = name == L"CIRCLE";
        // Centre plus the two unit axis tips: three points that fix the plane for isPlanar.
        out.m_defining = {c, add(c, ocs.ax), add(c, ocs.ay)};
        return true;
    }
    if (name == L"ELLIPSE") {
        // The ellipse's centre and major axis are used as world values, without an OCS mapping.
        const P c = pointOf(jddbtags::find(t, 10)), major = pointOf(jddbtags::find(t, 11));
        const double ratio = jddbtags::real(t, 40, 1.0);
        if (norm(major) == 0 || !(ratio > 0)) return false;
        // The minor axis is the normal crossed with the major axis, scaled by the ratio, which
        // keeps the ellipse counter-clockwise about its normal.
        const P minor = mul(cross(unit(normalOf(t)), major), ratio);
        double t0 = jddbtags::real(t, 41, 0), t1 = jddbtags::real(t, 42, 2 * kPi);
        if (t1 <= t0) t1 += 2 * kPi;
        out.addConic(c, major, minor, t0, t1, t0, t1);
        // Periodic only when the span is a full turn within 1e-12.
        out.m_periodic = std::fabs(t1 - t0 - 2 * kPi) < 1e-12;
        out.m_defining = {c, add(c, major), add(c, minor)};
        return true;
    }
    if (name == L"LWPOLYLINE") {
        const Ocs ocs(normalOf(t));
        const double elev = jddbtags::real(t, 38);
        std::vector<P> pts;
        std::vector<double> bulges;
        for (const JdDbTag& g : t) {
            if (g.code == 10) {
                // Each group 10 starts a vertex at the elevation from group 38, with bulge 0 until
                // a group 42 follows.
                pts.push_back({g.point[0], g.point[1], elev});
                bulges.push_back(0);
            } else if (g.code == 42 && !bulges.empty()) {
                bulges.back() = g.real;
            }
        }
        // Bit 1 of group 70 closes the chain with a segment from the last vertex to the first,
        // using the last vertex's bulge.
        const bool closed = jddbtags::integer(t, 70) & 1;
        if (pts.size() < 2) return false;
        const size_t n = closed ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < n; ++i) addBulged(out, ocs, pts[i], pts[(i + 1) % pts.size()], bulges[i], double(i));
        for (const P& p : pts) out.m_defining.push_back(ocs.toWorld(p));
        return true;
    }
    if (name == L"POLYLINE") {
        const long flags = jddbtags::integer(t, 70);
        // Bit 8 marks a 3D polyline: world axes, each vertex's own z, and no bulges.
        const bool is3d = flags & 8, closed = flags & 1;
        const Ocs ocs(is3d ? P{0, 0, 1} : normalOf(t));
        // A 2D polyline takes its elevation from the z of the header's group 10.
        const double elev = pointOf(jddbtags::find(t, 10)).z;
        std::vector<P> pts;
        std::vector<double> bulges;
        for (const JdDbTags& v : subs) {
            const JdDbTag* vt = jddbtags::find(v, 0);
            if (!vt || vt->text != L"VERTEX") continue;
            if (jddbtags::integer(v, 70) & 16) continue;   // a spline's frame point, not on the curve
            P p = pointOf(jddbtags::find(v, 10));
            if (!is3d) p.z = elev;
            pts.push_back(p);
            bulges.push_back(is3d ? 0.0 : jddbtags::real(v, 42));
        }
        if (pts.size() < 2) return false;
        const size_t n = closed ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < n; ++i) addBulged(out, ocs, pts[i], pts[(i + 1) % pts.size()], bulges[i], double(i));
        for (const P& p : pts) out.m_defining.push_back(ocs.toWorld(p));
        return true;
    }
    if (name == L"SPLINE") {
        // The degree comes from group 71 and defaults to 3.
        const int degree = static_cast<int>(jddbtags::integer(t, 71, 3));
        std::vector<double> knots, weights;
        std::vector<P> ctrl, fit;
        for (const JdDbTag& g : t) {
            if (g.code == 40) knots.push_back(g.real);
            else if (g.code == 41) weights.push_back(g.real);
            else if (g.code == 10) ctrl.push_back({g.point[0], g.point[1], g.point[2]});
            else if (g.code == 11) fit.push_back({g.point[0], g.point[1], g.point[2]});
        }
        // A full definition needs knots = control points + degree + 1. Example: degree 3 with 4
        // control points needs 8 knots, with domain knots[3] to knots[4].
        if (degree >= 1 && degree < 15 && ctrl.size() > size_t(degree) && knots.size() == ctrl.size() + degree + 1) {
            for (size_t i = 1; i < knots.size(); ++i)
                if (knots[i] < knots[i - 1]) return false;
            // Knots must not decrease, and the domain must not be empty.
            if (!(knots[ctrl.size()] > knots[degree])) return false;
            out.addNurbs(degree, std::move(knots), std::move(ctrl), std::move(weights));
            // Bit 2 of group 70 marks the spline periodic.
            out.m_periodic = jddbtags::integer(t, 70) & 2;
            return true;
        }
        // A spline known by its fit points alone runs through them.
        if (fit.size() >= 2) {
            // Without usable control data the fit points are joined by straight chords, one unit
            // of parameter each.
            for (size_t i = 0; i + 1 < fit.size(); ++i) out.addSegment(fit[i], fit[i + 1], double(i), double(i + 1));
            out.m_defining = fit;
            return true;
        }
        return false;
    }
    return false;
}

bool JdGeParamCurve::fromEntity(const JdDbDatabase& db, JdDbObjectId id, JdGeParamCurve& out) {
    const JdDbObject* o = db.object(id);
    if (!o || o->isErased() || !o->isEntity()) return false;
    std::vector<JdDbTags> subs;
    // Only polylines need their sub-entities' tags; fromTags keeps those named VERTEX.
    if (o->dxfName() == L"POLYLINE")
        for (JdDbObjectId s : db.subEntities(id))
            if (const JdDbObject* so = db.object(s)) subs.push_back(so->getTags());
    JdDbTags tags = o->getTags();
    // fromTags dispatches on group 0, so the object's type name is put first when the stored tags
    // lack it.
    if (!jddbtags::find(tags, 0)) tags.insert(tags.begin(), JdDbTag::str(0, o->dxfName()));
    return fromTags(tags, subs, out);
}

// --- evaluation --------------------------------------------------------------------

const JdGeParamCurve::Piece* JdGeParamCurve::pieceAt(double t) const {
    if (m_pieces.empty()) return nullptr;
    // Parameters may overshoot the domain by 1e-10 of its span, and at least by 1e-10; evalPiece
    // clamps them back.
    const double tol = 1e-10 * std::max(1.0, std::fabs(m_t1 - m_t0));
    // The explicit NaN test is needed because every comparison with NaN is false.
    if (t < m_t0 - tol || t > m_t1 + tol || std::isnan(t)) return nullptr;
    // Finds the first piece whose u1 exceeds t. A t exactly at a piece's end therefore belongs to
    // the next piece, and a t at or past m_t1 falls back to the last piece.
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), t, [](double x, const Piece& p) { return x < p.u1; });
    return it == m_pieces.end() ? &m_pieces.back() : &*it;
}

void JdGeParamCurve::evalPiece(const Piece& pc, double t, P out[3]) {
    // Clamping keeps tolerated overshoot from extrapolating past the piece.
    t = std::clamp(t, pc.u0, pc.u1);
    switch (pc.kind) {
    case Piece::Segment: {
        const double k = 1.0 / (pc.u1 - pc.u0);
        const double s = (t - pc.u0) * k;
        out[0] = add(pc.p0, mul(sub(pc.p1, pc.p0), s));
        // Derivatives are with respect to the curve parameter, hence the factor 1 / (u1 - u0).
        out[1] = mul(sub(pc.p1, pc.p0), k);
        out[2] = {0, 0, 0};
        return;
    }
    case Piece::Conic: {
        // k is the angle covered per unit of parameter, which enters the derivatives by the chain
        // rule. For an arc whose parameter is its angle, k = 1.
        const double k = (pc.a1 - pc.a0) / (pc.u1 - pc.u0);
        const double a = pc.a0 + (t - pc.u0) * k;
        const double c = std::cos(a), s = std::sin(a);
        out[0] = add(pc.c, add(mul(pc.u, c), mul(pc.v, s)));
        out[1] = mul(add(mul(pc.u, -s), mul(pc.v, c)), k);
        out[2] = mul(add(mul(pc.u, -c), mul(pc.v, -s)), k * k);
        return;
    }
    case Piece::Nurbs: {
        const int p = pc.degree, n = static_cast<int>(pc.ctrl.size()) - 1;
        const int span = findSpan(pc.knots, n, p, t);
        double ders[3][16] = {};
        basisDerivs(span, t, p, pc.knots, ders);
        // Homogeneous derivatives A (weighted points) and w, then the quotient rule.
        P A[3] = {};
        double W[3] = {0, 0, 0};
        for (int k = 0; k <= 2; ++k)
            for (int j = 0; j <= p; ++j) {
                const int i = span - p + j;
                const double w = pc.weights[i];
                A[k] = add(A[k], mul(pc.ctrl[i], ders[k][j] * w));
                W[k] += ders[k][j] * w;
            }
        // Quotient rule: C = A / w, C' = (A' - w' C) / w, C'' = (A'' - 2 w' C' - w'' C) / w.
        const P c0 = mul(A[0], 1.0 / W[0]);
        const P c1 = mul(sub(A[1], mul(c0, W[1])), 1.0 / W[0]);
        const P c2 = mul(sub(sub(A[2], mul(c1, 2 * W[1])), mul(c0, W[2])), 1.0 / W[0]);
        out[0] = c0;
        out[1] = c1;
        out[2] = c2;
        return;
    }
    }
}

bool JdGeParamCurve::pointAt(double t, P& p) const {
    const Piece* pc = pieceAt(t);
    // Outside the tolerated domain p is left untouched and false is returned; the same holds for
    // both derivative queries.
    if (!pc) return false;
    P d[3];
    evalPiece(*pc, t, d);
    p = d[0];
    return true;
}

bool JdGeParamCurve::firstDeriv(double t, P& v) const {
    const Piece* pc = pieceAt(t);
    if (!pc) return false;
    P d[3];
    evalPiece(*pc, t, d);
    v = d[1];
    return true;
}

bool JdGeParamCurve::secondDeriv(double t, P& v) const {
    const Piece* pc = pieceAt(t);
    if (!pc) return false;
    P d[3];
    evalPiece(*pc, t, d);
    v = d[2];
    return true;
}

double JdGeParamCurve::pieceLength(const Piece& pc, double from, double to) {
    // from and to are parameters of this piece; an empty or reversed range has length 0.
    if (to <= from) return 0.0;
    switch (pc.kind) {
    case Piece::Segment: return norm(sub(pc.p1, pc.p0)) * (to - from) / (pc.u1 - pc.u0);
    case Piece::Conic:
        // A circular arc (equal, perpendicular axes) has its closed form.
        if (std::fabs(norm(pc.u) - norm(pc.v)) <= 1e-12 * norm(pc.u) && std::fabs(dot(pc.u, pc.v)) <= 1e-12 * dot(pc.u, pc.u))
            return norm(pc.u) * std::fabs(pc.a1 - pc.a0) * (to - from) / (pc.u1 - pc.u0);
        // A general ellipse is integrated over 64 parts.
        return integrate([&](double t) { P d[3]; evalPiece(pc, t, d); return norm(d[1]); }, from, to, 64);
    case Piece::Nurbs: {
        // Integrate span by span: the integrand is smooth within a span.
        double sum = 0;
        // Each knot span is clipped to [from, to]; empty and repeated-knot spans are skipped.
        for (size_t i = 0; i + 1 < pc.knots.size(); ++i) {
            const double a = std::max(from, pc.knots[i]), b = std::min(to, pc.knots[i + 1]);
            if (b > a) sum += integrate([&](double t) { P d[3]; evalPiece(pc, t, d); return norm(d[1]); }, a, b, 16);
        }
        return sum;
    }
    }
    return 0.0;
}

double JdGeParamCurve::length() const {
    double sum = 0;
    // Each call integrates every non-linear piece anew.
    for (const Piece& pc : m_pieces) sum += pieceLength(pc, pc.u0, pc.u1);
    return sum;
}

bool JdGeParamCurve::distAtParam(double t, double& dist) const {
    const Piece* at = pieceAt(t);
    if (!at) return false;
    // pieceAt has already accepted t, so clamping only removes the tolerated overshoot.
    t = std::clamp(t, m_t0, m_t1);
    dist = 0;
    for (const Piece& pc : m_pieces) {
        if (&pc == at) {
            // Full lengths of the earlier pieces plus the part of this one. Example: two
            // unit-parameter segments of lengths 3 and 4 at t = 1.5 give 3 + 4 * 0.5 = 5.
            dist += pieceLength(pc, pc.u0, t);
            return true;
        }
        dist += pieceLength(pc, pc.u0, pc.u1);
    }
    return true;
}

bool JdGeParamCurve::paramAtDist(double dist, double& t) const {
    const double total = length();
    const double tol = 1e-10 * std::max(1.0, total);
    // Distances within the tolerance outside [0, total] are accepted and clamped; NaN, or an empty
    // curve, fails.
    if (m_pieces.empty() || std::isnan(dist) || dist < -tol || dist > total + tol) return false;
    dist = std::clamp(dist, 0.0, total);
    for (const Piece& pc : m_pieces) {
        const double len = pieceLength(pc, pc.u0, pc.u1);
        // Whole pieces are skipped until the remaining distance fits. The last piece takes any
        // remainder, so rounding cannot run past the end.
        if (dist > len && &pc != &m_pieces.back()) {
            dist -= len;
            continue;
        }
        // Segments, and conics whose half-range length is exactly half with equal axis lengths,
        // have constant speed, so the parameter follows from a ratio.
        if (pc.kind == Piece::Segment || (pc.kind == Piece::Conic && len > 0 &&
                                          std::fabs(pieceLength(pc, pc.u0, (pc.u0 + pc.u1) / 2) * 2 - len) < 1e-12 * len &&
                                          std::fabs(norm(pc.u) - norm(pc.v)) <= 1e-12 * norm(pc.u))) {
            t = len > 0 ? pc.u0 + (pc.u1 - pc.u0) * std::min(dist / len, 1.0) : pc.u0;
            return true;
        }
        // Newton on s(t) - dist with bisection as the safeguard.
        double lo = pc.u0, hi = pc.u1, x = pc.u0 + (pc.u1 - pc.u0) * (len > 0 ? dist / len : 0);
        for (int it = 0; it < 100; ++it) {
            const double f = pieceLength(pc, pc.u0, x) - dist;
            if (std::fabs(f) <= 1e-12 * std::max(1.0, len)) break;
            if (f > 0) hi = x;
            else lo = x;
            P d[3];
            evalPiece(pc, x, d);
            const double speed = norm(d[1]);
            // s'(t) is the speed |C'(t)|. When it is zero, or the Newton step leaves the bracket,
            // the midpoint is taken instead.
            double nx = speed > 0 ? x - f / speed : (lo + hi) / 2;
            if (!(nx > lo && nx < hi)) nx = (lo + hi) / 2;
            x = nx;
        }
        // After 100 iterations the last iterate is returned even if not converged.
        t = x;
        return true;
    }
    return false;
}

double JdGeParamCurve::closestParam(const P& p, const P* dir) const {
    // A zero or missing direction means plain 3D distance; otherwise distances are measured in the
    // plane perpendicular to the direction.
    const P n = dir && norm(*dir) > 0 ? unit(*dir) : P{0, 0, 0};
    const bool projected = norm(n) > 0;
    // Squared distance as seen along the direction (or plainly).
    auto dist2 = [&](const P& q) {
        P d = sub(q, p);
        if (projected) d = sub(d, mul(n, dot(d, n)));
        return dot(d, d);
    };
    // For an empty curve the start parameter m_t0 comes back.
    double bestT = m_t0, best = std::numeric_limits<double>::infinity();
    for (const Piece& pc : m_pieces) {
        // Sample, then refine around the best sample by Newton steps on
        // f(t) = (C(t) - p) . C'(t) (projected), kept within the bracket.
        const int samples = pc.kind == Piece::Segment ? 2 : pc.kind == Piece::Conic ? 64 : 16 * int(pc.knots.size());
        double sBest = pc.u0, sVal = std::numeric_limits<double>::infinity();
        for (int i = 0; i <= samples; ++i) {
            const double t = pc.u0 + (pc.u1 - pc.u0) * i / samples;
            P d[3];
            evalPiece(pc, t, d);
            const double v = dist2(d[0]);
            if (v < sVal) sVal = v, sBest = t;
        }
        const double step = (pc.u1 - pc.u0) / samples;
        // Refinement stays within one sample step on either side of the best sample.
        double lo = std::max(pc.u0, sBest - step), hi = std::min(pc.u1, sBest + step), x = sBest;
        for (int it = 0; it < 60; ++it) {
            P d[3];
            evalPiece(pc, x, d);
            P r = sub(d[0], p), d1 = d[1], d2 = d[2];
            if (projected) {
                r = sub(r, mul(n, dot(r, n)));
                d1 = sub(d1, mul(n, dot(d1, n)));
                d2 = sub(d2, mul(n, dot(d2, n)));
            }
            // f is half the derivative of the squared distance and fp its derivative: |C'|^2 + r ·
            // C''.
            const double f = dot(r, d1), fp = dot(d1, d1) + dot(r, d2);
            // Where fp is not positive, near a maximum or inflection, a quarter of the sample step
            // is taken against the sign of f.
            double nx = fp > 0 ? x - f / fp : x - (f > 0 ? step : -step) / 4;
            nx = std::clamp(nx, lo, hi);
            if (std::fabs(nx - x) <= 1e-15 * std::max(1.0, std::fabs(x))) {
                x = nx;
                break;
            }
            x = nx;
        }
        P d[3];
        evalPiece(pc, x, d);
        double v = dist2(d[0]);
        // If refinement ended worse than the best sample, the sample is kept.
        if (v > sVal) v = sVal, x = sBest;
        // Across pieces the smallest distance wins; on a tie the earlier piece is kept.
        if (v < best) best = v, bestT = x;
    }
    return bestT;
}

bool JdGeParamCurve::paramAtPoint(const P& p, double& t, double tol) const {
    if (m_pieces.empty()) return false;
    // t is set even when the test below fails.
    t = closestParam(p);
    P q;
    pointAt(t, q);
    // The tolerance is relative to the point's size, and never less than tol itself.
    return norm(sub(q, p)) <= tol * std::max(1.0, norm(p));
}

bool JdGeParamCurve::isClosed() const {
    if (m_pieces.empty()) return false;
    P a, b;
    pointAt(m_t0, a);
    pointAt(m_t1, b);
    // Ends within 1e-10 of each other, relative to the start's size, count as closed.
    return norm(sub(a, b)) <= 1e-10 * std::max(1.0, norm(a));
}

bool JdGeParamCurve::isPlanar() const {
    // Three or fewer defining points always fit a plane; this covers every line, circle, arc and
    // ellipse.
    if (m_defining.size() <= 3) return true;
    // The plane through the first point with the normal of the widest
    // triangle; every point must lie on it.
    const P o = m_defining[0];
    P best{0, 0, 0};
    double scale = 0;
    for (size_t i = 1; i < m_defining.size(); ++i) scale = std::max(scale, norm(sub(m_defining[i], o)));
    for (size_t i = 1; i + 1 < m_defining.size(); ++i) {
        // Only triangles formed by o and consecutive defining points are tried; the largest cross
        // product gives the normal.
        const P c = cross(sub(m_defining[i], o), sub(m_defining[i + 1], o));
        if (norm(c) > norm(best)) best = c;
    }
    if (norm(best) <= 1e-20) return true;   // collinear
    const P nn = unit(best);
    for (const P& q : m_defining)
        if (std::fabs(dot(sub(q, o), nn)) > 1e-9 * std::max(1.0, scale)) return false;
    return true;
}

double JdGeParamCurve::area() const {
    if (m_pieces.empty()) return 0.0;
    // Green's theorem: A = 1/2 |sum over the closed loop of C x C'|, the
    // vector form, so that the plane of the curve needs no choosing.
    P sum{0, 0, 0};
    for (const Piece& pc : m_pieces) {
        if (pc.kind == Piece::Segment) {
            // For a straight piece the integral of C x C' is exactly p0 x p1.
            sum = add(sum, cross(pc.p0, pc.p1));
            continue;
        }
        auto comp = [&](int axis) {
            return [&, axis](double t) {
                P d[3];
                evalPiece(pc, t, d);
                const P c = cross(d[0], d[1]);
                return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
            };
        };
        int parts = 64;
        // Splines get 8 parts per knot, the other curves 64.
        if (pc.kind == Piece::Nurbs) parts = 8 * int(pc.knots.size());
        sum = add(sum, P{integrate(comp(0), pc.u0, pc.u1, parts), integrate(comp(1), pc.u0, pc.u1, parts),
                         integrate(comp(2), pc.u0, pc.u1, parts)});
    }
    P a, b;
    pointAt(m_t0, a);
    pointAt(m_t1, b);
    // The chord from end to start closes an open curve and adds nothing to a closed one. Example:
    // the open chain (0,0), (1,0), (1,1), (0,1) sums z-components 0 + 1 + 1, the chord adds 0, and
    // the area is 2 / 2 = 1.
    sum = add(sum, cross(b, a));   // the closing chord
    // The norm makes the area unsigned, whatever the direction of travel.
    return 0.5 * norm(sum);
}

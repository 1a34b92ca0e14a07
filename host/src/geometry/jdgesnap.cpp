// Snap features of drawing entities, read from their stored groups (see
// jdgesnap.h).
#include "jdgesnap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "jddbdatabase.h"

namespace {

// Angles are radians throughout; only block rotations (group 50) arrive in degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Depth limit for nested block references expanded by Builder::insert.
constexpr int kMaxDepth = 16;

using jddbtags::find;
using jddbtags::real;
using jddbtags::integer;
JdGeSnapPoint pt3(const JdDbTags& tags, int code) {
    const JdDbTag* t = find(tags, code);
    // A missing group gives the zero point.
    return t ? JdGeSnapPoint{t->point[0], t->point[1], t->point[2]} : JdGeSnapPoint{};
}
// Whether the entity lies in a plane seen from above with +z up (the only
// case whose stored coordinates are plan coordinates as they are).
bool upright(const JdDbTags& tags) {
    const JdDbTag* n = find(tags, 210);
    // No group 210 counts as upright; otherwise x and y must be within 1e-9 of zero and z
    // positive.
    return !n || (std::fabs(n->point[0]) < 1e-9 && std::fabs(n->point[1]) < 1e-9 && n->point[2] > 0);
}
JdGeSnapPoint at(JdGePoint2d p, double z) { return {p.x, p.y, z}; }
JdGePoint2d onCircle(JdGePoint2d c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

// The quadrant points of a circle, exactly on its axes.
JdGePoint2d quadrant(const JdGePrim& p, int k) {
    // k 0..3 gives +x, +y, -x, -y; for k = 1 the point is (c.x, c.y + r), with no cos/sin
    // rounding.
    static const double kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
    return {p.c.x + p.r * kDx[k], p.c.y + p.r * kDy[k]};
}

// Ends, middles, centres and quadrants of every segment and arc of a curve
// (`arcEnds` false: the caller has the arcs' ends exactly, as vertices).
void curveFeatures(JdGeSnapSource& s, bool quadrants, bool arcEnds = true) {
    for (const JdGePrim& p : s.curve) {
        if (p.kind == JdGePrim::Segment) {
            s.ends.push_back(at(p.p0, s.z));
            s.ends.push_back(at(p.p1, s.z));
            s.mids.push_back(at({(p.p0.x + p.p1.x) / 2, (p.p0.y + p.p1.y) / 2}, s.z));
        } else if (p.kind == JdGePrim::Arc) {
            // An arc spanning a full turn (a circle) has no ends and no middle, only centre and
            // quadrants.
            const bool full = p.a1 - p.a0 >= kTwoPi - 1e-12;
            if (!full) {
                if (arcEnds) {
                    s.ends.push_back(at(onCircle(p.c, p.r, p.a0), s.z));
                    s.ends.push_back(at(onCircle(p.c, p.r, p.a1), s.z));
                }
                s.mids.push_back(at(onCircle(p.c, p.r, (p.a0 + p.a1) / 2), s.z));
            }
            s.centres.push_back(at(p.c, s.z));
            // A partial arc keeps only the quadrant angles that jdgeAngleOnArc places on it.
            if (quadrants)
                for (int k = 0; k < 4; ++k)
                    if (full || jdgeAngleOnArc(p, k * kPi / 2)) s.quadrants.push_back(at(quadrant(p, k), s.z));
        }
    }
}

// The ellipse's own points: centre, axis ends on the span, and for a partial
// ellipse its ends and the middle of its parameter range.
void ellipseFeatures(const JdDbTags& tags, JdGeSnapSource& s) {
    const JdGeSnapPoint c = pt3(tags, 10), m = pt3(tags, 11);
    // Defaults give a full circle of unit ratio when the ratio or parameter groups are absent.
    const double ratio = real(tags, 40, 1), t0 = real(tags, 41, 0), t1 = real(tags, 42, kTwoPi);
    // Point at parameter t: the centre plus cos t times the axis vector m, plus ratio*sin t times
    // m turned 90 degrees anticlockwise (-m.y, m.x).
    auto point = [&](double t) {
        const double x = std::cos(t), y = ratio * std::sin(t);
        return JdGeSnapPoint{c.x + x * m.x - y * m.y, c.y + x * m.y + y * m.x, c.z};
    };
    // Forward span from t0 to t1, in (0, 2π]; for t0 = 3π/2 and t1 = π/2, fmod gives -π and the
    // span becomes π; an exact 2π difference gives 0 and becomes a full 2π.
    double span = std::fmod(t1 - t0, kTwoPi);
    if (span <= 1e-12) span += kTwoPi;
    const bool full = span >= kTwoPi - 1e-12;
    s.centres.push_back(c);
    for (int k = 0; k < 4; ++k) {
        // d is how far forward of t0 the axis parameter k*π/2 lies; with t0 = 3π/2 and span π, k =
        // 0, 1, 3 give π/2, π, 0 and are kept, k = 2 gives 3π/2 and is dropped.
        double d = std::fmod(k * kPi / 2 - t0, kTwoPi);
        if (d < 0) d += kTwoPi;
        if (full || d <= span + 1e-12) s.quadrants.push_back(point(k * kPi / 2));
    }
    if (!full) {
        s.ends.push_back(point(t0));
        // t0+span rather than t1, so the end is correct when t1 is below t0.
        s.ends.push_back(point(t0 + span));
        s.mids.push_back(point(t0 + span / 2));
    }
}

// A spline through its control points, knots and weights, as a chain of
// points sampled along every knot span (the curve itself, which the shape
// of jdgeometry.h only bounds by its control polygon). False when the data
// does not make a curve (too few points, knots that do not match).
bool splineCurve(const JdDbTags& tags, JdGeShape& out, JdGePoint2d& first, JdGePoint2d& last) {
    // Degree from group 71, knots 40, weights 41, control points 10 (plan x and y only).
    const long degree = integer(tags, 71);
    std::vector<double> knots, weights;
    std::vector<JdGePoint2d> ctrl;
    for (const JdDbTag& t : tags) {
        if (t.code == 40) knots.push_back(t.real);
        else if (t.code == 41) weights.push_back(t.real);
        else if (t.code == 10) ctrl.push_back({t.point[0], t.point[1]});
    }
    const size_t n = ctrl.size(), p = static_cast<size_t>(degree);
    // A clamped count is needed: degree 3 with 4 control points needs 8 knots.
    if (degree < 1 || degree > 25 || n < p + 1 || knots.size() != n + p + 1) return false;
    // Missing or miscounted weights make the spline non-rational.
    if (weights.size() != n) weights.assign(n, 1.0);
    // Knots must not decrease; the negated test also rejects NaN.
    for (size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1])) return false;
    // Weights must be positive; zero, negatives and NaN are rejected.
    for (double w : weights)
        if (!(w > 0)) return false;
    // de Boor's algorithm in homogeneous coordinates (rational splines too).
    auto at = [&](double u) {
        // Finds span k with knots[k] <= u < knots[k+1], held within p..n-1, so u equal to the last
        // knot falls in the last span.
        size_t k = p;
        while (k + 1 < n && u >= knots[k + 1]) ++k;
        struct H { double x, y, w; };
        std::vector<H> d(p + 1);
        for (size_t j = 0; j <= p; ++j) {
            // The p+1 control points affecting span k are k-p through k, scaled by their weights.
            const size_t i = j + k - p;
            d[j] = {ctrl[i].x * weights[i], ctrl[i].y * weights[i], weights[i]};
        }
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const double lo = knots[j + k - p], hi = knots[j + 1 + k - r];
                // A zero-length knot interval takes the left point rather than dividing by zero.
                const double a = hi > lo ? (u - lo) / (hi - lo) : 0.0;
                d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                        (1 - a) * d[j - 1].w + a * d[j].w};
            }
        // Dividing by the weight leaves homogeneous space.
        return JdGePoint2d{d[p].x / d[p].w, d[p].y / d[p].w};
    };
    size_t spans = 0;
    // Counts non-empty spans in the domain knots[p]..knots[n]; repeated knots add none.
    for (size_t k = p; k < n; ++k) spans += knots[k + 1] > knots[k];
    if (spans == 0) return false;
    // Samples per span, keeping the whole chain within a few thousand segments.
    const size_t per = std::max<size_t>(2, std::min<size_t>(32, 4096 / spans));
    // The chain starts at the first domain knot, which first reports for end snapping.
    JdGePoint2d prev = at(knots[p]);
    first = prev;
    for (size_t k = p; k < n; ++k) {
        if (!(knots[k + 1] > knots[k])) continue;
        for (size_t m = 1; m <= per; ++m) {
            // The last sample uses the knot itself so consecutive spans join without rounding
            // gaps.
            const double u = m == per ? knots[k + 1] : knots[k] + (knots[k + 1] - knots[k]) * m / per;
            const JdGePoint2d q = at(u);
            jdgeAddSegment(out, prev, q);
            prev = q;
        }
    }
    last = prev;
    return true;
}

// Walks one entity, descending into block references, and appends one snap source per entity
// reached; m_open holds the block records of the references being expanded.
class Builder {
public:
    Builder(const JdDbDatabase& db, std::vector<JdGeSnapSource>& out) : m_db(db), m_out(out) {}

    // t maps coordinates into the top entity's space and applies only when placed is true; depth
    // counts the references passed through.
    void entity(JdDbObjectId id, const JdGeTransform2d& t, bool placed, int depth) {
        const JdDbObject* obj = m_db.object(id);
        // A missing, erased or non-entity object adds nothing.
        if (!obj || obj->isErased() || !obj->isEntity()) return;
        const std::wstring& type = obj->dxfName();
        const JdDbTags tags = obj->getTags();
        JdGeSnapSource s;
        // Block references build their own sources and recurse, so they skip the emit at the end.
        if (type == L"INSERT") return insert(id, tags, t, placed, depth);
        if (type == L"POINT") {
            s.nodes.push_back(pt3(tags, 10));
        } else if (type == L"TEXT" || type == L"ATTDEF" || type == L"ATTRIB") {
            // Justified text is placed by its alignment point.
            const bool justified = integer(tags, 72) != 0 || integer(tags, type == L"TEXT" ? 73 : 74) != 0;
            // Justified text (group 72 or 73/74 nonzero) uses point 11 when present, else 10.
            s.inserts.push_back(pt3(tags, justified && find(tags, 11) ? 11 : 10));
            // The shape result is ignored, so the insertion point is kept even without an outline.
            jdgeEntityShape(m_db, id, tags, s.touch);
        } else if (type == L"MTEXT") {
            s.inserts.push_back(pt3(tags, 10));
            jdgeEntityShape(m_db, id, tags, s.touch);
        } else if (type == L"LINE") {
            const JdGeSnapPoint a = pt3(tags, 10), b = pt3(tags, 11);
            // A line's elevation is the average of its ends' z values.
            s.z = (a.z + b.z) / 2;
            jdgeAddSegment(s.curve, {a.x, a.y}, {b.x, b.y});
            s.ends = {a, b};
            s.mids = {{(a.x + b.x) / 2, (a.y + b.y) / 2, s.z}};
        } else if (type == L"ARC" || type == L"CIRCLE") {
            // Seen from below (a mirrored drawing's normal -z) the plan shape
            // is mirrored and the elevation counts downwards.
            const JdDbTag* n = find(tags, 210);
            const bool below = n && std::fabs(n->point[0]) < 1e-9 && std::fabs(n->point[1]) < 1e-9 && n->point[2] < 0;
            // Seen from below, the elevation is stored negated.
            s.z = below ? -pt3(tags, 10).z : pt3(tags, 10).z;
            // Arcs and circles tilted out of plan, or without a shape, add nothing.
            if ((!upright(tags) && !below) || !jdgeEntityShape(m_db, id, tags, s.curve)) return;
            curveFeatures(s, true);
        } else if (type == L"ELLIPSE") {
            if (!upright(tags) || !jdgeEntityShape(m_db, id, tags, s.curve)) return;
            s.z = pt3(tags, 10).z;
            ellipseFeatures(tags, s);
        } else if (type == L"LWPOLYLINE" || type == L"POLYLINE") {
            if (!upright(tags) || !jdgeEntityShape(m_db, id, tags, s.curve)) return;
            // LWPOLYLINE elevation is group 38 (default 0); POLYLINE uses the z of group 10.
            s.z = type == L"LWPOLYLINE" ? real(tags, 38, 0) : pt3(tags, 10).z;
            // Segment ends are the vertices as stored; a bulge's arc would round them.
            curveFeatures(s, false, false);
            // Vertices as stored: every group 10 of an LWPOLYLINE, or each VERTEX sub-entity whose
            // group 70 lacks bit 16.
            std::vector<JdGeSnapPoint> ends;
            if (type == L"LWPOLYLINE") {
                for (const JdDbTag& t : tags)
                    if (t.code == 10) ends.push_back({t.point[0], t.point[1], s.z});
            } else {
                for (JdDbObjectId sub : m_db.subEntities(id)) {
                    const JdDbObject* v = m_db.object(sub);
                    if (!v || v->isErased() || v->dxfName() != L"VERTEX") continue;
                    const JdDbTags vt = v->getTags();
                    if (!(integer(vt, 70) & 16)) ends.push_back(pt3(vt, 10));
                }
            }
            // Appended after the ends added by curveFeatures.
            s.ends.insert(s.ends.end(), ends.begin(), ends.end());
        } else if (type == L"SPLINE") {
            JdGePoint2d first{}, last{};
            // The sampled control-point curve is tried first; the entity's own shape is the
            // fallback.
            if (!splineCurve(tags, s.curve, first, last)) {
                // Fit points alone: the curve through them.
                s.curve.clear();
                if (!jdgeEntityShape(m_db, id, tags, s.curve) || s.curve.empty()) return;
                first = s.curve.front().p0;
                // A single-point shape ends at its p0; otherwise the last primitive's p1 is the
                // end.
                last = s.curve.back().kind == JdGePrim::Point ? s.curve.back().p0 : s.curve.back().p1;
            }
            if (!(integer(tags, 70) & 3)) {  // neither closed nor periodic
                // Spline ends are given elevation 0.
                s.ends.push_back(at(first, 0));
                s.ends.push_back(at(last, 0));
            }
        } else if (type == L"SOLID" || type == L"TRACE" || type == L"3DFACE") {
            if (!jdgeEntityShape(m_db, id, tags, s.curve)) return;
            s.z = pt3(tags, 10).z;
            curveFeatures(s, false);
            s.mids.clear();
        } else if (type == L"XLINE" || type == L"RAY") {
            if (!jdgeEntityShape(m_db, id, tags, s.curve)) return;
            s.z = pt3(tags, 10).z;
            // A ray snaps to its base point; an xline has no end.
            if (type == L"RAY") s.ends.push_back(pt3(tags, 10));
        } else {
            // Any other entity type adds nothing.
            return;
        }
        emit(std::move(s), t, placed);
    }

private:
    // Moves a source through the transform of the references around it.
    void emit(JdGeSnapSource s, const JdGeTransform2d& t, bool placed) {
        // Unplaced sources keep their coordinates as stored.
        if (placed) {
            JdGeShape moved, touch;
            jdgeTransformShape(s.curve, t, moved);
            jdgeTransformShape(s.touch, t, touch);
            s.curve = std::move(moved);
            s.touch = std::move(touch);
            // Only x and y are transformed; each point keeps its z.
            for (auto* v : {&s.ends, &s.mids, &s.centres, &s.quadrants, &s.nodes, &s.inserts})
                for (JdGeSnapPoint& p : *v) {
                    const JdGePoint2d q = t.apply({p.x, p.y});
                    p.x = q.x;
                    p.y = q.y;
                }
        }
        m_out.push_back(std::move(s));
    }

    void insert(JdDbObjectId id, const JdDbTags& tags, const JdGeTransform2d& t, bool placed, int depth) {
        JdGeSnapSource own;
        // The reference's own source holds its insertion point and the placement points of its
        // attributes.
        own.inserts.push_back(pt3(tags, 10));
        jdgeEntityShape(m_db, id, tags, own.touch);
        for (JdDbObjectId sub : m_db.subEntities(id)) {
            const JdDbObject* a = m_db.object(sub);
            if (a && !a->isErased() && a->dxfName() == L"ATTRIB") {
                const JdDbTags at = a->getTags();
                const bool justified = integer(at, 72) != 0 || integer(at, 74) != 0;
                own.inserts.push_back(pt3(at, justified && find(at, 11) ? 11 : 10));
            }
        }
        // Emitted before descending, so it is kept even when expansion stops below.
        emit(own, t, placed);
        // References past the depth limit, or tilted out of plan, are not expanded.
        if (depth >= kMaxDepth || !upright(tags)) return;
        const JdDbTag* name = find(tags, 2);
        if (!name) return;
        const JdDbObjectId rec = m_db.tableRecord(L"BLOCK_RECORD", name->text);
        if (rec.isNull()) return;
        // A block already being expanded higher up would recurse forever, so it is skipped.
        for (uint32_t open : m_open)
            if (open == rec.slot) return;  // a block inside itself
        JdGeSnapPoint base{};
        const JdDbObjectId begin = m_db.blockBegin(rec);
        // The block's base point is group 10 of its begin object, or zero without one.
        if (const JdDbObject* b = begin.isNull() ? nullptr : m_db.object(begin)) base = pt3(b->getTags(), 10);
        const JdGeSnapPoint ins = pt3(tags, 10);
        // Combines a shift by minus the base point with scales 41 and 42, rotation 50 (degrees
        // turned to radians, so 90 gives π/2) and the insertion point.
        const JdGeTransform2d local =
            JdGeTransform2d::scaleRotateMove(real(tags, 41, 1), real(tags, 42, 1), real(tags, 50, 0) * kPi / 180,
                                             ins.x, ins.y)
                .compose(JdGeTransform2d{1, 0, 0, 1, -base.x, -base.y});
        // Nested references stack onto the transform from enclosing ones; the top reference uses
        // its own alone.
        const JdGeTransform2d whole = placed ? t.compose(local) : local;
        // Pushed only for the recursion and popped after, so only enclosing references block a
        // repeat; sibling references to the same block still expand.
        m_open.push_back(rec.slot);
        for (JdDbObjectId inner : m_db.blockEntities(rec)) entity(inner, whole, true, depth + 1);
        m_open.pop_back();
    }

    const JdDbDatabase& m_db;
    std::vector<JdGeSnapSource>& m_out;
    // Slots of the block records on the current expansion path.
    std::vector<uint32_t> m_open;
};

}  // namespace

// One id can yield several sources (a reference plus its nested entities); they are appended to
// out, which is not cleared.
void jdgeSnapSources(const JdDbDatabase& db, JdDbObjectId id, std::vector<JdGeSnapSource>& out) {
    Builder(db, out).entity(id, JdGeTransform2d{}, false, 0);
}

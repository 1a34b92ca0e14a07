// The plan shapes of drawing entities, read from their stored groups: the
// one place that knows how each entity kind is drawn (see jdgeometry.h).
// Arcs, circles and ellipses are taken in their own plane seen from above
// with a normal along +z or -z (the -z case mirrors x); other tilted planes
// use their extents box.
#include <cmath>

#include "jddbdatabase.h"
#include "jdgeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFar = 1e12;  // reach of unbounded lines

using jddbtags::find;
using jddbtags::real;
using jddbtags::integer;
JdGePoint2d pt(const JdDbTags& tags, int code) {
    const JdDbTag* t = find(tags, code);
    return t ? JdGePoint2d{t->point[0], t->point[1]} : JdGePoint2d{};
}
JdGePoint2d pt(const JdDbTag& t) { return {t.point[0], t.point[1]}; }

// The extrusion direction's sign: +1 for +z, -1 for -z, 0 for a tilted plane.
int planeSign(const JdDbTags& tags) {
    const JdDbTag* n = find(tags, 210);
    if (!n) return 1;
    if (std::fabs(n->point[0]) > 1e-9 || std::fabs(n->point[1]) > 1e-9) return 0;
    return n->point[2] < 0 ? -1 : 1;
}

bool extentsBox(const JdDbObject& obj, JdGeShape& s) {
    JdDbExtents e;
    if (!obj.getExtents(e) || !e.valid) return false;
    if (e.min.x == e.max.x && e.min.y == e.max.y) jdgeAddPoint(s, {e.min.x, e.min.y});
    else jdgeAddBox(s, {e.min.x, e.min.y}, {e.max.x, e.max.y});
    return true;
}

// A chain of vertices with bulges, closed or not.
void addPolyline(JdGeShape& s, const std::vector<std::pair<JdGePoint2d, double>>& v, bool closed) {
    if (v.size() == 1) jdgeAddPoint(s, v[0].first);
    for (size_t i = 0; i + 1 < v.size(); ++i) jdgeAddBulgeSegment(s, v[i].first, v[i + 1].first, v[i].second);
    if (closed && v.size() > 2) jdgeAddBulgeSegment(s, v.back().first, v.front().first, v.back().second);
}

}  // namespace

bool jdgeEntityShape(const JdDbDatabase& db, JdDbObjectId id, JdGeShape& s) {
    const JdDbObject* obj = db.object(id);
    if (!obj || !obj->isEntity()) return false;
    return jdgeEntityShape(db, id, obj->getTags(), s);
}

bool jdgeEntityShape(const JdDbDatabase& db, JdDbObjectId id, const JdDbTags& tags, JdGeShape& s) {
    const JdDbObject* obj = db.object(id);
    if (!obj || !obj->isEntity()) return false;
    const std::wstring& type = obj->dxfName();
    s.clear();
    if (type == L"LINE") {
        jdgeAddSegment(s, pt(tags, 10), pt(tags, 11));
    } else if (type == L"POINT") {
        jdgeAddPoint(s, pt(tags, 10));
    } else if (type == L"CIRCLE" || type == L"ARC") {
        const int sign = planeSign(tags);
        if (sign == 0) return extentsBox(*obj, s);
        JdGePoint2d c = pt(tags, 10);
        double a0 = type == L"ARC" ? real(tags, 50, 0) * kPi / 180 : 0.0;
        double a1 = type == L"ARC" ? real(tags, 51, 0) * kPi / 180 : 0.0;
        if (sign < 0) {
            // Seen from above, a -z plane mirrors x and turns the arc round.
            c.x = -c.x;
            const double m0 = kPi - a1, m1 = kPi - a0;
            a0 = m0;
            a1 = m1;
        }
        jdgeAddArc(s, c, real(tags, 40, 0), a0, a1);
    } else if (type == L"ELLIPSE") {
        if (planeSign(tags) != 1) return extentsBox(*obj, s);
        jdgeAddEllipse(s, pt(tags, 10), pt(tags, 11), real(tags, 40, 1), real(tags, 41, 0), real(tags, 42, 2 * kPi));
    } else if (type == L"LWPOLYLINE") {
        if (planeSign(tags) != 1) return extentsBox(*obj, s);
        std::vector<std::pair<JdGePoint2d, double>> v;
        for (const JdDbTag& t : tags) {
            if (t.code == 10) v.push_back({pt(t), 0.0});
            else if (t.code == 42 && !v.empty()) v.back().second = t.real;
        }
        addPolyline(s, v, (integer(tags, 70) & 1) != 0);
    } else if (type == L"POLYLINE") {
        std::vector<std::pair<JdGePoint2d, double>> v;
        for (JdDbObjectId sub : db.subEntities(id)) {
            const JdDbObject* vo = db.object(sub);
            if (!vo || vo->isErased() || vo->dxfName() != L"VERTEX") continue;
            const JdDbTags vt = vo->getTags();
            if (integer(vt, 70) & 16) continue;  // a spline's frame point, not on the curve
            v.push_back({pt(vt, 10), real(vt, 42, 0)});
        }
        if (v.empty()) return false;
        addPolyline(s, v, (integer(tags, 70) & 1) != 0);
    } else if (type == L"SPLINE") {
        std::vector<std::pair<JdGePoint2d, double>> fit, control;
        for (const JdDbTag& t : tags) {
            if (t.code == 11) fit.push_back({pt(t), 0.0});
            else if (t.code == 10) control.push_back({pt(t), 0.0});
        }
        addPolyline(s, fit.empty() ? control : fit, (integer(tags, 70) & 1) != 0);
    } else if (type == L"XLINE" || type == L"RAY") {
        const JdGePoint2d p = pt(tags, 10), d = pt(tags, 11);
        const double len = std::hypot(d.x, d.y);
        if (len == 0) return false;
        const JdGePoint2d far{p.x + d.x / len * kFar, p.y + d.y / len * kFar};
        const JdGePoint2d back{p.x - d.x / len * kFar, p.y - d.y / len * kFar};
        jdgeAddSegment(s, type == L"RAY" ? p : back, far);
    } else if (type == L"SOLID" || type == L"TRACE" || type == L"3DFACE") {
        // SOLID and TRACE store their corners in a zig-zag order.
        const bool zig = type != L"3DFACE";
        const JdGePoint2d c[4] = {pt(tags, 10), pt(tags, 11), pt(tags, zig ? 13 : 12), pt(tags, zig ? 12 : 13)};
        for (int i = 0; i < 4; ++i) jdgeAddSegment(s, c[i], c[(i + 1) % 4]);
    } else {
        return extentsBox(*obj, s);
    }
    return !s.empty();
}

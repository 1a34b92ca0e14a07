// Express-tools geometry: vectors and angles, arcs and bulges, ellipses,
// extents of entities, lists and sets, points inside polygons and where
// curves cross, coordinate-system transformations, text boxes, the view,
// and the point lists of drawing objects.
//
// Points are lists of two or three numbers (a 2D point has z 0); where a
// result point follows point arguments it has two coordinates when one of
// them had two. An "entity" argument is an entity name or an entity data
// list (as ENTGET gives it). Entity data is read through the ENTGET built-in
// and text boxes through TEXTBOX (znAcetCall); plan curves come from the
// host's geometry folder (jdgeometry.h, jdgecurves.h), coordinate systems
// from the host's TRANS call. Entity data keeps arc and text angles in
// degrees, as the drawing file does. Every helper is linear in its input
// (the crossing sweep is n log n plus the pairs whose boxes overlap, see
// crossingPairs).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "jddb.h"
#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdedview.h"
#include "jdgecurves.h"
#include "jdgeometry.h"
#include "jdss.h"
#include "jdutil.h"
#include "znlspacet.h"
#include "znlspacetgeom.h"
#include "znlspbuiltin.h"
#include "znlspcoordsys.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The default greatest distance between a curve and the chords that stand
// for it, as a part of its (major) radius.
constexpr double kChordError = 1e-3;
// No curve is cut into more chords than this, whatever error is asked.
constexpr int kMaxChords = 100000;

// --- vectors ----------------------------------------------------------------------

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 fromArray(const double p[3]) { return {p[0], p[1], p[2]}; }

// Relative tolerance of coordinate comparisons.
constexpr double kRelTol = 1e-10;

bool unitOf(V3 v, V3& out) {
    const double l = length(v);
    if (!(l > 0) || !std::isfinite(l)) return false;
    out = v * (1 / l);
    return true;
}

// Entity data keeps the angles of arcs, texts and block references (groups
// 50 and 51) in degrees, as the drawing file does.
double radians(double degrees) { return degrees * kPi / 180; }

double normAngle(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    return a;
}

// The X axis of an object coordinate system by the arbitrary-axis rule: the
// world Y axis crossed with the normal when the normal is near the world Z
// axis (both x and y under 1/64), else the world Z axis crossed with it.
V3 arbitraryX(V3 n) {
    constexpr double limit = 1.0 / 64.0;
    V3 x = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? cross({0, 1, 0}, n) : cross({0, 0, 1}, n);
    V3 u;
    return unitOf(x, u) ? u : V3{1, 0, 0};
}

// An object coordinate system: axes in world coordinates.
struct Ocs {
    V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    explicit Ocs(V3 normal = {0, 0, 1}) {
        if (!unitOf(normal, z)) z = {0, 0, 1};
        x = arbitraryX(z);
        y = cross(z, x);
    }
    V3 toWorld(V3 p) const { return x * p.x + y * p.y + z * p.z; }
    V3 toOcs(V3 p) const { return {dot(p, x), dot(p, y), dot(p, z)}; }
};

// --- values -----------------------------------------------------------------------

ZnLspNode* pointNode(V3 p, int dim = 3) {
    const double a[3] = {p.x, p.y, p.z};
    return dim == 2 ? ZnLspNode::createListNodePnt2D(a) : ZnLspNode::create3DPointNode(a);
}

ZnLspNode* pointsNode(const std::vector<V3>& pts, int dim = 3) {
    ZnAcetList out;
    for (const V3& p : pts) out.add(pointNode(p, dim));
    return out.take();
}

ZnLspNode* boxNode(V3 lo, V3 hi) {
    ZnAcetList out;
    out.add(pointNode(lo));
    out.add(pointNode(hi));
    return out.take();
}

// --- arguments --------------------------------------------------------------------

bool argPoint(ZnLspArgument& args, size_t i, V3& p, int& dim, ZnLspErrorObjectNode& err) {
    double a[3];
    int d = 0;
    if (!znArgPoint(args, i, a, d, err)) return false;
    p = fromArray(a);
    if (d == 2) dim = 2;
    return true;
}
bool argPoint(ZnLspArgument& args, size_t i, V3& p, ZnLspErrorObjectNode& err) {
    int dim = 3;
    return argPoint(args, i, p, dim, err);
}

// A list of points; `dim` becomes 2 when any of them is 2D.
bool pointList(const ZnLspNode* n, std::vector<V3>& pts, int& dim, ZnLspErrorObjectNode& err) {
    if (n->IsLspFalse()) return true;
    if (!n->isListp(true, &err)) return false;
    const auto* list = static_cast<const ZnLspListNode*>(n);
    pts.reserve(list->length());
    for (size_t i = 0; i < list->length(); ++i) {
        double a[3];
        int d = 0;
        if (!list->item(i)->isPointp(a, d, &err)) return false;
        if (d == 2) dim = 2;
        pts.push_back(fromArray(a));
    }
    return true;
}

resbuf systemCode(short code) {
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = code;
    return rb;
}

bool trans(V3 p, const resbuf& from, const resbuf& to, bool displacement, V3& out) {
    const double a[3] = {p.x, p.y, p.z};
    double r[3];
    if (jdedTrans(a, &from, &to, displacement ? 1 : 0, r) != JdNormal) return false;
    out = fromArray(r);
    return true;
}
bool ucsToWorld(V3 p, V3& out, bool displacement = false) {
    return trans(p, systemCode(1), systemCode(0), displacement, out);
}
bool worldToUcs(V3 p, V3& out, bool displacement = false) {
    return trans(p, systemCode(0), systemCode(1), displacement, out);
}

// --- entity data ------------------------------------------------------------------

// An entity's data list, from its name (through ENTGET) or given as a list,
// indexed once by group code.
class EntData {
public:
    // False with an error for an argument of another kind; false without
    // one when the name is stale or the entity erased.
    bool read(ZnLspNode* n, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
        if (asEntityNode(n)) {
            ZnLspNode* got = znAcetCall("ENTGET", {n}, env, err);
            if (!got) return false;
            m_list.reset(got);
        } else if (n->IsList() && !n->IsLspFalse()) {
            m_list.reset(n->AddRef());
        } else {
            return znFailType(err, TE_ENTITYP, n), false;
        }
        if (m_list->IsLspFalse()) return false;
        const auto* list = static_cast<const ZnLspListNode*>(m_list.get());
        m_groups.reserve(list->length());
        for (size_t i = 0; i < list->length(); ++i) {
            const ZnLspNode* item = list->item(i);
            if (!item->IsList() || item->IsLspFalse()) continue;
            const auto* el = static_cast<const ZnLspListNode*>(item);
            long long code = 0;
            if (el->length() < 2 || !el->first()->IsInteger() || !el->first()->isFixNump(code, nullptr)) continue;
            const ZnLspNode* value = nullptr;
            if (el->length() == 3 && el->item(1)->IsDot()) {
                value = el->item(2);
            } else {
                m_keep.emplace_back(el->tailFrom(1));
                value = m_keep.back().get();
            }
            m_groups.push_back({static_cast<int>(code), value});
        }
        if (const ZnLspNode* t = find(0)) {
            JdString type;
            if (t->isStringp(type, nullptr)) m_type = type.kwszPtr();
        }
        if (const ZnLspNode* e = find(-1)) m_haveName = e->isEntityp(m_name, nullptr);
        return true;
    }

    const std::wstring& type() const { return m_type; }
    bool is(const wchar_t* type) const { return m_type == type; }
    bool haveName() const { return m_haveName; }
    const long* name() const { return m_name; }
    ZnLspNode* list() const { return m_list.get(); }

    const ZnLspNode* find(int code) const {
        for (const Group& g : m_groups)
            if (g.code == code) return g.value;
        return nullptr;
    }
    V3 point(int code, V3 fallback = {}) const {
        const ZnLspNode* v = find(code);
        double a[3];
        int dim = 0;
        return v && v->isPointp(a, dim, nullptr) ? fromArray(a) : fallback;
    }
    double real(int code, double fallback = 0) const {
        const ZnLspNode* v = find(code);
        double r;
        return v && v->isNumberp(r, nullptr) ? r : fallback;
    }
    long integer(int code, long fallback = 0) const {
        const ZnLspNode* v = find(code);
        long long i;
        return v && v->isFixNump(i, nullptr) ? static_cast<long>(i) : fallback;
    }
    // Every value of a repeated point group, in order.
    std::vector<V3> points(int code) const {
        std::vector<V3> out;
        for (const Group& g : m_groups) {
            double a[3];
            int dim = 0;
            if (g.code == code && g.value->isPointp(a, dim, nullptr)) out.push_back(fromArray(a));
        }
        return out;
    }
    // Calls visit(code, value) for every group in order.
    template <class Visit>
    void forEach(Visit visit) const {
        for (const Group& g : m_groups) visit(g.code, g.value);
    }
    V3 normal() const { return point(210, {0, 0, 1}); }

private:
    struct Group {
        int code;
        const ZnLspNode* value;  // borrowed from m_list or m_keep
    };
    ZnLspNodeRef m_list;
    std::vector<ZnLspNodeRef> m_keep;
    std::vector<Group> m_groups;
    long m_name[2] = {0, 0};
    bool m_haveName = false;
    std::wstring m_type;
};

// The entity argument i; a stale name gives false without an error (the
// built-in then answers nil).
bool argEnt(ZnLspArgument& args, size_t i, EntData& d, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return d.read(args.getArgEx(i), env, err);
}

// --- curves -----------------------------------------------------------------------

// How many chords stand for an arc of the radius and included angle so that
// none is further than `error` from the arc.
int chordCount(double radius, double angle, double error) {
    angle = std::fabs(angle);
    if (!(radius > 0) || !(angle > 0)) return 1;
    if (!(error > 0) || error >= radius) error = radius * kChordError;
    const double step = 2 * std::acos(1 - error / radius);
    const double n = std::ceil(angle / step);
    return n < 1 ? 1 : n > kMaxChords ? kMaxChords : static_cast<int>(n);
}

// Points of an arc in its plane (centre, radius and angles in the plane's
// own coordinates) from `a0` through `sweep` radians, end points included.
void arcPoints(const Ocs& ocs, V3 centre, double r, double a0, double sweep, double error, std::vector<V3>& out,
               bool skipFirst = false) {
    const int n = chordCount(r, sweep, error);
    for (int i = skipFirst ? 1 : 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back(ocs.toWorld({centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z}));
    }
}

// The arc of a bulged segment in the plane: centre, radius, start angle and
// signed sweep (positive counter-clockwise); false for a straight one.
struct BulgeArc {
    V3 centre;
    double radius = 0, start = 0, sweep = 0;
};
bool bulgeArc(V3 a, V3 b, double bulge, BulgeArc& arc) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    if (bulge == 0 || !(d > 0) || !std::isfinite(bulge)) return false;
    const double s = d * (1 - bulge * bulge) / (4 * bulge);
    arc.centre = {(a.x + b.x) / 2 - dy / d * s, (a.y + b.y) / 2 + dx / d * s, a.z};
    arc.radius = d * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    arc.start = std::atan2(a.y - arc.centre.y, a.x - arc.centre.x);
    arc.sweep = 4 * std::atan(bulge);
    return true;
}

// Arguments (p1 p2 bulge) as the arc of the segment; `dim` is the smaller of
// the points' dimensions. False with `err` set when an argument is wrong,
// false alone when the segment is straight.
bool argSegmentArc(ZnLspArgument& args, BulgeArc& arc, int& dim, ZnLspErrorObjectNode& err) {
    V3 a, b;
    double bulge;
    if (!argPoint(args, 0, a, dim, err) || !argPoint(args, 1, b, dim, err) || !znArgReal(args, 2, bulge, err))
        return false;
    return bulgeArc(a, b, bulge, arc);
}

// The signed included angle of the arc from p1 through p2 to p3 in the XY
// plane (positive counter-clockwise); false when the points are in a line.
bool threePointSweep(V3 p1, V3 p2, V3 p3, double& sweep) {
    const double turn = (p2.x - p1.x) * (p3.y - p2.y) - (p2.y - p1.y) * (p3.x - p2.x);
    const V3 u = p1 - p2, v = p3 - p2;
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    if (!(lu > 0) || !(lv > 0)) return false;
    const double scale = lu * lv;
    if (std::fabs(turn) <= kRelTol * scale) return false;
    const double inscribed = std::atan2(std::fabs(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y);
    const double magnitude = kTwoPi - 2 * inscribed;
    sweep = turn > 0 ? magnitude : -magnitude;
    return true;
}

// An ellipse's data: centre, major axis, minor axis (world vectors) and its
// parameter range.
struct Ellipse {
    V3 centre, major, minor, normal{0, 0, 1};
    double ratio = 1, t0 = 0, t1 = kTwoPi;
    V3 at(double t) const { return centre + major * std::cos(t) + minor * std::sin(t); }
    double sweep() const {
        double s = t1 - t0;
        while (s <= 0) s += kTwoPi;
        return s > kTwoPi ? kTwoPi : s;
    }
    bool whole() const { return std::fabs(sweep() - kTwoPi) < 1e-9; }
};
bool ellipseOf(const EntData& d, Ellipse& e) {
    if (!d.is(L"ELLIPSE")) return false;
    e.centre = d.point(10);
    e.major = d.point(11);
    e.ratio = d.real(40, 1);
    e.t0 = d.real(41, 0);
    e.t1 = d.real(42, kTwoPi);
    if (!unitOf(d.normal(), e.normal) || !(length(e.major) > 0)) return false;
    e.minor = cross(e.normal, e.major) * e.ratio;
    return true;
}

double ellipseAngleOf(double angle, double ratio) {
    return normAngle(std::atan2(std::sin(angle), ratio * std::cos(angle)));
}
double angleOfEllipseAngle(double param, double ratio) {
    return normAngle(std::atan2(ratio * std::sin(param), std::cos(param)));
}

std::vector<V3> ellipsePoints(const Ellipse& e, double error) {
    const double r = length(e.major);
    const int n = chordCount(r, e.sweep(), error > 0 ? error : r * kChordError);
    std::vector<V3> out;
    out.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) out.push_back(e.at(e.t0 + e.sweep() * i / n));
    return out;
}

// An ellipse as a chain of arcs: each span's arc passes through the ends and
// the middle of the span. Vertices in the ellipse's own coordinate system,
// with the bulge of the arc that starts there (0 at the last).
struct Vertex {
    V3 p;
    double bulge = 0;
};
std::vector<Vertex> ellipseArcs(const Ellipse& e, int spans) {
    if (spans <= 0) spans = 16;
    const int n = std::max(2, static_cast<int>(std::ceil(spans * e.sweep() / kTwoPi)));
    const Ocs ocs(e.normal);
    std::vector<Vertex> out;
    const double step = e.sweep() / n;
    for (int i = 0; i < n; ++i) {
        const double t = e.t0 + step * i;
        const V3 a = ocs.toOcs(e.at(t)), m = ocs.toOcs(e.at(t + step / 2)), b = ocs.toOcs(e.at(t + step));
        double sweep = 0;
        const double bulge = threePointSweep(a, m, b, sweep) ? std::tan(sweep / 4) : 0;
        out.push_back({a, bulge});
    }
    out.push_back({ocs.toOcs(e.at(e.t0 + e.sweep())), 0});
    return out;
}

// Vertices of a polyline (LWPOLYLINE or POLYLINE) in world coordinates,
// with bulges, whether it is closed, and its plane.
struct Pline {
    std::vector<Vertex> vertices;  // in the plane's coordinates
    bool closed = false;
    bool planar = true;  // 2D: vertices in the OCS of `ocs`
    Ocs ocs;
};
bool plineOf(const EntData& d, Pline& pl, ZnLspEnv& env) {
    if (d.is(L"LWPOLYLINE")) {
        pl.ocs = Ocs(d.normal());
        const double elevation = d.real(38, 0);
        pl.closed = (d.integer(70, 0) & 1) != 0;
        d.forEach([&](int code, const ZnLspNode* v) {
            double a[3];
            int dim = 0;
            if (code == 10 && v->isPointp(a, dim, nullptr)) pl.vertices.push_back({{a[0], a[1], elevation}, 0});
            else if (code == 42 && !pl.vertices.empty()) v->isNumberp(pl.vertices.back().bulge, nullptr);
        });
        return true;
    }
    if (!d.is(L"POLYLINE") || !d.haveName()) return false;
    const long flags = d.integer(70, 0);
    pl.closed = (flags & 1) != 0;
    pl.planar = (flags & (8 | 16 | 64)) == 0;
    pl.ocs = pl.planar ? Ocs(d.normal()) : Ocs();
    const double elevation = d.point(10).z;
    jds_name at = {d.name()[0], d.name()[1]};
    jds_name next;
    while (jddbEntNext(at, next) == JdNormal) {
        at[0] = next[0];
        at[1] = next[1];
        ZnLspNodeRef name(ZnLspNode::createEntityNameNode(next));
        ZnLspErrorObjectNode quiet;
        EntData v;
        if (!v.read(name.get(), env, quiet) || !v.is(L"VERTEX")) break;
        if (v.integer(70, 0) & 16) continue;  // spline frame points are not on the curve
        Vertex vx{v.point(10), v.real(42, 0)};
        if (pl.planar) vx.p.z = elevation;
        pl.vertices.push_back(vx);
    }
    return true;
}

// The points along a polyline in world coordinates, arcs cut into chords
// no further than `error` from them (0: a thousandth of each arc's radius).
std::vector<V3> plinePoints(const Pline& pl, double error, bool densify) {
    std::vector<V3> out;
    const size_t n = pl.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex& v = pl.vertices[i];
        if (out.empty() || !densify) out.push_back(pl.ocs.toWorld(v.p));
        const bool hasNext = i + 1 < n || (pl.closed && n > 1);
        if (!hasNext) break;
        const Vertex& w = pl.vertices[(i + 1) % n];
        BulgeArc arc;
        if (densify && pl.planar && bulgeArc(v.p, w.p, v.bulge, arc)) {
            arcPoints(pl.ocs, arc.centre, arc.radius, arc.start, arc.sweep, error, out, true);
            out.back() = pl.ocs.toWorld(w.p);  // the end exactly
        } else if (densify) {
            out.push_back(pl.ocs.toWorld(w.p));
        }
    }
    if (!densify && pl.closed && n > 1) out.push_back(pl.ocs.toWorld(pl.vertices[0].p));
    return out;
}

// The points of an object: its defining curve cut into chords (lines,
// arcs, circles, polylines, ellipses), a spline's fit points (else its
// control points), a point's location; anything else the corners of its
// plan shape from the host's geometry (a text's or block reference's box).
bool objectPoints(const EntData& d, double error, std::vector<V3>& out, ZnLspEnv& env) {
    if (d.is(L"LINE")) {
        out = {d.point(10), d.point(11)};
        return true;
    }
    if (d.is(L"POINT")) {
        out = {d.point(10)};
        return true;
    }
    if (d.is(L"ARC") || d.is(L"CIRCLE")) {
        const Ocs ocs(d.normal());
        const double a0 = d.is(L"ARC") ? radians(d.real(50)) : 0;
        double sweep = d.is(L"ARC") ? normAngle(radians(d.real(51)) - a0) : kTwoPi;
        if (sweep == 0) sweep = kTwoPi;
        arcPoints(ocs, d.point(10), d.real(40), a0, sweep, error, out);
        return true;
    }
    Pline pl;
    if (plineOf(d, pl, env)) {
        out = plinePoints(pl, error, true);
        return !out.empty();
    }
    Ellipse e;
    if (ellipseOf(d, e)) {
        out = ellipsePoints(e, error);
        return true;
    }
    if (d.is(L"SPLINE")) {
        out = d.points(11);
        if (out.empty()) out = d.points(10);
        return !out.empty();
    }
    if (!d.haveName()) return false;
    const JdDbObjectId id = JdDbDatabase::idOfName(d.name());
    JdGeShape shape;
    if (id.isNull() || !jdgeEntityShape(*id.db, id, shape)) return false;
    const Ocs plan;
    for (const JdGePrim& p : shape) {
        switch (p.kind) {
        case JdGePrim::Point: out.push_back({p.p0.x, p.p0.y, 0}); break;
        case JdGePrim::Segment:
            if (out.empty() || out.back().x != p.p0.x || out.back().y != p.p0.y) out.push_back({p.p0.x, p.p0.y, 0});
            out.push_back({p.p1.x, p.p1.y, 0});
            break;
        case JdGePrim::Arc: arcPoints(plan, {p.c.x, p.c.y, 0}, p.r, p.a0, p.a1 - p.a0, error, out); break;
        }
    }
    return !out.empty();
}

// --- extents ----------------------------------------------------------------------

struct Box {
    V3 lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool valid = false;
    void add(V3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        valid = true;
    }
};

// A tolerance for comparing coordinates of the size of the box.
double fuzzOf(const Box& b) {
    if (!b.valid) return kRelTol;
    const double m = std::max({std::fabs(b.lo.x), std::fabs(b.lo.y), std::fabs(b.lo.z), std::fabs(b.hi.x),
                               std::fabs(b.hi.y), std::fabs(b.hi.z), 1.0});
    return m * kRelTol;
}

// The box of the point-list argument (invalid for nil); `dim` is the smallest
// dimension among the points.
bool argPointsBox(ZnLspArgument& args, Box& b, int& dim, ZnLspErrorObjectNode& err) {
    std::vector<V3> pts;
    if (!pointList(args.getArgEx(0), pts, dim, err)) return false;
    for (const V3& p : pts) b.add(p);
    return true;
}

// --- sweep for crossings ------------------------------------------------------------

// The pairs of primitives whose boxes overlap, found by a sweep along x:
// primitives sorted by their left edge, an active list dropped from as the
// sweep passes their right edge, and a y test before any pair is reported.
// O(n log n) plus the pairs whose x ranges overlap: linear for the shapes
// drawings hold (outlines, contours), where few segments share an x range;
// a pile of segments all spanning the same x range is the quadratic worst
// case of this sweep. `group` tells two shapes apart: with it, only pairs
// from different groups are reported.
struct PrimBox {
    double x0, x1, y0, y1;
    size_t index;
    int group;
};
template <class Visit>
void crossingPairs(std::vector<PrimBox>& boxes, bool twoGroups, Visit visit) {
    std::sort(boxes.begin(), boxes.end(), [](const PrimBox& a, const PrimBox& b) { return a.x0 < b.x0; });
    std::vector<const PrimBox*> active;
    for (const PrimBox& b : boxes) {
        size_t keep = 0;
        for (const PrimBox* a : active) {
            if (a->x1 < b.x0) continue;  // passed: dropped
            active[keep++] = a;
            if (twoGroups && a->group == b.group) continue;
            if (a->y1 < b.y0 || b.y1 < a->y0) continue;
            visit(*a, b);
        }
        active.resize(keep);
        active.push_back(&b);
    }
}

PrimBox primBox(const JdGePrim& p, size_t index, int group) {
    JdGeShape one{p};
    JdGePoint2d lo, hi;
    jdgeShapeBox(one, lo, hi);
    return {lo.x, hi.x, lo.y, hi.y, index, group};
}

// The plan primitives of an entity or of a list of points (a chain of
// segments, closed when asked).
bool planShape(const ZnLspNode* n, bool closed, JdGeShape& shape, ZnLspErrorObjectNode& err) {
    if (asEntityNode(n)) {
        long name[2];
        asEntityNode(n)->getEntityName(name);
        const JdDbObjectId id = JdDbDatabase::idOfName(name);
        return !id.isNull() && jdgeEntityShape(*id.db, id, shape);
    }
    std::vector<V3> pts;
    int dim = 3;
    if (!pointList(n, pts, dim, err)) return false;
    // Repeated points make no segment (a zero-length one would meet both
    // its neighbours away from their shared vertex).
    std::vector<V3> chain;
    chain.reserve(pts.size());
    for (const V3& p : pts)
        if (chain.empty() || chain.back().x != p.x || chain.back().y != p.y) chain.push_back(p);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        jdgeAddSegment(shape, {chain[i].x, chain[i].y}, {chain[i + 1].x, chain[i + 1].y});
    const bool open = chain.size() > 2 && (chain.back().x != chain[0].x || chain.back().y != chain[0].y);
    if (closed && open) jdgeAddSegment(shape, {chain.back().x, chain.back().y}, {chain[0].x, chain[0].y});
    return !shape.empty();
}

bool samePoint(JdGePoint2d a, JdGePoint2d b, double tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// The start and end points of a primitive.
JdGePoint2d primStart(const JdGePrim& p) {
    if (p.kind == JdGePrim::Arc) return {p.c.x + p.r * std::cos(p.a0), p.c.y + p.r * std::sin(p.a0)};
    return p.p0;
}
JdGePoint2d primEnd(const JdGePrim& p) {
    if (p.kind == JdGePrim::Arc) return {p.c.x + p.r * std::cos(p.a1), p.c.y + p.r * std::sin(p.a1)};
    return p.kind == JdGePrim::Segment ? p.p1 : p.p0;
}

// The points without repeats (within `tol`): sorted by x, each compared
// with the kept points whose x is within `tol` of it.
std::vector<JdGePoint2d> dedupe(std::vector<JdGePoint2d> pts, double tol) {
    std::sort(pts.begin(), pts.end(), [](JdGePoint2d a, JdGePoint2d b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<JdGePoint2d> out;
    for (const JdGePoint2d& p : pts) {
        bool seen = false;
        for (size_t k = out.size(); k-- > 0 && p.x - out[k].x <= tol;)
            if (samePoint(out[k], p, tol)) seen = true;
        if (!seen) out.push_back(p);
    }
    return out;
}

double shapeTol(const JdGeShape& s) {
    JdGePoint2d lo, hi;
    if (!jdgeShapeBox(s, lo, hi)) return kRelTol;
    return std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y), 1.0}) * 1e-9;
}

ZnLspNode* planPointsNode(const std::vector<JdGePoint2d>& pts) {
    ZnAcetList out;
    for (const JdGePoint2d& p : pts) out.add(pointNode({p.x, p.y, 0}));
    return out.take();
}

// --- built-ins: vectors -------------------------------------------------------------

// (acet-geom-cross-product v1 v2): the cross product of two vectors.
ZnLspNode* fnCrossProduct(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    if (!argPoint(args, 0, a, err) || !argPoint(args, 1, b, err)) return nullptr;
    return pointNode(cross(a, b));
}

// (acet-geom-delta-vector p1 p2): the vector from p1 to p2.
ZnLspNode* fnDeltaVector(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    int dim = 3;
    if (!argPoint(args, 0, a, dim, err) || !argPoint(args, 1, b, dim, err)) return nullptr;
    return pointNode(b - a, dim);
}

// (acet-geom-unit-vector v) or (acet-geom-unit-vector p1 p2): the vector,
// or the one from p1 to p2, scaled to length 1; nil for a zero vector.
ZnLspNode* fnUnitVector(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    int dim = 3;
    if (!argPoint(args, 0, a, dim, err)) return nullptr;
    if (args.ArgCount() > 1) {
        if (!argPoint(args, 1, b, dim, err)) return nullptr;
        a = b - a;
    }
    V3 u;
    if (!unitOf(a, u)) return znNil();
    return pointNode(u, dim);
}

// (acet-geom-vector-add v1 v2): the sum of two vectors.
ZnLspNode* fnVectorAdd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    int dim = 3;
    if (!argPoint(args, 0, a, dim, err) || !argPoint(args, 1, b, dim, err)) return nullptr;
    return pointNode(a + b, dim);
}

// (acet-geom-vector-scale v factor): the vector times the factor.
ZnLspNode* fnVectorScale(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a;
    int dim = 3;
    double s;
    if (!argPoint(args, 0, a, dim, err) || !znArgReal(args, 1, s, err)) return nullptr;
    return pointNode(a * s, dim);
}

// (acet-geom-vector-d-angle v1 v2): the angle between two vectors, 0 to pi;
// nil when either is zero.
ZnLspNode* fnVectorDAngle(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    if (!argPoint(args, 0, a, err) || !argPoint(args, 1, b, err)) return nullptr;
    if (!(length(a) > 0) || !(length(b) > 0)) return znNil();
    return znReal(std::atan2(length(cross(a, b)), dot(a, b)));
}

// (acet-geom-vector-parallel v1 v2): T when the vectors point the same or
// opposite ways (a zero vector is parallel to none).
ZnLspNode* fnVectorParallel(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    V3 a, b;
    if (!argPoint(args, 0, a, err) || !argPoint(args, 1, b, err)) return nullptr;
    const double la = length(a), lb = length(b);
    if (!(la > 0) || !(lb > 0)) return znNil();
    return znBool(env, length(cross(a, b)) <= 1e-9 * la * lb);
}

// (acet-geom-vector-side p p1 p2): which side of the line p1-p2 the point
// lies on in the XY plane: 1 left, -1 right, 0 on the line.
ZnLspNode* fnVectorSide(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 p, a, b;
    if (!argPoint(args, 0, p, err) || !argPoint(args, 1, a, err) || !argPoint(args, 2, b, err)) return nullptr;
    const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const double scale = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(p.x - a.x, p.y - a.y);
    if (std::fabs(c) <= kRelTol * scale) return znInt(0);
    return znInt(c > 0 ? 1 : -1);
}

// (acet-geom-midpoint p1 p2): the point halfway between two points.
ZnLspNode* fnMidpoint(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    int dim = 3;
    if (!argPoint(args, 0, a, dim, err) || !argPoint(args, 1, b, dim, err)) return nullptr;
    return pointNode((a + b) * 0.5, dim);
}

// (acet-geom-point-rotate p base angle): the point turned about the base
// point by the angle (radians, counter-clockwise in the XY plane).
ZnLspNode* fnPointRotate(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 p, c;
    int dim = 3;
    double a;
    if (!argPoint(args, 0, p, dim, err) || !argPoint(args, 1, c, dim, err) || !znArgReal(args, 2, a, err))
        return nullptr;
    const V3 d = p - c;
    return pointNode({c.x + d.x * std::cos(a) - d.y * std::sin(a), c.y + d.x * std::sin(a) + d.y * std::cos(a), p.z},
                     dim);
}

// (acet-geom-point-scale p base factor): the point scaled from the base.
ZnLspNode* fnPointScale(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 p, c;
    int dim = 3;
    double s;
    if (!argPoint(args, 0, p, dim, err) || !argPoint(args, 1, c, dim, err) || !znArgReal(args, 2, s, err))
        return nullptr;
    return pointNode(c + (p - c) * s, dim);
}

// (acet-geom-rect-points p1 p2): the four corners of the rectangle with
// the opposite corners p1 and p2, from p1 counter-clockwise when p2 lies up
// and to the right (at p1's elevation).
ZnLspNode* fnRectPoints(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b;
    int dim = 3;
    if (!argPoint(args, 0, a, dim, err) || !argPoint(args, 1, b, dim, err)) return nullptr;
    return pointsNode({a, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}}, dim);
}

// (acet-geom-z-axis): the Z axis of the current UCS as a world vector.
ZnLspNode* fnZAxis(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    V3 z;
    if (!ucsToWorld({0, 0, 1}, z, true)) return znNil();
    return pointNode(z);
}

// (acet-geom-arbitrary-x normal): the X axis of the object coordinate
// system of the normal (the arbitrary-axis rule); nil for a zero normal.
ZnLspNode* fnArbitraryX(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 n, u;
    if (!argPoint(args, 0, n, err)) return nullptr;
    if (!unitOf(n, u)) return znNil();
    return pointNode(arbitraryX(u));
}

// (acet-geom-angle-trans angle from to): the direction at the angle in the
// XY plane of one coordinate system (as TRANS takes it), as an angle in
// the XY plane of the other; nil when the direction is perpendicular to it.
ZnLspNode* fnAngleTrans(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a;
    resbuf from{}, to{};
    if (!znArgReal(args, 0, a, err) || !znCoordSystemRecord(args.getArgEx(1), from, err) ||
        !znCoordSystemRecord(args.getArgEx(2), to, err))
        return nullptr;
    V3 d;
    if (!trans({std::cos(a), std::sin(a), 0}, from, to, true, d)) return znNil();
    if (std::hypot(d.x, d.y) <= 1e-12) return znNil();
    return znReal(normAngle(std::atan2(d.y, d.x)));
}

// --- built-ins: arcs and bulges -------------------------------------------------------

// (acet-geom-arc-center p1 p2 bulge): the centre of the arc of a polyline
// segment from p1 to p2 with the bulge; nil for a straight segment.
ZnLspNode* fnArcCenter(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    int dim = 3;
    BulgeArc arc;
    if (!argSegmentArc(args, arc, dim, err)) return znAcetNilOrFail(err);
    return pointNode(arc.centre, dim);
}

// (acet-geom-arc-bulge center p1 p2): the bulge of the counter-clockwise
// arc about the centre from p1 to p2 (tan of a quarter of its angle); nil
// when p1 and p2 are at the same angle (a whole circle has no bulge).
ZnLspNode* fnArcBulge(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 c, a, b;
    if (!argPoint(args, 0, c, err) || !argPoint(args, 1, a, err) || !argPoint(args, 2, b, err)) return nullptr;
    const double sweep = normAngle(std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x));
    if (sweep <= 1e-12) return znNil();
    return znReal(std::tan(sweep / 4));
}

// (acet-geom-arc-d-angle center p1 p2): the counter-clockwise angle about
// the centre from p1 to p2, in [0, 2 pi).
ZnLspNode* fnArcDAngle(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 c, a, b;
    if (!argPoint(args, 0, c, err) || !argPoint(args, 1, a, err) || !argPoint(args, 2, b, err)) return nullptr;
    return znReal(normAngle(std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x)));
}

// (acet-geom-arc-delta-angle bulge-or-arc): the included angle of a
// polyline segment's bulge (signed: negative clockwise), or of an ARC
// entity (0 to 2 pi; a CIRCLE's is 2 pi).
ZnLspNode* fnArcDeltaAngle(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspNode* a = args.getArgEx(0);
    double bulge;
    if (a->isNumberp(bulge, nullptr)) return znReal(4 * std::atan(bulge));
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    if (d.is(L"CIRCLE")) return znReal(kTwoPi);
    if (!d.is(L"ARC")) return znNil();
    const double sweep = normAngle(radians(d.real(51) - d.real(50)));
    return znReal(sweep == 0 ? kTwoPi : sweep);
}

// (acet-geom-arc-3p-d-angle p1 p2 p3): the signed included angle of the
// arc from p1 through p2 to p3 (positive counter-clockwise); nil when the
// points lie in a line.
ZnLspNode* fnArc3pDAngle(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 a, b, c;
    if (!argPoint(args, 0, a, err) || !argPoint(args, 1, b, err) || !argPoint(args, 2, c, err)) return nullptr;
    double sweep;
    if (!threePointSweep(a, b, c, sweep)) return znNil();
    return znReal(sweep);
}

// (acet-geom-calc-arc-error radius angle): the greatest distance between
// an arc of the radius and included angle and its chord.
ZnLspNode* fnCalcArcError(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double r, a;
    if (!znArgReal(args, 0, r, err) || !znArgReal(args, 1, a, err)) return nullptr;
    a = std::min(std::fabs(a), kTwoPi);
    return znReal(std::fabs(r) * (1 - std::cos(a / 2)));
}

// (acet-geom-arc-point-list center radius start end [error]): points along
// the counter-clockwise arc from the start angle to the end angle (equal
// angles: the whole circle), in the centre's XY plane, so that no chord
// is further than the error (default a thousandth of the radius) from it.
ZnLspNode* fnArcPointList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 c;
    int dim = 3;
    double r, a0, a1, error = 0;
    if (!argPoint(args, 0, c, dim, err) || !znArgReal(args, 1, r, err) || !znArgReal(args, 2, a0, err) ||
        !znArgReal(args, 3, a1, err) || !znOptReal(args, 4, error, err))
        return nullptr;
    if (!(r > 0) || !std::isfinite(r)) return znNil();
    double sweep = normAngle(a1 - a0);
    if (sweep == 0) sweep = kTwoPi;
    std::vector<V3> pts;
    arcPoints(Ocs(), c, r, a0, sweep, error, pts);
    return pointsNode(pts, dim);
}

// (acet-geom-pline-arc-info p1 p2 bulge): the arc of a polyline segment as
// (center radius start-angle end-angle delta-angle), the angles of p1 and
// p2 about the centre and the signed included angle; nil when straight.
ZnLspNode* fnPlineArcInfo(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    int dim = 3;
    BulgeArc arc;
    if (!argSegmentArc(args, arc, dim, err)) return znAcetNilOrFail(err);
    ZnAcetList out;
    out.add(pointNode(arc.centre, dim));
    out.add(znReal(arc.radius));
    out.add(znReal(normAngle(arc.start)));
    out.add(znReal(normAngle(arc.start + arc.sweep)));
    out.add(znReal(arc.sweep));
    return out.take();
}

// (acet-geom-is-arc bulge-or-entity): T for a non-zero bulge, or an ARC or
// CIRCLE entity, or a polyline that has an arc segment.
ZnLspNode* fnIsArc(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double bulge;
    if (args.getArgEx(0)->isNumberp(bulge, nullptr)) return znBool(env, bulge != 0);
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    if (d.is(L"ARC") || d.is(L"CIRCLE")) return znT(env);
    Pline pl;
    if (!plineOf(d, pl, env)) return znNil();
    for (size_t i = 0; i < pl.vertices.size(); ++i)
        if (pl.vertices[i].bulge != 0 && (i + 1 < pl.vertices.size() || pl.closed)) return znT(env);
    return znNil();
}

// --- built-ins: ellipses --------------------------------------------------------------

// The ratio argument: a number, or an ELLIPSE entity's ratio.
bool ratioArg(ZnLspArgument& args, size_t i, double& ratio, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.getArgEx(i)->isNumberp(ratio, nullptr)) return true;
    EntData d;
    Ellipse e;
    if (!argEnt(args, i, d, env, err)) return false;
    if (!ellipseOf(d, e)) return znFailType(err, TE_ENTITYP, args.getArgEx(i)), false;
    ratio = e.ratio;
    return true;
}

// (acet-geom-angle-to-ellipseangle angle ratio-or-ellipse): the ellipse
// parameter of the point seen at the angle from the major axis.
ZnLspNode* fnAngleToEllipseAngle(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double a, ratio;
    if (!znArgReal(args, 0, a, err) || !ratioArg(args, 1, ratio, env, err)) return nullptr;
    return znReal(ellipseAngleOf(a, ratio));
}

// (acet-geom-ellipseangle-to-angle parameter ratio-or-ellipse): the angle
// from the major axis at which the point of the parameter is seen.
ZnLspNode* fnEllipseAngleToAngle(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double t, ratio;
    if (!znArgReal(args, 0, t, err) || !ratioArg(args, 1, ratio, env, err)) return nullptr;
    return znReal(angleOfEllipseAngle(t, ratio));
}

bool ellipseArg(ZnLspArgument& args, size_t i, Ellipse& e, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, i, d, env, err)) return false;
    return ellipseOf(d, e);
}

// (acet-geom-ellipse-point-at-angle ellipse angle): the world point seen at
// the angle from the major axis; nil for anything but an ellipse.
ZnLspNode* fnEllipsePointAtAngle(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ellipse e;
    double a;
    if (!znArgReal(args, 1, a, err)) return nullptr;
    if (!ellipseArg(args, 0, e, env, err)) return znAcetNilOrFail(err);
    return pointNode(e.at(ellipseAngleOf(a, e.ratio)));
}

// (acet-geom-ellipse-point-at-e-angle ellipse parameter): the world point
// of the parameter; nil for anything but an ellipse.
ZnLspNode* fnEllipsePointAtEAngle(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ellipse e;
    double t;
    if (!znArgReal(args, 1, t, err)) return nullptr;
    if (!ellipseArg(args, 0, e, env, err)) return znAcetNilOrFail(err);
    return pointNode(e.at(t));
}

// (acet-geom-ellipse-point-list ellipse [error]): world points along the
// ellipse from its start to its end parameter, no chord further than the
// error (default a thousandth of the major radius) from the curve.
ZnLspNode* fnEllipsePointList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ellipse e;
    double error = 0;
    if (!znOptReal(args, 1, error, err)) return nullptr;
    if (!ellipseArg(args, 0, e, env, err)) return znAcetNilOrFail(err);
    return pointsNode(ellipsePoints(e, error));
}

// (acet-geom-ellipse-arc-list ellipse [spans]): the ellipse as a chain of
// arcs, ((point bulge) ...): each vertex in the ellipse's own coordinate
// system (its normal's, as a polyline in its plane takes it) with the bulge
// of the arc that starts there, the last with 0; `spans` arcs for a whole
// turn (default 16).
ZnLspNode* fnEllipseArcList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ellipse e;
    long long spans = 16;
    if (!znOptInt(args, 1, spans, err)) return nullptr;
    if (!ellipseArg(args, 0, e, env, err)) return znAcetNilOrFail(err);
    spans = std::clamp(spans, 2LL, static_cast<long long>(kMaxChords));
    ZnAcetList out;
    for (const Vertex& v : ellipseArcs(e, static_cast<int>(spans))) {
        ZnAcetList pair;
        pair.add(pointNode(v.p));
        pair.add(znReal(v.bulge));
        out.add(pair.take());
    }
    return out.take();
}

// (acet-geom-ellipse-to-pline ellipse-name [spans]): replaces the ellipse
// by a lightweight polyline of arcs (see znAcetEllipseToPline) and returns
// the new polyline's name; nil when it is no ellipse.
ZnLspNode* fnEllipseToPline(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    long long spans = 16;
    if (!znArgEntity(args, 0, name, err) || !znOptInt(args, 1, spans, err)) return nullptr;
    spans = std::clamp(spans, 2LL, static_cast<long long>(kMaxChords));
    jds_name made;
    if (!znAcetEllipseToPline(name, static_cast<int>(spans), made, env)) return znNil();
    return ZnLspNode::createEntityNameNode(made);
}

// --- built-ins: extents -----------------------------------------------------------------

// (acet-geom-extents entity-name [accurate]): the world extents of one
// entity, (lower-left upper-right); nil when it has none.
ZnLspNode* fnExtents(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!znArgEntity(args, 0, name, err)) return nullptr;
    JdDbExtents ext;
    if (!znAcetEntityExtents(name, znGiven(args, 1), ext)) return znNil();
    return boxNode({ext.min.x, ext.min.y, ext.min.z}, {ext.max.x, ext.max.y, ext.max.z});
}

// (acet-geom-list-extents points): (lower-left upper-right) of the points;
// nil for an empty list.
ZnLspNode* fnListExtents(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    int dim = 3;
    Box b;
    if (!argPointsBox(args, b, dim, err)) return nullptr;
    if (!b.valid) return znNil();
    ZnAcetList out;
    out.add(pointNode(b.lo, dim));
    out.add(pointNode(b.hi, dim));
    return out.take();
}

ZnLspNode* setExtents(ZnLspArgument& args, bool accurate, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* set = nullptr;
    if (!znArgPickset(args, 0, set, err)) return nullptr;
    long ss[2];
    set->getPickSet(ss);
    double lo[3], hi[3];
    if (!znAcetSetExtents(ss, accurate, lo, hi)) return znNil();
    return boxNode(fromArray(lo), fromArray(hi));
}

// (acet-geom-ss-extents set [accurate]): the world extents of the set's
// members, (lower-left upper-right), from the boxes the entities keep, or
// from their real curves when `accurate` is given and not nil; nil when no
// member has extents.
ZnLspNode* fnSsExtents(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return setExtents(args, znGiven(args, 1), err);
}
// (acet-geom-ss-extents-accurate set): the extents of the members' real
// curves (arcs exact, ellipses and splines within their chord error).
ZnLspNode* fnSsExtentsAccurate(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return setExtents(args, true, err);
}
// (acet-geom-ss-extents-fast set): the extents from the boxes the members
// keep, without reading their curves.
ZnLspNode* fnSsExtentsFast(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return setExtents(args, false, err);
}

// (acet-geom-point-fuz point): a tolerance for comparing coordinates of the
// size of the point's (1e-10 of its largest coordinate, at least 1e-10).
ZnLspNode* fnPointFuz(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 p;
    if (!argPoint(args, 0, p, err)) return nullptr;
    Box b;
    b.add(p);
    return znReal(fuzzOf(b));
}

// (acet-geom-list-fuz points): the same tolerance for the largest
// coordinate of a list of points.
ZnLspNode* fnListFuz(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    int dim = 3;
    Box b;
    if (!argPointsBox(args, b, dim, err)) return nullptr;
    return znReal(fuzzOf(b));
}

// (acet-geom-object-fuz entity-name): the same tolerance for the extents of
// an entity; nil when it has none.
ZnLspNode* fnObjectFuz(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    if (!znArgEntity(args, 0, name, err)) return nullptr;
    JdDbExtents ext;
    if (!znAcetEntityExtents(name, false, ext)) return znNil();
    Box b;
    b.add({ext.min.x, ext.min.y, ext.min.z});
    b.add({ext.max.x, ext.max.y, ext.max.z});
    return znReal(fuzzOf(b));
}

// --- built-ins: polygons and crossings ----------------------------------------------------

// (acet-geom-point-inside point polygon): T when the point lies inside the
// closed polygon of the points (XY plane, even-odd rule), its boundary
// included.
ZnLspNode* fnPointInside(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    V3 p;
    std::vector<V3> pts;
    int dim = 3;
    if (!argPoint(args, 0, p, err) || !pointList(args.getArgEx(1), pts, dim, err)) return nullptr;
    if (pts.size() < 3) return znNil();
    JdGePolygon poly;
    poly.reserve(pts.size());
    for (const V3& q : pts) poly.push_back({q.x, q.y});
    if (poly.size() > 3 && samePoint(poly.front(), poly.back(), 0)) poly.pop_back();
    return znBool(env, jdgePointInPolygon({p.x, p.y}, poly));
}

// (acet-geom-self-intersect points-or-entity [closed]): the points (world
// XY, z 0) where a chain of points, or an entity's plan curve, crosses
// itself; neighbouring pieces meeting at their shared vertex do not count.
// nil when it does not cross itself.
ZnLspNode* fnSelfIntersect(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdGeShape shape;
    const bool closed = znGiven(args, 1);
    if (!planShape(args.getArgEx(0), closed, shape, err)) return znAcetNilOrFail(err);
    const double tol = shapeTol(shape);
    std::vector<PrimBox> boxes;
    boxes.reserve(shape.size());
    for (size_t i = 0; i < shape.size(); ++i) boxes.push_back(primBox(shape[i], i, 0));
    // Pieces i and i+1 (and the last and the first of a closed chain) share
    // a vertex; an entity's shape is closed when its ends meet.
    const size_t n = shape.size();
    const bool ring = n > 2 && samePoint(primEnd(shape[n - 1]), primStart(shape[0]), tol);
    std::vector<JdGePoint2d> found;
    crossingPairs(boxes, false, [&](const PrimBox& a, const PrimBox& b) {
        size_t i = std::min(a.index, b.index), j = std::max(a.index, b.index);
        std::vector<JdGePoint2d> pts;
        jdgeIntersectPrims(shape[i], shape[j], pts);
        JdGePoint2d shared{HUGE_VAL, HUGE_VAL};
        if (j == i + 1) shared = primEnd(shape[i]);
        else if (ring && i == 0 && j == n - 1) shared = primStart(shape[0]);
        for (const JdGePoint2d& p : pts)
            if (!samePoint(p, shared, tol)) found.push_back(p);
    });
    return planPointsNode(dedupe(std::move(found), tol));
}

// (acet-geom-intersectwith entity1 entity2): the points (world XY, z 0)
// where the plan curves of two entities (or point chains) meet; nil when
// they do not.
ZnLspNode* fnIntersectWith(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdGeShape a, b;
    if (!planShape(args.getArgEx(0), false, a, err)) return znAcetNilOrFail(err);
    if (!planShape(args.getArgEx(1), false, b, err)) return znAcetNilOrFail(err);
    std::vector<PrimBox> boxes;
    boxes.reserve(a.size() + b.size());
    for (size_t i = 0; i < a.size(); ++i) boxes.push_back(primBox(a[i], i, 0));
    for (size_t i = 0; i < b.size(); ++i) boxes.push_back(primBox(b[i], i, 1));
    std::vector<JdGePoint2d> found;
    crossingPairs(boxes, true, [&](const PrimBox& p, const PrimBox& q) {
        const JdGePrim& pa = p.group == 0 ? a[p.index] : a[q.index];
        const JdGePrim& pb = p.group == 0 ? b[q.index] : b[p.index];
        std::vector<JdGePoint2d> pts;
        jdgeIntersectPrims(pa, pb, pts);
        found.insert(found.end(), pts.begin(), pts.end());
    });
    return planPointsNode(dedupe(std::move(found), std::max(shapeTol(a), shapeTol(b))));
}

// --- built-ins: transformations ---------------------------------------------------------

// (acet-geom-m-trans points from to): TRANS applied to every point of a list.
ZnLspNode* fnMTrans(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::vector<V3> pts;
    int dim = 3;
    resbuf from{}, to{};
    if (!pointList(args.getArgEx(0), pts, dim, err) || !znCoordSystemRecord(args.getArgEx(1), from, err) ||
        !znCoordSystemRecord(args.getArgEx(2), to, err))
        return nullptr;
    for (V3& p : pts)
        if (!trans(p, from, to, false, p)) return znNil();
    return pointsNode(pts);
}

// A transformation matrix: four rows of four numbers, or the four rows of
// three that NENTSEL gives (the images of the X, Y and Z axes, then of the
// origin).
bool matrixArg(const ZnLspNode* n, double (&m)[4][4], ZnLspErrorObjectNode& err) {
    const ZnLspListNode* rows = n->IsList() && !n->IsLspFalse() ? static_cast<const ZnLspListNode*>(n) : nullptr;
    bool good = rows && !rows->isDotted() && rows->length() == 4;
    size_t width = 0;
    for (size_t r = 0; good && r < 4; ++r) {
        const ZnLspNode* row = rows->item(r);
        const auto* cells = row->IsList() && !row->IsLspFalse() ? static_cast<const ZnLspListNode*>(row) : nullptr;
        good = cells && !cells->isDotted() && (cells->length() == 4 || cells->length() == 3);
        if (good && r == 0) width = cells->length();
        good = good && cells->length() == width;
        double v[4] = {0, 0, 0, 0};
        for (size_t c = 0; good && c < width; ++c) good = cells->item(c)->isNumberp(v[c], nullptr);
        if (!good) break;
        if (width == 4) {
            for (size_t c = 0; c < 4; ++c) m[r][c] = v[c];
        } else {
            for (size_t c = 0; c < 3; ++c) m[c][r] = v[c];  // column r of the 4x4
            m[3][r] = r == 3 ? 1 : 0;
        }
    }
    if (!good) znFailType(err, MSG_DETAIL_MATRIX, n);
    return good;
}

// (acet-geom-matrix-trans point matrix): the point transformed by the
// matrix (see matrixArg); nil when it maps the point to infinity.
ZnLspNode* fnMatrixTrans(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    V3 p;
    double m[4][4];
    if (!argPoint(args, 0, p, err) || !matrixArg(args.getArgEx(1), m, err)) return nullptr;
    const double v[4] = {p.x, p.y, p.z, 1};
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + m[i][3] * v[3];
    if (r[3] == 0 || !std::isfinite(r[3])) return znNil();
    return pointNode({r[0] / r[3], r[1] / r[3], r[2] / r[3]});
}

// An IMAGE entity's placement: the world position of the lower-left corner
// of the picture, the world vectors of one pixel across and up, and its
// size in pixels.
struct Image {
    V3 origin, u, v;
    double width = 0, height = 0;
    V3 fromPixel(double px, double py) const { return origin + u * (px + 0.5) + v * (height - 0.5 - py); }
    // Pixel coordinates of a world point in the image's plane (least squares).
    bool toPixel(V3 p, double& px, double& py) const {
        const V3 d = p - origin;
        const double a = dot(u, u), b = dot(u, v), c = dot(v, v), e = dot(d, u), f = dot(d, v);
        const double det = a * c - b * b;
        if (!(std::fabs(det) > 0)) return false;
        const double s = (e * c - b * f) / det, t = (a * f - b * e) / det;
        px = s - 0.5;
        py = height - 0.5 - t;
        return true;
    }
};
bool imageArg(ZnLspArgument& args, size_t i, Image& im, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, i, d, env, err) || !(d.is(L"IMAGE") || d.is(L"WIPEOUT"))) return false;
    im.origin = d.point(10);
    im.u = d.point(11, {1, 0, 0});
    im.v = d.point(12, {0, 1, 0});
    const V3 size = d.point(13, {1, 1, 0});
    im.width = size.x;
    im.height = size.y;
    return true;
}

// Arguments (image point): false with `err` set when the point is wrong,
// false alone when the entity is not an image.
bool imagePointArgs(ZnLspArgument& args, Image& im, V3& p, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return argPoint(args, 1, p, err) && imageArg(args, 0, im, env, err);
}

std::vector<V3> imageBounds(const Image& im) {
    const V3 w = im.u * im.width, h = im.v * im.height;
    return {im.origin, im.origin + w, im.origin + w + h, im.origin + h};
}

// (acet-geom-image-bounds image): the world corners of a raster image,
// lower-left, lower-right, upper-right, upper-left; nil for anything else.
ZnLspNode* fnImageBounds(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Image im;
    if (!imageArg(args, 0, im, env, err)) return znAcetNilOrFail(err);
    return pointsNode(imageBounds(im));
}

// (acet-geom-image-clip-list image): the world points of the image's clip
// boundary (a rectangular one as its four corners); its bounds when it is
// not clipped; nil for anything but an image.
ZnLspNode* fnImageClipList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    Image im;
    if (!imageArg(args, 0, im, env, err)) return znAcetNilOrFail(err);
    const std::vector<V3> pixels = d.points(14);
    if (d.integer(280, 0) == 0 || pixels.size() < 2) return pointsNode(imageBounds(im));
    std::vector<V3> out;
    if (pixels.size() == 2) {
        const V3 a = pixels[0], b = pixels[1];
        for (const V3& c : {a, V3{b.x, a.y, 0}, b, V3{a.x, b.y, 0}}) out.push_back(im.fromPixel(c.x, c.y));
    } else {
        for (const V3& c : pixels) out.push_back(im.fromPixel(c.x, c.y));
    }
    return pointsNode(out);
}

// (acet-geom-trans-image-to-ucs image pixel-point): the UCS point of a
// pixel position of the image; nil for anything but an image.
ZnLspNode* fnTransImageToUcs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Image im;
    V3 px;
    if (!imagePointArgs(args, im, px, env, err)) return znAcetNilOrFail(err);
    V3 out;
    if (!worldToUcs(im.fromPixel(px.x, px.y), out)) return znNil();
    return pointNode(out);
}

// (acet-geom-trans-ucs-to-image image point): the pixel position (x y) in
// the image of a UCS point (projected onto the image's plane).
ZnLspNode* fnTransUcsToImage(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Image im;
    V3 p;
    if (!imagePointArgs(args, im, p, env, err)) return znAcetNilOrFail(err);
    V3 w;
    double px, py;
    if (!ucsToWorld(p, w) || !im.toPixel(w, px, py)) return znNil();
    return pointNode({px, py, 0}, 2);
}

// --- built-ins: text boxes ----------------------------------------------------------------

// The corners of a text's box in its own coordinate system (the host's text
// box, turned by the rotation about the insertion point and widened by
// `offset` on every side): lower-left, lower-right, upper-right, upper-left.
bool textCorners(const EntData& d, double offset, std::vector<V3>& out, bool& isMText, ZnLspEnv& env) {
    isMText = d.is(L"MTEXT");
    if (!isMText && !d.is(L"TEXT") && !d.is(L"ATTRIB") && !d.is(L"ATTDEF")) return false;
    ZnLspErrorObjectNode quiet;
    ZnLspNodeRef box(znAcetCall("TEXTBOX", {d.list()}, env, quiet));
    double ll[3], ur[3];
    const auto* corners2 = box && box->IsList() && !box->IsLspFalse() ? static_cast<const ZnLspListNode*>(box.get()) : nullptr;
    if (!corners2 || corners2->length() != 2 || !corners2->item(0)->isPointp(ll) || !corners2->item(1)->isPointp(ur))
        return false;
    const V3 corners[4] = {{ll[0] - offset, ll[1] - offset, 0},
                           {ur[0] + offset, ll[1] - offset, 0},
                           {ur[0] + offset, ur[1] + offset, 0},
                           {ll[0] - offset, ur[1] + offset, 0}};
    if (isMText) {
        // MTEXT keeps its insertion point and direction in world coordinates.
        const V3 at = d.point(10);
        const Ocs ocs(d.normal());
        V3 xdir;
        double rotation = radians(d.real(50, 0));
        if (d.find(11) && unitOf(ocs.toOcs(d.point(11)), xdir)) rotation = std::atan2(xdir.y, xdir.x);
        const V3 atOcs = ocs.toOcs(at);
        for (const V3& c : corners)
            out.push_back({atOcs.x + c.x * std::cos(rotation) - c.y * std::sin(rotation),
                           atOcs.y + c.x * std::sin(rotation) + c.y * std::cos(rotation), atOcs.z});
        return true;
    }
    const V3 at = d.point(10);
    const double rotation = radians(d.real(50, 0));
    for (const V3& c : corners)
        out.push_back({at.x + c.x * std::cos(rotation) - c.y * std::sin(rotation),
                       at.y + c.x * std::sin(rotation) + c.y * std::cos(rotation), at.z});
    return true;
}

ZnLspNode* textBox(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, bool world, int kind) {
    double offset = 0;
    if (!znOptReal(args, 1, offset, err)) return nullptr;
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    std::vector<V3> corners;
    bool isMText = false;
    if (!textCorners(d, offset, corners, isMText, env)) return znNil();
    if ((kind == 1 && isMText) || (kind == 2 && !isMText)) return znNil();
    if (world) {
        const Ocs ocs(d.normal());
        for (V3& c : corners) c = ocs.toWorld(c);
    }
    return pointsNode(corners);
}

// (acet-geom-textbox text [offset]): the four world corners of the box of a
// TEXT, ATTRIB, ATTDEF or MTEXT entity (or entity list), widened by the
// offset; nil for other entities.
ZnLspNode* fnTextBoxCorners(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return textBox(args, env, err, true, 0);
}
// (acet-geom-txtbox text [offset]): the four corners of a single-line text's
// box (TEXT, ATTRIB, ATTDEF) in the text's own coordinate system.
ZnLspNode* fnTxtBox(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) { return textBox(args, env, err, false, 1); }
// (acet-geom-mtxtbox mtext [offset]): the four corners of an MTEXT's box
// in its own coordinate system.
ZnLspNode* fnMTxtBox(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) { return textBox(args, env, err, false, 2); }

// --- built-ins: the view --------------------------------------------------------------------

bool getReal(const wchar_t* name, double& v) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return false;
    if (rb.restype == JdRtReal) v = rb.resval.rreal;
    else if (rb.restype == JdRtShort) v = rb.resval.rint;
    else return false;
    return true;
}
bool getPoint(const wchar_t* name, V3& p) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return false;
    if (rb.restype != JdRtPoint3d && rb.restype != JdRtPoint2d) return false;
    p = {rb.resval.rpoint[0], rb.resval.rpoint[1], rb.restype == JdRtPoint3d ? rb.resval.rpoint[2] : 0};
    return true;
}

// The current view: centre, height and width in drawing units.
struct View {
    V3 centre;
    double height = 0, width = 0;
};
bool currentView(View& v) {
    V3 screen;
    if (!getPoint(L"VIEWCTR", v.centre) || !getReal(L"VIEWSIZE", v.height) || !getPoint(L"SCREENSIZE", screen))
        return false;
    if (!(v.height > 0) || !(screen.y > 0)) return false;
    v.width = v.height * screen.x / screen.y;
    return true;
}

// (acet-geom-pixel-unit): the size of one screen pixel in drawing units.
ZnLspNode* fnPixelUnit(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    double height;
    V3 screen;
    if (!getReal(L"VIEWSIZE", height) || !getPoint(L"SCREENSIZE", screen) || !(screen.y > 0)) return znNil();
    return znReal(height / screen.y);
}

// (acet-geom-view-points): the lower-left and upper-right corners of the
// current view, in the coordinates of its centre (VIEWCTR).
ZnLspNode* fnViewPoints(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    View v;
    if (!currentView(v)) return znNil();
    return boxNode({v.centre.x - v.width / 2, v.centre.y - v.height / 2, 0},
                   {v.centre.x + v.width / 2, v.centre.y + v.height / 2, 0});
}

// (acet-geom-zoom-for-select points): when a point of the list lies
// outside the current view, widens the view to show them all (selection
// by window and crossing then sees them) and returns T; nil when every
// point was in view already.
ZnLspNode* fnZoomForSelect(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<V3> pts;
    int dim = 3;
    if (!pointList(args.getArgEx(0), pts, dim, err)) return nullptr;
    View v;
    if (pts.empty() || !currentView(v)) return znNil();
    Box b;
    b.add({v.centre.x - v.width / 2, v.centre.y - v.height / 2, 0});
    b.add({v.centre.x + v.width / 2, v.centre.y + v.height / 2, 0});
    bool outside = false;
    for (const V3& p : pts) {
        outside = outside || p.x < b.lo.x || p.x > b.hi.x || p.y < b.lo.y || p.y > b.hi.y;
        b.add({p.x, p.y, 0});
    }
    if (!outside) return znNil();
    const double lo[3] = {b.lo.x, b.lo.y, 0}, hi[3] = {b.hi.x, b.hi.y, 0};
    return znBool(env, znAcetZoomToBox(lo, hi));
}

// --- built-ins: object point lists --------------------------------------------------------

// (acet-geom-object-point-list entity [error]): world points along an
// object (see objectPoints); nil when it has none.
ZnLspNode* fnObjectPointList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double error = 0;
    if (!znOptReal(args, 1, error, err)) return nullptr;
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    std::vector<V3> pts;
    if (!objectPoints(d, error, pts, env)) return znNil();
    return pointsNode(pts);
}

// (acet-geom-pline-point-list polyline [error]): world points along a
// polyline, its arcs cut into chords no further than the error (default a
// thousandth of each arc's radius) from them; a closed one ends where it
// starts. nil for anything but a polyline.
ZnLspNode* fnPlinePointList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double error = 0;
    if (!znOptReal(args, 1, error, err)) return nullptr;
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    Pline pl;
    if (!plineOf(d, pl, env)) return znNil();
    return pointsNode(plinePoints(pl, error, true));
}

// (acet-geom-vertex-list polyline): the world points of a polyline's
// vertices (a closed one's first vertex repeated at the end); nil for
// anything but a polyline.
ZnLspNode* fnVertexList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    Pline pl;
    if (!plineOf(d, pl, env)) return znNil();
    return pointsNode(plinePoints(pl, 0, false));
}

// (acet-geom-insert-point-list insert): the world corners of a block
// reference's plan box (from the host's geometry); nil for anything else.
ZnLspNode* fnInsertPointList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    if (!d.is(L"INSERT")) return znNil();
    std::vector<V3> pts;
    if (!objectPoints(d, 0, pts, env)) return znNil();
    if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    return pointsNode(pts);
}

// (acet-geom-object-end-points entity): (start end) of an open or closed
// curve in world coordinates (a closed one's are the same point); nil for
// anything without ends.
ZnLspNode* fnObjectEndPoints(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    V3 a, b;
    if (d.is(L"LINE")) {
        a = d.point(10);
        b = d.point(11);
    } else if (d.is(L"ARC") || d.is(L"CIRCLE")) {
        const Ocs ocs(d.normal());
        const V3 c = d.point(10);
        const bool arc = d.is(L"ARC");
        const double r = d.real(40), a0 = arc ? radians(d.real(50)) : 0, a1 = arc ? radians(d.real(51)) : 0;
        a = ocs.toWorld({c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z});
        b = ocs.toWorld({c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z});
    } else if (Ellipse e; ellipseOf(d, e)) {
        a = e.at(e.t0);
        b = e.at(e.t0 + e.sweep());
    } else if (Pline pl; plineOf(d, pl, env)) {
        const std::vector<V3> pts = plinePoints(pl, 0, false);
        if (pts.empty()) return znNil();
        a = pts.front();
        b = pts.back();
    } else if (d.is(L"SPLINE")) {
        std::vector<V3> pts = d.points(11);
        if (pts.empty()) pts = d.points(10);
        if (pts.empty()) return znNil();
        a = pts.front();
        b = (d.integer(70, 0) & 1) ? pts.front() : pts.back();
    } else {
        return znNil();
    }
    return pointsNode({a, b});
}

// (acet-geom-object-z-axis entity): the Z axis of the entity's own
// coordinate system (its extrusion direction, group 210; (0 0 1) when it
// has none), as a unit world vector.
ZnLspNode* fnObjectZAxis(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    V3 u;
    if (!unitOf(d.normal(), u)) u = {0, 0, 1};
    return pointNode(u);
}

// (acet-geom-object-normal-vector entity): the unit normal of the plane a
// planar entity lies in: its extrusion direction when it has one, else
// (3D polylines, splines, lines) the normal of the plane through its points
// (Newell's method, counter-clockwise seen from the normal); nil when the
// points do not span a plane or do not lie in one.
ZnLspNode* fnObjectNormalVector(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    EntData d;
    if (!argEnt(args, 0, d, env, err)) return znAcetNilOrFail(err);
    Pline pl;
    const bool plane3d = d.is(L"LINE") || d.is(L"SPLINE") || (plineOf(d, pl, env) && !pl.planar);
    if (d.find(210) && !plane3d) {
        V3 u;
        return unitOf(d.normal(), u) ? pointNode(u) : znNil();
    }
    if (!plane3d) return pointNode({0, 0, 1});
    std::vector<V3> pts;
    if (!objectPoints(d, 0, pts, env) || pts.size() < 3) return znNil();
    V3 n;
    for (size_t i = 0; i < pts.size(); ++i) {
        const V3 a = pts[i], b = pts[(i + 1) % pts.size()];
        n = n + V3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    V3 u;
    if (!unitOf(n, u)) return znNil();
    Box b;
    for (const V3& p : pts) b.add(p);
    const double tol = std::max(length(b.hi - b.lo), 1.0) * 1e-9;
    for (const V3& p : pts)
        if (std::fabs(dot(p - pts[0], u)) > tol) return znNil();
    return pointNode(u);
}

}  // namespace

// --- shared with the selection-set helpers ---------------------------------------------

bool znAcetEntityExtents(const jds_name ent, bool accurate, JdDbExtents& ext) {
    const JdDbObjectId id = JdDbDatabase::idOfName(ent);
    if (id.isNull()) return false;
    const JdDbObject* obj = id.db->object(id);
    if (!obj || obj->isErased() || !obj->getExtents(ext) || !ext.valid || ext.unbounded) return false;
    if (!accurate) return true;
    JdGeShape shape;
    JdGePoint2d lo, hi;
    if (!jdgeEntityShape(*id.db, id, shape) || !jdgeShapeBox(shape, lo, hi)) return true;
    ext.min.x = lo.x;
    ext.min.y = lo.y;
    ext.max.x = hi.x;
    ext.max.y = hi.y;
    return true;
}

bool znAcetSetExtents(const jds_name ss, bool accurate, double lo[3], double hi[3]) {
    int32_t n = 0;
    if (jdedSSLength(ss, &n) != JdNormal) return false;
    JdDbExtents all;
    for (int32_t i = 0; i < n; ++i) {
        jds_name ent;
        JdDbExtents one;
        if (jdedSSName(ss, i, ent) == JdNormal && znAcetEntityExtents(ent, accurate, one)) all.add(one);
    }
    if (!all.valid) return false;
    lo[0] = all.min.x, lo[1] = all.min.y, lo[2] = all.min.z;
    hi[0] = all.max.x, hi[1] = all.max.y, hi[2] = all.max.z;
    return true;
}

bool znAcetZoomToBox(const double lo[3], const double hi[3]) {
    double width = hi[0] - lo[0], height = hi[1] - lo[1];
    View v;
    double aspect = 1;
    if (currentView(v) && v.height > 0) aspect = v.width / v.height;
    height = std::max(height, width / aspect) * 1.05;
    if (!(height > 0)) height = v.height > 0 ? v.height : 1;
    // Two plain records on the stack: nothing in them to release.
    resbuf size{};
    size.restype = 40;
    size.resval.rreal = height;
    resbuf centre{};
    centre.restype = 10;
    centre.rbnext = &size;
    centre.resval.rpoint[0] = (lo[0] + hi[0]) / 2;
    centre.resval.rpoint[1] = (lo[1] + hi[1]) / 2;
    return jdedSetView(&centre, 0) == JdNormal;
}

bool znAcetZoomToWorldBox(const double lo[3], const double hi[3]) {
    Box ucs;
    for (int k = 0; k < 8; ++k) {
        V3 corner{(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]}, out;
        if (!worldToUcs(corner, out)) return false;
        ucs.add(out);
    }
    const double a[3] = {ucs.lo.x, ucs.lo.y, ucs.lo.z}, b[3] = {ucs.hi.x, ucs.hi.y, ucs.hi.z};
    return znAcetZoomToBox(a, b);
}

namespace {

// A data-list element (code . value).
ZnLspNode* group(int code, ZnLspNode* value) {
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    items->AddNode(znInt(code));
    items->AddNode(ZnLspNode::quickCreateDotNode());
    items->AddNode(value);
    return ZnLspNode::createListNode(items);  // takes the array
}
// A point element (code x y z).
ZnLspNode* pointGroup(int code, V3 p) {
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    items->AddNode(znInt(code));
    items->AddNode(znReal(p.x));
    items->AddNode(znReal(p.y));
    items->AddNode(znReal(p.z));
    return ZnLspNode::createListNode(items);  // takes the array
}

}  // namespace

bool znAcetEllipseToPline(const jds_name ellipse, int spans, jds_name made, ZnLspEnv& env) {
    ZnLspNodeRef name(ZnLspNode::createEntityNameNode(ellipse));
    ZnLspErrorObjectNode quiet;
    EntData d;
    Ellipse e;
    if (!d.read(name.get(), env, quiet) || !ellipseOf(d, e)) return false;
    const std::vector<Vertex> arcs = ellipseArcs(e, spans);
    const bool closed = e.whole();
    const size_t count = closed ? arcs.size() - 1 : arcs.size();

    ZnAcetList data;
    data.add(group(0, znStr(std::string("LWPOLYLINE"))));
    // The general properties travel as they are.
    d.forEach([&](int code, const ZnLspNode* v) {
        if (code == 8 || code == 6 || code == 62 || code == 370 || code == 48 || code == 67 || code == 410 ||
            code == 420)
            data.add(group(code, const_cast<ZnLspNode*>(v)->AddRef()));
    });
    data.add(group(100, znStr(std::string("AcDbPolyline"))));
    data.add(group(90, znInt(static_cast<long long>(count))));
    data.add(group(70, znInt(closed ? 1 : 0)));
    data.add(group(38, znReal(arcs.empty() ? 0 : arcs[0].p.z)));
    for (size_t i = 0; i < count; ++i) {
        ZnLspNodePtrArray* xy = ZnLspNodePtrArray::alloc_me();
        xy->AddNode(znInt(10));
        xy->AddNode(znReal(arcs[i].p.x));
        xy->AddNode(znReal(arcs[i].p.y));
        data.add(ZnLspNode::createListNode(xy));  // takes the array
        data.add(group(42, znReal(arcs[i].bulge)));
    }
    data.add(pointGroup(210, e.normal));
    ZnLspNodeRef list(data.take());
    ZnLspNodeRef result(znAcetCall("ENTMAKEX", {list.get()}, env, quiet));
    const ZnLspEnityNode* madeNode = result ? asEntityNode(result.get()) : nullptr;
    if (!madeNode) return false;
    madeNode->getEntityName(made);
    if (jddbEntDel(ellipse) != JdNormal) {
        jddbEntDel(made);  // keep the drawing as it was
        return false;
    }
    return true;
}

extern const ZnLspBuiltinDef g_znAcetGeomFunctions[] = {
    ZN_BUILTIN("ACET-GEOM-ANGLE-TO-ELLIPSEANGLE", fnAngleToEllipseAngle, 2, 2),
    ZN_BUILTIN("ACET-GEOM-ANGLE-TRANS", fnAngleTrans, 3, 3),
    ZN_BUILTIN("ACET-GEOM-ARBITRARY-X", fnArbitraryX, 1, 1),
    ZN_BUILTIN("ACET-GEOM-ARC-3P-D-ANGLE", fnArc3pDAngle, 3, 3),
    ZN_BUILTIN("ACET-GEOM-VECTOR-SIDE", fnVectorSide, 3, 3),
    ZN_BUILTIN("ACET-GEOM-VERTEX-LIST", fnVertexList, 1, 1),
    ZN_BUILTIN("ACET-GEOM-VIEW-POINTS", fnViewPoints, 0, 0),
    ZN_BUILTIN("ACET-GEOM-Z-AXIS", fnZAxis, 0, 0),
    ZN_BUILTIN("ACET-GEOM-ZOOM-FOR-SELECT", fnZoomForSelect, 1, 1),
    ZN_BUILTIN("ACET-GEOM-ARC-BULGE", fnArcBulge, 3, 3),
    ZN_BUILTIN("ACET-GEOM-ARC-CENTER", fnArcCenter, 3, 3),
    ZN_BUILTIN("ACET-GEOM-ARC-D-ANGLE", fnArcDAngle, 3, 3),
    ZN_BUILTIN("ACET-GEOM-ARC-DELTA-ANGLE", fnArcDeltaAngle, 1, 1),
    ZN_BUILTIN("ACET-GEOM-ARC-POINT-LIST", fnArcPointList, 4, 5),
    ZN_BUILTIN("ACET-GEOM-CALC-ARC-ERROR", fnCalcArcError, 2, 2),
    ZN_BUILTIN("ACET-GEOM-CROSS-PRODUCT", fnCrossProduct, 2, 2),
    ZN_BUILTIN("ACET-GEOM-DELTA-VECTOR", fnDeltaVector, 2, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSE-ARC-LIST", fnEllipseArcList, 1, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSE-POINT-AT-ANGLE", fnEllipsePointAtAngle, 2, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSE-POINT-AT-E-ANGLE", fnEllipsePointAtEAngle, 2, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSE-POINT-LIST", fnEllipsePointList, 1, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSE-TO-PLINE", fnEllipseToPline, 1, 2),
    ZN_BUILTIN("ACET-GEOM-ELLIPSEANGLE-TO-ANGLE", fnEllipseAngleToAngle, 2, 2),
    ZN_BUILTIN("ACET-GEOM-EXTENTS", fnExtents, 1, 2),
    ZN_BUILTIN("ACET-GEOM-IMAGE-BOUNDS", fnImageBounds, 1, 1),
    ZN_BUILTIN("ACET-GEOM-IMAGE-CLIP-LIST", fnImageClipList, 1, 1),
    ZN_BUILTIN("ACET-GEOM-INSERT-CLIP-LIST", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-GEOM-INSERT-POINT-LIST", fnInsertPointList, 1, 1),
    ZN_BUILTIN("ACET-GEOM-INTERSECTWITH", fnIntersectWith, 2, 2),
    ZN_BUILTIN("ACET-GEOM-IS-ARC", fnIsArc, 1, 1),
    ZN_BUILTIN("ACET-GEOM-LIST-EXTENTS", fnListExtents, 1, 1),
    ZN_BUILTIN("ACET-GEOM-LIST-FUZ", fnListFuz, 1, 1),
    ZN_BUILTIN("ACET-GEOM-M-TRANS", fnMTrans, 3, 3),
    ZN_BUILTIN("ACET-GEOM-MATRIX-TRANS", fnMatrixTrans, 2, 2),
    ZN_BUILTIN("ACET-GEOM-MIDPOINT", fnMidpoint, 2, 2),
    ZN_BUILTIN("ACET-GEOM-MTXTBOX", fnMTxtBox, 1, 2),
    ZN_BUILTIN("ACET-GEOM-OBJECT-END-POINTS", fnObjectEndPoints, 1, 1),
    ZN_BUILTIN("ACET-GEOM-OBJECT-FUZ", fnObjectFuz, 1, 1),
    ZN_BUILTIN("ACET-GEOM-OBJECT-NORMAL-VECTOR", fnObjectNormalVector, 1, 1),
    ZN_BUILTIN("ACET-GEOM-OBJECT-POINT-LIST", fnObjectPointList, 1, 2),
    ZN_BUILTIN("ACET-GEOM-OBJECT-Z-AXIS", fnObjectZAxis, 1, 1),
    ZN_BUILTIN("ACET-GEOM-PIXEL-UNIT", fnPixelUnit, 0, 0),
    ZN_BUILTIN("ACET-GEOM-PLINE-ARC-INFO", fnPlineArcInfo, 3, 3),
    ZN_BUILTIN("ACET-GEOM-PLINE-POINT-LIST", fnPlinePointList, 1, 2),
    ZN_BUILTIN("ACET-GEOM-POINT-FUZ", fnPointFuz, 1, 1),
    ZN_BUILTIN("ACET-GEOM-POINT-INSIDE", fnPointInside, 2, 2),
    ZN_BUILTIN("ACET-GEOM-POINT-ROTATE", fnPointRotate, 3, 3),
    ZN_BUILTIN("ACET-GEOM-POINT-SCALE", fnPointScale, 3, 3),
    ZN_BUILTIN("ACET-GEOM-RECT-POINTS", fnRectPoints, 2, 2),
    ZN_BUILTIN("ACET-GEOM-SELF-INTERSECT", fnSelfIntersect, 1, 2),
    ZN_BUILTIN("ACET-GEOM-SPLINE-POINT-LIST", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-GEOM-SS-EXTENTS", fnSsExtents, 1, 2),
    ZN_BUILTIN("ACET-GEOM-SS-EXTENTS-ACCURATE", fnSsExtentsAccurate, 1, 1),
    ZN_BUILTIN("ACET-GEOM-SS-EXTENTS-FAST", fnSsExtentsFast, 1, 1),
    ZN_BUILTIN("ACET-GEOM-TEXTBOX", fnTextBoxCorners, 1, 2),
    ZN_BUILTIN("ACET-GEOM-TRANS-IMAGE-TO-UCS", fnTransImageToUcs, 2, 2),
    ZN_BUILTIN("ACET-GEOM-TRANS-UCS-TO-IMAGE", fnTransUcsToImage, 2, 2),
    ZN_BUILTIN("ACET-GEOM-TXTBOX", fnTxtBox, 1, 2),
    ZN_BUILTIN("ACET-GEOM-UNIT-VECTOR", fnUnitVector, 1, 2),
    ZN_BUILTIN("ACET-GEOM-VECTOR-ADD", fnVectorAdd, 2, 2),
    ZN_BUILTIN("ACET-GEOM-VECTOR-D-ANGLE", fnVectorDAngle, 2, 2),
    ZN_BUILTIN("ACET-GEOM-VECTOR-PARALLEL", fnVectorParallel, 2, 2),
    ZN_BUILTIN("ACET-GEOM-VECTOR-SCALE", fnVectorScale, 2, 2),
    ZN_BUILTIN_END,
};

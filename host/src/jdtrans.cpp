// Point transformation between coordinate systems (jdedTrans). Every
// system is an origin, three orthonormal axes given in world coordinates
// and a scale (coordinates in the system are world lengths times it):
//  - world (0): the identity;
//  - user (1): origin UCSORG, axes UCSXDIR and UCSYDIR (the third is their
//    cross product);
//  - display (2): the view of the current viewport: origin TARGET, Z along
//    VIEWDIR, X across the screen (world Z x VIEWDIR, or world X in a plan
//    view), both turned by VIEWTWIST;
//  - paper-space display (3): in a floating model-space viewport (TILEMODE
//    0, CVPORT above 1) the paper position of that viewport's display
//    system: its view centre (12) lands on the viewport's centre (10),
//    scaled by the viewport's height (41) over its view height (45); with
//    no such viewport, the display system;
//  - an extrusion vector: the object system of the arbitrary-axis rule
//    (origin at the world origin);
//  - an entity name: the entity's object system (its extrusion, 210) for
//    planar types, the world for the others.
#include "jdedit.h"
#include "jdutil.h"
#include "jddbdatabase.h"

#include <cmath>

namespace {

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

bool unit(Vec& a) {
    const double l = length(a);
    if (!(l > 1e-12) || !std::isfinite(l)) return false;
    a = a * (1.0 / l);
    return true;
}

struct Frame {
    Vec origin, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    double scale = 1.0;
};

bool realVar(const wchar_t* name, double& v) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal || rb.restype != JdRtReal) return false;
    v = rb.resval.rreal;
    return true;
}

bool shortVar(const wchar_t* name, int& v) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal || rb.restype != JdRtShort) return false;
    v = rb.resval.rint;
    return true;
}

bool pointVar(const wchar_t* name, Vec& v) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal || (rb.restype != JdRtPoint3d && rb.restype != JdRtPoint2d)) return false;
    v = {rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]};
    return true;
}

// The user system; the Y axis is made square to X should the variables
// disagree.
bool userFrame(Frame& f) {
    Vec xd, yd;
    if (!pointVar(L"UCSORG", f.origin) || !pointVar(L"UCSXDIR", xd) || !pointVar(L"UCSYDIR", yd)) return false;
    if (!unit(xd)) return false;
    Vec zd = cross(xd, yd);
    if (!unit(zd)) return false;
    f.x = xd;
    f.y = cross(zd, xd);
    f.z = zd;
    return true;
}

// The arbitrary-axis rule: for a normal close to the world Z axis the object
// X axis is world Y x normal, otherwise world Z x normal.
bool objectFrame(Vec n, Frame& f) {
    if (!unit(n)) return false;
    constexpr double kLimit = 1.0 / 64.0;
    Vec ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? cross(Vec{0, 1, 0}, n) : cross(Vec{0, 0, 1}, n);
    if (!unit(ax)) return false;
    Vec ay = cross(n, ax);
    if (!unit(ay)) return false;
    f = Frame{Vec{}, ax, ay, n};
    return true;
}

// A display system: origin `target`, Z along `dir`, X across the screen
// turned by `twist` (the drawing shows turned counter-clockwise by it).
bool displayFrame(Vec dir, Vec target, double twist, Frame& f) {
    if (!unit(dir) || !std::isfinite(twist)) return false;
    Vec x0 = cross(Vec{0, 0, 1}, dir);
    if (!unit(x0)) x0 = Vec{1, 0, 0};
    Vec y0 = cross(dir, x0);
    if (!unit(y0)) return false;
    const double c = std::cos(twist), s = std::sin(twist);
    f = Frame{target, x0 * c - y0 * s, x0 * s + y0 * c, dir};
    return true;
}

bool viewFrame(Frame& f) {
    Vec dir, target;
    double twist = 0.0;
    if (!pointVar(L"VIEWDIR", dir) || !pointVar(L"TARGET", target)) return false;
    realVar(L"VIEWTWIST", twist);
    return displayFrame(dir, target, twist, f);
}

// The floating viewport entity that is current in paper space (null when
// model space is shown whole or paper space itself is current). Walks the
// paper-space entities: only a paper-space transformation pays for it.
const JdDbObject* floatingViewport(JdDbDatabase* db) {
    int tile = 1, cv = 1;
    if (!db || !shortVar(L"TILEMODE", tile) || tile != 0 || !shortVar(L"CVPORT", cv) || cv <= 1) return nullptr;
    for (JdDbObjectId id : db->blockEntities(db->paperSpace())) {
        const JdDbObject* o = db->object(id);
        if (!o || o->isErased() || o->dxfName() != L"VIEWPORT") continue;
        for (const JdDbTag& t : o->getTags())
            if (t.code == 69 && t.integer == cv) return o;
    }
    return nullptr;
}

bool paperFrame(Frame& f) {
    const JdDbObject* vp = floatingViewport(jddbWorkingDatabase());
    if (!vp) return viewFrame(f);
    Vec centre, viewCentre, dir{0, 0, 1}, target;
    double height = 0.0, viewHeight = 0.0, twist = 0.0;
    for (const JdDbTag& t : vp->getTags()) {
        const Vec p{t.point[0], t.point[1], t.point[2]};
        switch (t.code) {
        case 10: centre = p; break;
        case 12: viewCentre = Vec{p.x, p.y, 0.0}; break;
        case 16: dir = p; break;
        case 17: target = p; break;
        case 41: height = t.real; break;
        case 45: viewHeight = t.real; break;
        case 51: twist = t.real; break;
        default: break;
        }
    }
    if (!(height > 0.0) || !(viewHeight > 0.0) || !displayFrame(dir, target, twist, f)) return false;
    // paper = k * (dcs - viewCentre) + centre, with dcs = axes . (w - target)
    const double k = height / viewHeight;
    const Vec shift = viewCentre - centre * (1.0 / k);
    f.origin = f.origin + f.x * shift.x + f.y * shift.y + f.z * shift.z;
    f.scale = k;
    return true;
}

// The coordinate system an entity's points are given in: its object
// coordinate system for planar types, the world for the others (lines,
// points, splines, 3D polylines ... carry world coordinates).
bool entityFrame(const long name[2], Frame& f) {
    const JdDbObjectId id = JdDbDatabase::idOfName(name);
    const JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
    if (!o || !o->isEntity() || o->isErased()) return false;
    static const wchar_t* const planar[] = {L"CIRCLE", L"ARC", L"TEXT", L"ATTRIB", L"ATTDEF", L"LWPOLYLINE",
                                            L"INSERT", L"SOLID", L"TRACE", L"HATCH", L"SHAPE", L"POLYLINE", L"VERTEX"};
    bool ocs = false;
    for (const wchar_t* t : planar) ocs = ocs || o->dxfName() == t;
    Vec n{0, 0, 1};
    int64_t flags = 0;
    for (const JdDbTag& t : o->getTags()) {
        if (t.code == 210) n = Vec{t.point[0], t.point[1], t.point[2]};
        if (t.code == 70) flags = t.integer;
    }
    // 3D polylines, meshes and their vertices are in world coordinates.
    if ((o->dxfName() == L"POLYLINE" && (flags & (8 | 16 | 64))) || (o->dxfName() == L"VERTEX" && (flags & (32 | 64 | 128))))
        ocs = false;
    if (!ocs) { f = Frame{}; return true; }
    return objectFrame(n, f);
}

bool frameOf(const resbuf* rb, Frame& f) {
    if (!rb) return false;
    switch (rb->restype) {
    case JdRtShort:
        switch (rb->resval.rint) {
        case 0: f = Frame{}; return true;
        case 1: return userFrame(f);
        case 2: return viewFrame(f);
        case 3: return paperFrame(f);
        default: return false;
        }
    case JdRtPoint3d: return objectFrame(Vec{rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]}, f);
    case JdRtEntName: return entityFrame(rb->resval.rlname, f);
    default: return false;
    }
}

}  // namespace

int jdedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp, double result[3]) {
    if (!pt || !result) return JdError;
    Frame a, b;
    if (!frameOf(from, a) || !frameOf(to, b)) return JdError;
    Vec w = (a.x * pt[0] + a.y * pt[1] + a.z * pt[2]) * (1.0 / a.scale);
    if (!disp) w = w + a.origin - b.origin;
    result[0] = dot(w, b.x) * b.scale;
    result[1] = dot(w, b.y) * b.scale;
    result[2] = dot(w, b.z) * b.scale;
    return JdNormal;
}

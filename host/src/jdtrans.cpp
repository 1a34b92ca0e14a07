// Point transformation between coordinate systems (jdedTrans). Every
// system is an origin and three orthonormal axes given in world coordinates:
//  - world (0): the identity;
//  - user (1): origin UCSORG, axes UCSXDIR and UCSYDIR (the third is their
//    cross product);
//  - display (2): this host has no view of its own yet, so the display
//    system is the user system;
//  - paper-space display (3): without layouts, the same as display;
//  - an extrusion vector: the object system of the arbitrary-axis rule
//    (origin at the world origin).
// Entity names need the drawing database, which this host does not have
// yet: they answer JdError.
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
};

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
        case 1:
        case 2:
        case 3: return userFrame(f);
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
    Vec w = a.x * pt[0] + a.y * pt[1] + a.z * pt[2];
    if (!disp) w = w + a.origin - b.origin;
    result[0] = dot(w, b.x);
    result[1] = dot(w, b.y);
    result[2] = dot(w, b.z);
    return JdNormal;
}

// The curve functions (vlax-curve-...): measures of lines, circles, arcs,
// ellipses, polylines and splines given as objects or entity names, from
// the host's parametric curves (jdgeparamcurve.h). A parameter, length or
// point off the curve answers nil; an entity that is no curve fails with
// the server error.
#include <cmath>

#include "jdaxlisp.h"
#include "jdgeparamcurve.h"

namespace {

#define ZN_ERROR(name, code, msg) constexpr int name = code;
#include "znlsperrors.def"
#undef ZN_ERROR
#define ZN_TYPE_ERROR(name, kind, tpl) constexpr int name = kind;
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR

using namespace axl;

// The curve of argument 0: an object of the model or an entity name.
bool curveArg(ZnLspCall& c, JdGeParamCurve& out) {
    ZnLspValue v = c.arg(0);
    JdDbObjectId id;
    if (!objectIdArg(c, 0, TE_ENTITYP, id)) return false;
    JdDbObject* obj = id.isNull() ? nullptr : id.db->object(id);
    if (!obj || obj->isErased() || !documentOf(id.db)) {
        c.failValue(ERR_NO_OBJECTID, v);
        return false;
    }
    if (!JdGeParamCurve::fromEntity(*id.db, id, out)) {
        fail(c, jdax::unknownName(L"Curve"));
        return false;
    }
    return true;
}

bool realArg(ZnLspCall& c, size_t i, double& d) {
    if (api->realValue(c.arg(i), d)) return true;
    c.failType(TE_NUMBERP, c.arg(i));
    return false;
}

// A point: a list of 2 or 3 numbers, or a variant holding one.
bool pointArg(ZnLspCall& c, size_t i, JdGePoint3d& p) {
    JdAxValue v;
    double q[3];
    if (toAx(c, c.arg(i), v, true) && v.asPoint(q)) {
        p = {q[0], q[1], q[2]};
        return true;
    }
    if (!c.failed()) c.failType(TE_POINT, c.arg(i));
    return false;
}

ZnLspValue point(const JdGePoint3d& p) {
    return api->makeList({api->makeReal(p.x), api->makeReal(p.y), api->makeReal(p.z)});
}

ZnLspValue fnStartParam(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? api->makeReal(k.startParam()) : ZnLspValue();
}
ZnLspValue fnEndParam(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? api->makeReal(k.endParam()) : ZnLspValue();
}
ZnLspValue fnStartPoint(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p;
    if (!curveArg(c, k)) return {};
    return k.pointAt(k.startParam(), p) ? point(p) : api->nil();
}
ZnLspValue fnEndPoint(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p;
    if (!curveArg(c, k)) return {};
    return k.pointAt(k.endParam(), p) ? point(p) : api->nil();
}

ZnLspValue fnPointAtParam(ZnLspCall& c) {
    JdGeParamCurve k;
    double t;
    JdGePoint3d p;
    if (!curveArg(c, k) || !realArg(c, 1, t)) return {};
    return k.pointAt(t, p) ? point(p) : api->nil();
}

ZnLspValue fnPointAtDist(ZnLspCall& c) {
    JdGeParamCurve k;
    double d, t;
    JdGePoint3d p;
    if (!curveArg(c, k) || !realArg(c, 1, d)) return {};
    return k.paramAtDist(d, t) && k.pointAt(t, p) ? point(p) : api->nil();
}

ZnLspValue fnDistAtParam(ZnLspCall& c) {
    JdGeParamCurve k;
    double t, d;
    if (!curveArg(c, k) || !realArg(c, 1, t)) return {};
    return k.distAtParam(t, d) ? api->makeReal(d) : api->nil();
}

ZnLspValue fnParamAtDist(ZnLspCall& c) {
    JdGeParamCurve k;
    double t, d;
    if (!curveArg(c, k) || !realArg(c, 1, d)) return {};
    return k.paramAtDist(d, t) ? api->makeReal(t) : api->nil();
}

ZnLspValue fnParamAtPoint(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p;
    double t;
    if (!curveArg(c, k) || !pointArg(c, 1, p)) return {};
    return k.paramAtPoint(p, t) ? api->makeReal(t) : api->nil();
}

ZnLspValue fnDistAtPoint(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p;
    double t, d;
    if (!curveArg(c, k) || !pointArg(c, 1, p)) return {};
    return k.paramAtPoint(p, t) && k.distAtParam(t, d) ? api->makeReal(d) : api->nil();
}

ZnLspValue fnFirstDeriv(ZnLspCall& c) {
    JdGeParamCurve k;
    double t;
    JdGePoint3d d;
    if (!curveArg(c, k) || !realArg(c, 1, t)) return {};
    return k.firstDeriv(t, d) ? point(d) : api->nil();
}

ZnLspValue fnSecondDeriv(ZnLspCall& c) {
    JdGeParamCurve k;
    double t;
    JdGePoint3d d;
    if (!curveArg(c, k) || !realArg(c, 1, t)) return {};
    return k.secondDeriv(t, d) ? point(d) : api->nil();
}

double dot(const JdGePoint3d& a, const JdGePoint3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
JdGePoint3d sub(const JdGePoint3d& a, const JdGePoint3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
JdGePoint3d along(const JdGePoint3d& a, const JdGePoint3d& d, double k) { return {a.x + d.x * k, a.y + d.y * k, a.z + d.z * k}; }

// The point nearest `p` on the extension of an end piece of an open curve:
// a straight end goes on as its ray beyond the end, a circular end as its
// whole circle. False for other pieces (elliptical and spline ends stay
// as they are).
bool extensionPoint(const JdGeParamCurve::Piece& e, bool atStart, const JdGePoint3d& p, JdGePoint3d& out) {
    if (e.kind == JdGeParamCurve::Piece::Segment) {
        const JdGePoint3d end = atStart ? e.p0 : e.p1;
        const JdGePoint3d d = atStart ? sub(e.p0, e.p1) : sub(e.p1, e.p0);
        const double len2 = dot(d, d);
        if (len2 == 0) return false;
        out = along(end, d, std::max(0.0, dot(sub(p, end), d) / len2));
        return true;
    }
    if (e.kind == JdGeParamCurve::Piece::Conic) {
        const double ru = std::sqrt(dot(e.u, e.u)), rv = std::sqrt(dot(e.v, e.v));
        if (ru == 0 || std::fabs(ru - rv) > 1e-12 * ru || std::fabs(dot(e.u, e.v)) > 1e-12 * ru * rv) return false;
        // The circle's point in the direction of p seen in its plane.
        const double x = dot(sub(p, e.c), e.u) / ru, y = dot(sub(p, e.c), e.v) / rv;
        const double a = (x == 0 && y == 0) ? 0.0 : std::atan2(y, x);
        out = along(along(e.c, e.u, std::cos(a)), e.v, std::sin(a));
        return true;
    }
    return false;
}

// With the extension flag, an open curve's ends extend (a line to its
// infinite line, an arc to its circle, a polyline's end segments) and the
// nearest point may lie there.
ZnLspValue fnClosestPoint(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p, q;
    if (!curveArg(c, k) || !pointArg(c, 1, p)) return {};
    k.pointAt(k.closestParam(p), q);
    if (c.argCount() > 2 && api->kind(c.arg(2)) != ZnLspKind::Nil && !k.isClosed() && !k.pieces().empty()) {
        auto dist2 = [&](const JdGePoint3d& a) { const JdGePoint3d d = sub(a, p); return dot(d, d); };
        JdGePoint3d e;
        if (extensionPoint(k.pieces().front(), true, p, e) && dist2(e) < dist2(q)) q = e;
        if (extensionPoint(k.pieces().back(), false, p, e) && dist2(e) < dist2(q)) q = e;
    }
    return point(q);
}

ZnLspValue fnClosestPointProjection(ZnLspCall& c) {
    JdGeParamCurve k;
    JdGePoint3d p, n, q;
    if (!curveArg(c, k) || !pointArg(c, 1, p) || !pointArg(c, 2, n)) return {};
    if (n.x == 0 && n.y == 0 && n.z == 0) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(2));
        return {};
    }
    k.pointAt(k.closestParam(p, &n), q);
    return point(q);
}

ZnLspValue fnArea(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? api->makeReal(k.area()) : ZnLspValue();
}

ZnLspValue truth(ZnLspCall& c, bool b) { return b ? c.symbol("T") : api->nil(); }
ZnLspValue fnIsClosed(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? truth(c, k.isClosed()) : ZnLspValue();
}
ZnLspValue fnIsPeriodic(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? truth(c, k.isPeriodic()) : ZnLspValue();
}
ZnLspValue fnIsPlanar(ZnLspCall& c) {
    JdGeParamCurve k;
    return curveArg(c, k) ? truth(c, k.isPlanar()) : ZnLspValue();
}

}  // namespace

const std::vector<axl::Entry>& axl::curveFunctions() {
    static const std::vector<Entry> t = {
        {"VLAX-CURVE-GETSTARTPARAM", fnStartParam, 1, 1},
        {"VLAX-CURVE-GETENDPARAM", fnEndParam, 1, 1},
        {"VLAX-CURVE-GETSTARTPOINT", fnStartPoint, 1, 1},
        {"VLAX-CURVE-GETENDPOINT", fnEndPoint, 1, 1},
        {"VLAX-CURVE-GETPOINTATPARAM", fnPointAtParam, 2, 2},
        {"VLAX-CURVE-GETPOINTATDIST", fnPointAtDist, 2, 2},
        {"VLAX-CURVE-GETDISTATPARAM", fnDistAtParam, 2, 2},
        {"VLAX-CURVE-GETDISTATPOINT", fnDistAtPoint, 2, 2},
        {"VLAX-CURVE-GETPARAMATDIST", fnParamAtDist, 2, 2},
        {"VLAX-CURVE-GETPARAMATPOINT", fnParamAtPoint, 2, 2},
        {"VLAX-CURVE-GETFIRSTDERIV", fnFirstDeriv, 2, 2},
        {"VLAX-CURVE-GETSECONDDERIV", fnSecondDeriv, 2, 2},
        {"VLAX-CURVE-GETCLOSESTPOINTTO", fnClosestPoint, 2, 3},
        {"VLAX-CURVE-GETCLOSESTPOINTTOPROJECTION", fnClosestPointProjection, 3, 4},
        {"VLAX-CURVE-GETAREA", fnArea, 1, 1},
        {"VLAX-CURVE-ISCLOSED", fnIsClosed, 1, 1},
        {"VLAX-CURVE-ISPERIODIC", fnIsPeriodic, 1, 1},
        {"VLAX-CURVE-ISPLANAR", fnIsPlanar, 1, 1},
    };
    return t;
}

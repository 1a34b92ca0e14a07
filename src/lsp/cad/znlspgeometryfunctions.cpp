// Point geometry from LISP: ANGLE, DISTANCE, INTERS, POLAR and OSNAP. Points
// are lists of two or three numbers, a 2D point having z = 0; where the
// result is a point its dimension follows the arguments.
#include "jdgeutil.h"
#include "znlspbuiltin.h"

namespace {

ZnLspNode* pointNode(const double p[3], int dim) {
    return dim == 2 ? ZnLspNode::createListNodePnt2D(p) : ZnLspNode::create3DPointNode(p);
}

// (ANGLE p1 p2): radians from p1 to p2 in the XY plane.
ZnLspNode* fnAngle(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a[3], b[3], r;
    int da = 0, db = 0;
    if (!znArgPoint(args, 0, a, da, err) || !znArgPoint(args, 1, b, db, err)) return nullptr;
    if (jdutAngle(a, b, &r) != JdNormal) return znNil();
    return znReal(r);
}

// (DISTANCE p1 p2): in space, or in the plane when either point is 2D.
ZnLspNode* fnDistance(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a[3], b[3], r;
    int da = 0, db = 0;
    if (!znArgPoint(args, 0, a, da, err) || !znArgPoint(args, 1, b, db, err)) return nullptr;
    if (da == 2 || db == 2) a[2] = b[2] = 0;
    if (jdutDistance(a, b, &r) != JdNormal) return znNil();
    return znReal(r);
}

// (INTERS a1 a2 b1 b2 [on-segment]): the lines' meeting point; a fifth
// argument nil takes the lines as infinite. In space only when all four
// points are 3D.
ZnLspNode* fnInters(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double p[4][3];
    bool flat = false;
    for (size_t i = 0; i < 4; ++i) {
        int dim = 0;
        if (!znArgPoint(args, i, p[i], dim, err)) return nullptr;
        flat = flat || dim == 2;
    }
    if (flat)
        for (auto& q : p) q[2] = 0;
    const int onSegment = args.ArgCount() > 4 && args.getArgEx(4)->IsLspFalse() ? 0 : 1;
    double out[3];
    if (jddbInters(p[0], p[1], p[2], p[3], onSegment, out) != JdNormal) return znNil();
    return pointNode(out, flat ? 2 : 3);
}

// (POLAR point angle distance)
ZnLspNode* fnPolar(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double p[3], angle, dist, out[3];
    int dim = 0;
    if (!znArgPoint(args, 0, p, dim, err) || !znArgReal(args, 1, angle, err) || !znArgReal(args, 2, dist, err))
        return nullptr;
    if (jdutPolar(p, angle, dist, out) != JdNormal) return znNil();
    return pointNode(out, dim);
}

// (OSNAP point modes): the snap point in 3D, or nil.
ZnLspNode* fnOsnap(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double p[3], out[3];
    int dim = 0;
    JdString modes;
    if (!znArgPoint(args, 0, p, dim, err) || !znArgWString(args, 1, modes, err)) return nullptr;
    if (jdedOsnap(p, modes.kwszPtr(), out) != JdNormal) return znNil();
    return ZnLspNode::create3DPointNode(out);
}

}  // namespace

extern const ZnLspBuiltinDef g_znGeometryFunctions[] = {
    ZN_BUILTIN("ANGLE", fnAngle, 2, 2),
    ZN_BUILTIN("DISTANCE", fnDistance, 2, 2),
    ZN_BUILTIN("INTERS", fnInters, 4, 5),
    ZN_BUILTIN("POLAR", fnPolar, 3, 3),
    ZN_BUILTIN("OSNAP", fnOsnap, 2, 2),
    ZN_BUILTIN_END,
};

// Setting the view of the current viewport from a view description: the
// view system variables (VIEWCTR, VIEWSIZE, VIEWDIR, TARGET, VIEWTWIST) take
// the described values.
#include "jdedview.h"

#include "jdedit.h"
#include "jdhost.h"

#include <cmath>

namespace {

bool finitePoint(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

int setPoint(const wchar_t* name, const double p[3]) {
    resbuf rb{};
    rb.restype = JdRtPoint3d;
    for (int k = 0; k < 3; ++k) rb.resval.rpoint[k] = p[k];
    return jdhostSetVarForce(name, &rb);
}

int setReal(const wchar_t* name, double v) {
    resbuf rb{};
    rb.restype = JdRtReal;
    rb.resval.rreal = v;
    return jdhostSetVarForce(name, &rb);
}

}  // namespace

// Number 0 stands for the current viewport. Any other number must equal CVPORT, so only the active
// viewport can be set. A negative number, or a failed CVPORT read, gives JdError.
int jdedSetView(const resbuf* view, int vport) {
    resbuf cv{};
    if (vport < 0 || (vport != 0 && (jdedGetVar(L"CVPORT", &cv) != JdNormal || cv.resval.rint != vport)))
        return JdError;
    double center[3] = {0, 0, 0}, dir[3] = {0, 0, 1}, target[3] = {0, 0, 0};
    double height = -1, twist = 0;
    bool hasCenter = false;
    // Reads the description by group code: 10 is the center, 11 the view direction, 12 the target,
    // 40 the height and 50 the twist. Other codes are skipped, and a repeated code keeps its last
    // value.
    for (const resbuf* rb = view; rb; rb = rb->rbnext) {
        switch (rb->restype) {
        case 10: for (int k = 0; k < 3; ++k) center[k] = rb->resval.rpoint[k]; hasCenter = true; break;
        case 11: for (int k = 0; k < 3; ++k) dir[k] = rb->resval.rpoint[k]; break;
        case 12: for (int k = 0; k < 3; ++k) target[k] = rb->resval.rpoint[k]; break;
        case 40: height = rb->resval.rreal; break;
        case 50: twist = rb->resval.rreal; break;
        default: break;
        }
    }
    // A center and a finite positive height are required. Direction, target and twist fall back to
    // (0,0,1), the origin and 0 when absent.
    if (!hasCenter || !std::isfinite(height) || height <= 0 || !std::isfinite(twist)) return JdError;
    if (!finitePoint(center) || !finitePoint(dir) || !finitePoint(target)) return JdError;
    // A zero direction vector gives no viewing direction, so it is refused before any variable
    // changes.
    if (dir[0] == 0 && dir[1] == 0 && dir[2] == 0) return JdError;
    // The center's z is dropped before storing, so a center of (3,4,9) is stored as (3,4,0).
    center[2] = 0;
    setPoint(L"VIEWCTR", center);
    setPoint(L"VIEWDIR", dir);
    setPoint(L"TARGET", target);
    setReal(L"VIEWSIZE", height);
    setReal(L"VIEWTWIST", twist);
    return JdNormal;
}

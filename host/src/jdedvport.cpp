// The active viewport: found as the VPORT record "*Active" of the working
// drawing, changed only through jddbEntMod so that the change passes the
// drawing's one change path.
#include "jdedvport.h"

#include "jddb.h"
#include "jdhost.h"

#include <cmath>

int jdedActiveViewportId(jds_name result) {
    if (!result) return JdError;
    return jddbTblObjName(L"VPORT", L"*Active", result) == JdNormal ? JdNormal : JdError;
}

int jdedSetActiveViewportTwist(double angle) {
    if (!std::isfinite(angle)) return JdError;
    // Stored as the drawing keeps every angle: in [0, 2pi).
    constexpr double kTurn = 6.283185307179586;
    angle = std::fmod(angle, kTurn);
    if (angle < 0) angle += kTurn;
    jds_name vport = {0, 0};
    if (jdedActiveViewportId(vport) != JdNormal) return JdError;
    resbuf* change = jdutBuildList(-1, static_cast<const long*>(vport), 51, angle, 0);
    if (!change) return JdError;
    const int status = jddbEntMod(change);
    jdutRelRb(change);
    if (status != JdNormal) return JdError;
    resbuf twist{};
    twist.restype = JdRtReal;
    twist.resval.rreal = angle;
    jdhostSetVarForce(L"VIEWTWIST", &twist);
    return JdNormal;
}

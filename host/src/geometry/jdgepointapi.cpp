// The host's point services (jdgeutil.h): angle, distance, polar point and
// the intersection of two lines, in the plane or in space.
#include <algorithm>
#include <cmath>

#include "jdgecurves.h"
#include "jdgeutil.h"

namespace {

// Radians in a full turn; it keeps the angles from jdutAngle within [0, kTwoPi).
constexpr double kTwoPi = 6.283185307179586476925;
// Relative tolerance in linesMeet3d: for the parallel test (a squared sine) and, scaled by the
// coordinates, for the gap and segment-end tests.
constexpr double kEps = 1e-9;

// Rejects a null pointer before reading it, and any NaN or infinite coordinate.
bool finite3(const double p[3]) { return p && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The lines in space: the closest points of the two lines must coincide
// (within a tolerance relative to the coordinates' size).
bool linesMeet3d(const double a1[3], const double a2[3], const double b1[3], const double b2[3], bool onSegment,
                 double out[3]) {
    const double u[3] = {a2[0] - a1[0], a2[1] - a1[1], a2[2] - a1[2]};
    const double v[3] = {b2[0] - b1[0], b2[1] - b1[1], b2[2] - b1[2]};
    const double w[3] = {a1[0] - b1[0], a1[1] - b1[1], a1[2] - b1[2]};
    const double uu = dot(u, u), uv = dot(u, v), vv = dot(v, v), uw = dot(u, w), vw = dot(v, w);
    const double den = uu * vv - uv * uv;
    // den equals uu*vv times the squared sine of the angle between the lines, so zero-length lines
    // and lines whose angle has a sine below about 3.2e-5 (the root of 1e-9) count as not meeting.
    if (uu == 0 || vv == 0 || den <= kEps * uu * vv) return false;
    // t and s are the parameters of the closest points, a1+t*u on line a and b1+s*v on line b; 0
    // and 1 are each line's given points.
    const double t = (uv * vw - vv * uw) / den;
    const double s = (uu * vw - uv * uw) / den;
    double scale = 1.0;
    for (const double* p : {a1, a2, b1, b2})
        for (int k = 0; k < 3; ++k) scale = std::max(scale, std::fabs(p[k]));
    const double tol = kEps * scale;
    double gap2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double d = (a1[k] + u[k] * t) - (b1[k] + v[k] * s);
        gap2 += d * d;
    }
    if (std::sqrt(gap2) > tol * 10) return false;
    if (onSegment) {
        // Turns the distance tolerance into parameter units on each line, so an end within tol of
        // a segment still counts.
        const double et = tol / std::sqrt(uu), es = tol / std::sqrt(vv);
        if (t < -et || t > 1 + et || s < -es || s > 1 + es) return false;
    }
    // The answer is the closest point on line a, not a point between the two lines.
    for (int k = 0; k < 3; ++k) out[k] = a1[k] + u[k] * t;
    return true;
}

}  // namespace

// Angle in the xy plane from p1 to p2, in radians; z is ignored.
int jdutAngle(const double p1[3], const double p2[3], double* result) {
    if (!finite3(p1) || !finite3(p2) || !result) return JdError;
    double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
    if (a < 0) a += kTwoPi;
    // A tiny negative atan2 result such as -1e-17 plus kTwoPi rounds to kTwoPi, which this wraps
    // to 0.
    if (a >= kTwoPi) a -= kTwoPi;
    *result = a;
    return JdNormal;
}

// Full 3D distance, z included.
int jdutDistance(const double p1[3], const double p2[3], double* result) {
    if (!finite3(p1) || !finite3(p2) || !result) return JdError;
    *result = std::sqrt((p2[0] - p1[0]) * (p2[0] - p1[0]) + (p2[1] - p1[1]) * (p2[1] - p1[1]) +
                        (p2[2] - p1[2]) * (p2[2] - p1[2]));
    return JdNormal;
}

// Offsets p by dist in direction angle (radians) within the xy plane, keeping p's z.
int jdutPolar(const double p[3], double angle, double dist, double result[3]) {
    if (!finite3(p) || !std::isfinite(angle) || !std::isfinite(dist) || !result) return JdError;
    result[0] = p[0] + dist * std::cos(angle);
    result[1] = p[1] + dist * std::sin(angle);
    result[2] = p[2];
    return JdNormal;
}

int jddbInters(const double a1[3], const double a2[3], const double b1[3], const double b2[3], int onSegment,
               double result[3]) {
    if (!finite3(a1) || !finite3(a2) || !finite3(b1) || !finite3(b2) || !result) return JdError;
    // Only exact zero elevations take the plan path; points at a common nonzero z go through
    // linesMeet3d.
    const bool flat = a1[2] == 0 && a2[2] == 0 && b1[2] == 0 && b2[2] == 0;
    if (flat) {
        JdGePoint2d q;
        // No plan intersection, for the given flag, is reported as JdError, the same code as
        // invalid input.
        if (!jdgeLineIntersection({a1[0], a1[1]}, {a2[0], a2[1]}, {b1[0], b1[1]}, {b2[0], b2[1]}, onSegment != 0, q))
            return JdError;
        result[0] = q.x;
        result[1] = q.y;
        result[2] = 0;
        return JdNormal;
    }
    return linesMeet3d(a1, a2, b1, b2, onSegment != 0, result) ? JdNormal : JdError;
}

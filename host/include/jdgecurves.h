// Curve geometry beyond the tests of jdgeometry.h, for object snaps and the
// point built-ins: closest points, intersections between primitives,
// perpendicular and tangent points, and plane transforms of shapes.
//
// Design. Everything works on the primitives of jdgeometry.h (points,
// segments, counter-clockwise arcs) in the XY plane. Intersections are exact
// for segment/segment, segment/arc and arc/arc (ellipses and splines arrive
// as chains of segments, so theirs are as close as the chain: a thousandth
// of the major radius for ellipses). Tolerances are relative to the size of
// the coordinates, as in jdgeometry.cpp. Costs: each call is O(1) per pair
// of primitives, O(n) for a shape of n primitives; nothing allocates beyond
// the output vectors.
#pragma once

#include <vector>

#include "jdgeometry.h"

// The point of the primitive nearest to p.
JdGePoint2d jdgeClosestPoint(const JdGePrim& prim, JdGePoint2d p);
// Where two primitives meet (points of a touch or crossing; a collinear
// overlap of segments gives the overlap's ends).
void jdgeIntersectPrims(const JdGePrim& a, const JdGePrim& b, std::vector<JdGePoint2d>& out);
// The intersection of the lines a1-a2 and b1-b2: false for parallel or
// degenerate lines, or (with `onSegment`) a point outside either segment.
bool jdgeLineIntersection(JdGePoint2d a1, JdGePoint2d a2, JdGePoint2d b1, JdGePoint2d b2, bool onSegment,
                          JdGePoint2d& out);
// Feet of the perpendiculars from `from` to the primitive: on a segment its
// projection (when within it), on an arc the points where the line through
// the centre and `from` meets it.
void jdgePerpendicularPoints(const JdGePrim& prim, JdGePoint2d from, std::vector<JdGePoint2d>& out);
// Points of an arc where a line from `from` touches it (none from inside
// the circle or for other primitives).
void jdgeTangentPoints(const JdGePrim& prim, JdGePoint2d from, std::vector<JdGePoint2d>& out);
// Whether an angle (radians) lies within an arc primitive's span.
bool jdgeAngleOnArc(const JdGePrim& arc, double angle);

// A plane affine transform: x' = a x + b y + tx, y' = c x + d y + ty.
struct JdGeTransform2d {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    JdGePoint2d apply(JdGePoint2d p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    // this after `inner`.
    JdGeTransform2d compose(const JdGeTransform2d& inner) const;
    // Scales x by sx and y by sy, rotates by `angle`, then moves by (tx, ty).
    static JdGeTransform2d scaleRotateMove(double sx, double sy, double angle, double tx, double ty);
};
// Appends the transformed primitives to `out`. Under a transform that keeps
// shapes (a rotation with one scale, a mirror) arcs stay arcs; under another
// an arc becomes an elliptical chain of segments.
void jdgeTransformShape(const JdGeShape& in, const JdGeTransform2d& t, JdGeShape& out);
// The box around a shape (false when empty).
bool jdgeShapeBox(const JdGeShape& s, JdGePoint2d& lo, JdGePoint2d& hi);

// Plane curve geometry of the host: the shapes of drawing entities seen from
// above (their x and y in world coordinates) and the tests that selection,
// object snaps and the object model ask of them.
//
// Design. A shape is a short list of primitives: points, straight segments
// and circular arcs. Every curve the drawing holds is one of these or is
// brought to them once: a polyline's bulged segments are arcs; an ellipse
// is a chain of segments whose chord error stays below a thousandth of its
// major radius; a spline is its fit polygon when it has fit points, else
// its control polygon (which holds the curve: a B-spline lies inside the
// hull of its control points, so "wholly inside a convex window" stays
// exact and crossing errs towards the drawn polygon); text, block references
// and anything else bounded are their extents box. Unbounded lines (XLINE,
// RAY) are long segments reaching far beyond any drawing.
// Costs: every test is O(primitives x boundary edges) with no allocation
// beyond the shape itself; nothing is quadratic in a shape.
// Invariants: arcs run counter-clockwise from `a0` to `a1` (radians, with
// a1 > a0 and a1 - a0 <= 2 pi); a closed polygon repeats no vertex at its end.
#pragma once

#include <vector>

#include "jddbtag.h"

struct JdGePoint2d {
    double x = 0.0, y = 0.0;
};

struct JdGePrim {
    enum Kind { Point, Segment, Arc } kind = Point;
    JdGePoint2d p0, p1;      // Point: p0; Segment: p0 to p1
    JdGePoint2d c;           // Arc: centre, radius, angles
    double r = 0.0, a0 = 0.0, a1 = 0.0;
};

using JdGeShape = std::vector<JdGePrim>;
using JdGePolygon = std::vector<JdGePoint2d>;

// --- building shapes ---
void jdgeAddPoint(JdGeShape& s, JdGePoint2d p);
void jdgeAddSegment(JdGeShape& s, JdGePoint2d a, JdGePoint2d b);
// An arc by centre, radius and start/end angles (counter-clockwise; the end
// angle is brought after the start); equal angles make a full circle.
void jdgeAddArc(JdGeShape& s, JdGePoint2d c, double r, double start, double end);
// A polyline segment from a to b with a bulge (tan of a quarter of the
// included angle; negative: clockwise, 0: straight).
void jdgeAddBulgeSegment(JdGeShape& s, JdGePoint2d a, JdGePoint2d b, double bulge);
// An elliptical arc by centre, major-axis vector, ratio of minor to major
// and start/end parameters (equal: the whole ellipse), as segments.
void jdgeAddEllipse(JdGeShape& s, JdGePoint2d c, JdGePoint2d major, double ratio, double t0, double t1);
// The four edges of an axis-aligned box.
void jdgeAddBox(JdGeShape& s, JdGePoint2d lo, JdGePoint2d hi);

// --- tests ---
// Point in polygon (even-odd rule); points on the boundary count as inside.
bool jdgePointInPolygon(JdGePoint2d p, const JdGePolygon& poly);
// Whether the primitive meets the segment a-b.
bool jdgePrimMeetsSegment(const JdGePrim& prim, JdGePoint2d a, JdGePoint2d b);
// Intersection points of the primitive with the segment a-b (at most two;
// none for an overlap of collinear segments, which jdgePrimMeetsSegment
// reports).
std::vector<JdGePoint2d> jdgeIntersectSegment(const JdGePrim& prim, JdGePoint2d a, JdGePoint2d b);
// Whole shape inside the closed polygon (its boundary included).
bool jdgeShapeInside(const JdGeShape& s, const JdGePolygon& poly);
// Any part of the shape inside the polygon or on its boundary.
bool jdgeShapeCrosses(const JdGeShape& s, const JdGePolygon& poly);
// Whether the shape meets the open chain of segments (a fence).
bool jdgeShapeMeetsFence(const JdGeShape& s, const JdGePolygon& fence);
// Shortest distance from the point to the shape (a huge value when empty).
double jdgeDistance(const JdGeShape& s, JdGePoint2d p);
double jdgePrimDistance(const JdGePrim& prim, JdGePoint2d p);

// --- drawing entities ---
class JdDbDatabase;
struct JdDbObjectId;
// The plan shape of an entity (see the note at the top for each kind);
// false when the entity has no shape (objects, empty extents).
bool jdgeEntityShape(const JdDbDatabase& db, JdDbObjectId id, JdGeShape& shape);
// The same from the entity's groups when the caller already holds them.
bool jdgeEntityShape(const JdDbDatabase& db, JdDbObjectId id, const JdDbTags& tags, JdGeShape& shape);

// Snap features of drawing entities: what each object offers to object
// snaps (end, middle, centre, quadrant, node and insertion points, and the
// curve that nearest, intersection, perpendicular and tangent snaps use).
//
// Design. An entity gives one source, or, for a block reference, its own
// (the insertion point, its attributes' insertion points) and one source
// per object of its block carried through the reference's transform (scale,
// rotation, position; nested references to a depth of 16, a block reached
// again inside itself adds nothing). Curves come from the plan shapes of
// jdgeometry.h, so ellipses snap on their segment chains; splines snap on
// the curve their control points, knots and weights make (sampled along
// each knot span), or on the chain through their fit points when they have
// no control points; a non-uniform scale
// makes a block's arcs elliptical chains. Text and block references offer
// their insertion points and are found by their extents box.
// Costs: O(size of the entity), or O(size of the block's contents) for a
// block reference.
#pragma once

#include <vector>

#include "jdgecurves.h"

struct JdGeSnapPoint {
    double x = 0, y = 0, z = 0;
};

struct JdGeSnapSource {
    JdGeShape curve;                       // empty: no curve to snap on
    JdGeShape touch;                       // where the aperture finds an object without a curve (text, block reference)
    double z = 0;                          // elevation of points on the curve
    std::vector<JdGeSnapPoint> ends, mids, centres, quadrants, nodes, inserts;
};

class JdDbDatabase;
struct JdDbObjectId;
// Appends the sources of one entity (nothing for an entity without any).
void jdgeSnapSources(const JdDbDatabase& db, JdDbObjectId id, std::vector<JdGeSnapSource>& out);

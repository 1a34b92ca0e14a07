// Drawing geometry of the express-tools library that the selection-set
// helpers share with the geometry helpers: the extents of entities and of
// whole sets, a view that shows a box, and an ellipse rebuilt as a
// lightweight polyline of arcs.
//
// Design. Extents are read from the host in two ways: "fast" takes the box
// each entity keeps (JdDbObject::getExtents, O(1) per entity); "accurate"
// takes the entity's real plan curve from the host's geometry folder
// (jdgeEntityShape: arcs exact, ellipses and splines as their chord chains)
// and boxes it, O(primitives) per entity, keeping the stored box's z range.
// A set's extents cost one pass over the members (SSNAME is O(log n) in the
// host, so n log n in all), with no allocation per member in the fast form.
// Unbounded entities (XLINE, RAY) have no extents and are left out.
// Everything is in world coordinates.
#pragma once

#include "jdads.h"

struct JdDbExtents;
class ZnLspEnv;

// The extents of one entity (see above); false when it has none or the
// name is stale.
bool znAcetEntityExtents(const jds_name ent, bool accurate, JdDbExtents& ext);
// The extents of every member of a set; false when no member has any.
bool znAcetSetExtents(const jds_name ss, bool accurate, double lo[3], double hi[3]);
// Sets the current view to show the box lo-hi (x and y in the coordinates
// of the view's centre, VIEWCTR: the UCS) with a small margin, keeping the
// screen's proportions; false when the host refuses.
bool znAcetZoomToBox(const double lo[3], const double hi[3]);
// The same for a box in world coordinates: its eight corners are brought
// into the UCS and boxed there.
bool znAcetZoomToWorldBox(const double lo[3], const double hi[3]);
// Replaces an ELLIPSE by a lightweight polyline of arcs in its plane (the
// ellipse's layer, colour, linetype and lineweight kept; a whole ellipse
// gives a closed polyline) and erases the ellipse. `spans` is the number of
// arcs for a whole turn (0: the default of 16). False, with nothing
// changed, when the entity is no ellipse or the host refuses.
bool znAcetEllipseToPline(const jds_name ellipse, int spans, jds_name made, ZnLspEnv& env);

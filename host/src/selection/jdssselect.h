// The selection core shared by SSGET's programmatic modes and by the
// interactive selection that reads what the user types: one method over the
// drawing's current space into a set of members.
#pragma once

#include <vector>

#include "jddbdatabase.h"
#include "jdgeometry.h"
#include "jdssfilter.h"
#include "jdsspool.h"

enum class JdSsMode { Pick, X, A, Window, Crossing, WPolygon, CPolygon, Fence, Previous, Last, Implied, Group };

// One selection: the method, its modifiers and its geometry (world
// coordinates), with the filter every member must pass.
struct JdSsQuery {
    JdSsMode mode = JdSsMode::Pick;
    bool everyInPickBox = false;  // :E
    bool skipLocked = false;      // :L
    bool nested = false;          // :N
    JdGePolygon poly;             // window, polygon or fence
    std::vector<JdSsPoint> boundary;
    JdSsPoint pick;               // pick point
    std::wstring group;           // the group's name (mode Group)
};

// The block record whose entities make the current space: model space, or
// the current layout's paper space (TILEMODE 0 with the paper viewport
// current).
JdDbObjectId jdssCurrentSpace(const JdDbDatabase& db);

// Points given in the user coordinate system, in world coordinates.
JdSsPoint jdssUserToWorld(const double p[3]);
// The window of two corners given in the user coordinate system: its four
// corners in world coordinates (a rotated system turns the rectangle).
void jdssWindow(const double a[3], const double b[3], JdSsQuery& q);

// Adds the entities the query selects to `chosen` (members keep how they
// were selected).
void jdssRun(JdDbDatabase& db, const JdSsFilter& filter, const JdSsQuery& q, JdSsSet& chosen);

// The interactive selection ("Select objects:" and what follows, read from
// the host's line input) into `chosen`. `single` (":S") ends after the
// first selection that finds something. JdNormal, or JdCancel when the
// input ends or is cancelled.
int jdssInteractive(JdDbDatabase& db, const JdSsFilter& filter, const JdSsQuery& modifiers, bool single, JdSsSet& chosen);

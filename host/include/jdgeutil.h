// Point geometry for the engine's geometry built-ins and object snaps:
// angles, distances, polar points, the intersection of two lines, and
// snapping a point to the drawing's objects.
#pragma once

#include "jdads.h"

// The angle (radians, in [0, 2 pi)) of the direction from p1 to p2 seen in
// the XY plane. JdError when the points are not finite.
int jdutAngle(const double p1[3], const double p2[3], double* result);
// The distance between two 3D points.
int jdutDistance(const double p1[3], const double p2[3], double* result);
// The point at `dist` from `p` in the direction `angle` (radians) in the XY
// plane; z is kept.
int jdutPolar(const double p[3], double angle, double dist, double result[3]);
// The intersection of the line through a1, a2 with the line through b1, b2.
// `onSegment` non-zero: only a point within both segments counts. Lines in
// space must meet within a small tolerance (the point then lies on the
// first line). JdNormal with the point, JdError for parallel, degenerate or
// skew lines, or a point outside a segment.
int jddbInters(const double a1[3], const double a2[3], const double b1[3], const double b2[3], int onSegment,
               double result[3]);

// Snaps `point` to the drawing: `modes` lists object snaps as users type
// them, separated by commas, each a full name or an abbreviation of at
// least three letters, "_" prefixes allowed:
//   endpoint midpoint center intersection apparent perpendicular nearest
//   quadrant node insertion tangent none ("non"); "quick" is accepted and
//   changes nothing.
// The aperture (the APERTURE variable, in drawing units since there is no
// screen) finds the objects: those of the current space on visible layers
// whose curve (text and block references: their box) passes within it of
// the point, or one of whose points lies within it (a circle also by its
// centre). Of every snap point the found objects offer for the modes, the
// one nearest the point wins, wherever it is (the end of a long line, the
// centre of a circle); nearest and intersection points lie within the
// aperture. Perpendicular and tangent points are reckoned from LASTPOINT
// (tangents to arcs and circles). Block
// references offer their insertion point and, through the reference's
// transform, the end, middle, centre and intersection points of their
// block's objects. "none" alone answers the point itself. The point and
// the answer are in the current UCS; the search is in the drawing's plan.
// JdNormal with the snap point, JdError when no snap point is found or a
// mode is unknown.
int jdedOsnap(const double point[3], const wchar_t* modes, double result[3]);

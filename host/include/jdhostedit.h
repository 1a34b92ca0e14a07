// Making and moving entities as the host's own editing commands do, for
// host modules that edit the drawing (the object model's AddLine, Move,
// Rotate ...): entities get the current layer, colour and the other current
// properties where their data names none, and every change goes through the
// database's change path, so undo, reactors and DBMOD see it.
#pragma once

#include <vector>

#include "jddbdatabase.h"

namespace jdhost {

// Makes an entity in the current space with the current layer, colour,
// linetype, linetype scale, lineweight and thickness filled in where the
// data does not name them. Null when the database refused it.
JdDbObjectId makeEntity(JdDbTags tags);
// Makes a complex entity: the parent, its sub-entities, SEQEND.
JdDbObjectId makeComplex(JdDbTags parent, const std::vector<JdDbTags>& subs);
// --- plane transforms ---
// p' = origin + scale * R(angle) * (mirror ? (x, -y) : (x, y)) about `base`,
// z scaled about the base too. Every transform the editing commands apply
// is one of these (a similarity, possibly reflected).
struct Xform {
    JdGePoint3d base;        // fixed point
    JdGePoint3d to;          // where the base goes
    double angle = 0.0;      // radians, counter-clockwise
    double scale = 1.0;
    bool mirror = false;     // reflect about the x axis through the base first

    JdGePoint3d point(const JdGePoint3d& p) const;
    JdGePoint3d vector(const JdGePoint3d& v) const;
    // The new direction of an angle (radians).
    double direction(double a) const;
    // A mirror about the line a-b.
    static Xform mirrorLine(const JdGePoint3d& a, const JdGePoint3d& b);
};
// Applies the transform to an entity's data in place (points, vectors,
// angles, lengths, bulges as its type holds them). False for data that
// cannot follow (a non-uniform block reference reflected, ...).
bool transformTags(JdDbTags& tags, const Xform& x);
// Transforms an entity and its sub-entities through the change path.
bool transformEntity(JdDbObjectId id, const Xform& x);
// Makes a transformed copy (with its sub-entities); null when refused.
JdDbObjectId copyEntity(JdDbObjectId id, const Xform& x);
// Breaks a block reference or a polyline (lightweight, 2D, 3D) into its
// pieces as EXPLODE does: a reference into its definition's entities placed
// and scaled, a polyline into lines and arcs. The pieces go to the whole's
// layout; their ids fill `pieces` when given. The whole is erased when
// `eraseWhole`, kept otherwise. False (nothing made) for other types, an
// unevenly scaled reference, or an entity that is not in a space.
bool explodeEntity(JdDbObjectId id, bool eraseWhole, std::vector<JdDbObjectId>* pieces);

}  // namespace jdhost

// What the host's commands share: coordinate conversion between the user's
// system and the world, LASTPOINT, the current entity properties, making
// entities through the database's change path, picking, and the plane
// transforms MOVE, COPY, ROTATE, SCALE, MIRROR and EXPLODE apply to entity
// data.
#pragma once

#include <string>
#include <vector>

#include "jddbdatabase.h"

namespace jdhost {

// --- coordinates ---
JdGePoint3d toWorld(const double user[3]);
void toUser(const JdGePoint3d& world, double user[3]);
void setLastPoint(const JdGePoint3d& world);
void lastPointUser(double user[3]);
double elevation();
bool cmdEcho();

// --- variables ---
double varReal(const wchar_t* name, double fallback = 0.0);
int varInt(const wchar_t* name, int fallback = 0);
std::wstring varText(const wchar_t* name);
// Sets a variable as a command does (range and kind checks apply); the old
// value is noted in the undo log, so U restores it with the command.
int setVarText(const wchar_t* name, const std::wstring& value);
int setVarReal(const wchar_t* name, double value);
// The result type of a variable's value (0 for an unknown name).
int varType(const wchar_t* name);
// Sets a variable from an answer of its kind (see varType).
int setVarFrom(const wchar_t* name, int type, double number, long integer, const JdGePoint3d& point,
               const std::wstring& text);

// --- entities ---
// Makes an entity in the current space with the current layer, colour,
// linetype, linetype scale, lineweight and thickness filled in where the
// data does not name them. Null when the database refused it.
JdDbObjectId makeEntity(JdDbTags tags);
// Makes a complex entity: the parent, its sub-entities, SEQEND.
JdDbObjectId makeComplex(JdDbTags parent, const std::vector<JdDbTags>& subs);
// An entity's data without what identifies the copy it came from (name,
// handle, owner, reactors, extension dictionary): ready to make again.
JdDbTags copyableTags(const JdDbObject& o);
// The first entity picked at a world point (PICKBOX), or null.
JdDbObjectId pickEntity(const JdGePoint3d& world);
bool onLockedLayer(JdDbObjectId id);
// Value of a group in a tag list (null when absent).
const JdDbTag* findTag(const JdDbTags& tags, int code);
void setTag(JdDbTags& tags, const JdDbTag& tag);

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
// Copies the entities as one deep clone told to the reactors (editor's
// deep-clone events, each source's copied); answers source -> copy for
// each one copied.
JdDbIdMapping deepClone(const std::vector<JdDbObjectId>& ids, const Xform& x);

}  // namespace jdhost

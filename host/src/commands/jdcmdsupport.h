// What the host's commands share: coordinate conversion between the user's
// system and the world, LASTPOINT, the current entity properties, making
// entities through the database's change path, picking, and the plane
// transforms MOVE, COPY, ROTATE, SCALE, MIRROR and EXPLODE apply to entity
// data.
#pragma once

#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "jdhostedit.h"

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
// An entity's data without what identifies the copy it came from (name,
// handle, owner, reactors, extension dictionary): ready to make again.
JdDbTags copyableTags(const JdDbObject& o);
// The first entity picked at a world point (PICKBOX), or null.
JdDbObjectId pickEntity(const JdGePoint3d& world);
bool onLockedLayer(JdDbObjectId id);
// Value of a group in a tag list (null when absent).
const JdDbTag* findTag(const JdDbTags& tags, int code);
void setTag(JdDbTags& tags, const JdDbTag& tag);

// Copies the entities as one deep clone told to the reactors (editor's
// deep-clone events, each source's copied); answers source -> copy for
// each one copied.
JdDbIdMapping deepClone(const std::vector<JdDbObjectId>& ids, const Xform& x);

}  // namespace jdhost

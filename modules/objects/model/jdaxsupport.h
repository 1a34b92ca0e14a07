// Helpers the property and method tables share: the object's groups, one
// change through the database's change path, the catalogue's detail texts,
// and measures of curves.
#pragma once

#include <string>
#include <vector>

#include "jdaxmodel.h"

namespace jdax {

// The object's groups (empty when the object is gone).
JdDbTags tagsOf(const JdAxObject& o);
// Applies groups to the object (as ENTMOD): refused when the database
// refuses them (nothing changes then).
JdAxStatus modify(JdAxObject& o, const JdDbTags& tags);
// The value slot of a group code.
JdRbSlot slotOf(int code);
std::wstring textOf(const JdDbTags& tags, int code);
// The last subclass marker (group 100) the drawing file writes for the
// object: the class name programs compare ObjectName with.
std::wstring subclassMarker(const JdAxObject& o);
// The ObjectID of an object: a number unique within its drawing.
int64_t objectIdOf(JdDbObjectId id);
JdDbObjectId idOfObjectId(JdDbDatabase* db, int64_t objectId);
// Counter-clockwise sweep from one angle to another, degrees in, radians out.
double arcSweep(double startDeg, double endDeg);
// A polyline's vertices as a flat coordinate list (`dims` 2 or 3 per vertex).
std::vector<double> polylineCoordinates(const JdAxObject& o, int dims);
JdAxStatus setPolylineCoordinates(JdAxObject& o, const JdAxValue& v, int dims);
double curveLength(const JdAxObject& o);
double curveArea(const JdAxObject& o);
// The key under which a dictionary or group is kept in its owner.
std::wstring dictionaryKeyOf(const JdAxObject& o);
std::wstring documentTitle(JdApDocument* doc);
std::wstring documentPath(JdApDocument* doc);
// Drawing variables of the current document.
std::wstring varText(const wchar_t* name);
JdAxStatus setVarText(const wchar_t* name, const std::wstring& value);
// The LAYOUT object whose block record is `block`.
JdAxRef layoutObjectOf(JdApDocument* doc, JdDbObjectId block);

}  // namespace jdax

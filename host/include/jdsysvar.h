// The host's side of the system-variable table (jdedGetVar/jdedSetVar in
// jdedit.h): the variables the drawing file stores, and hooks through which
// the drawing database supplies or vets variables it owns. The engine never
// calls these.
//
// Drawing variables, and a few others such as DWGNAME, CTAB and the view,
// belong to a document: each open drawing has its own values (made from the
// defaults on first use, dropped when the document is destroyed); the other
// variables belong to the session. Writes through jdedSetVar and
// jdhostSetVarForce go to the current document. Every variable has
// a kind (short, long, real, text, 2D or 3D point) and, where it matters, a
// range; values are checked against both whether a program, the host or a
// drawing file sets them, except that the host's own writes
// (jdhostSetVarForce) skip ranges and read-only marks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jdads.h"
#include "jddbtag.h"

class JdApDocument;

// One drawing variable as the drawing file's header holds it: "$NAME" and
// its group codes with their values (a point is one tag, see jddbtag.h).
struct JdDrawingVar {
    std::wstring name;
    JdDbTags tags;
};

// The drawing variables of `doc` (null: the current drawing) in name order,
// with their current values.
std::vector<JdDrawingVar> jdhostDrawingVars(JdApDocument* doc = nullptr);

// Sets a drawing variable ("$NAME" or "NAME") from the tags read from a
// drawing file: read-only marks do not apply, kinds and ranges do. JdNormal,
// JdRejected for a value that does not fit (the old value stays: a bad
// value in a file is skipped, not fatal), JdError for a name that is not a
// drawing variable.
int jdhostSetDrawingVar(const wchar_t* name, const JdDbTags& tags, JdApDocument* doc = nullptr);

// Gives every variable of `doc` (null: the current drawing) that belongs to
// the document its default, as for a new drawing (DWGNAME included: set the
// file's name after this).
void jdhostResetDrawingVars(JdApDocument* doc = nullptr);

// A number that changes whenever a stored value of any variable changes
// (set, reset, a document's values made anew or dropped): a caller may keep
// values it read, of variables without computed values or owner hooks,
// while the number and the current document stay the same.
uint64_t jdhostSysVarGeneration();

// Hooks of one variable, for the part of the host that owns its value.
// `get` fills the record (any result type the variable's kind accepts) and
// answers JdNormal, or anything else to let the table's value stand. `set`
// sees a value that already passed the kind and range checks, as a record of
// the variable's kind, with `fromFile` true while a drawing file is read;
// it answers JdNormal to accept it (the table then keeps it too) or
// JdRejected to refuse it (nothing changes). `doc` is the drawing concerned
// (null when there is none). Hooks run while the table is locked; they may
// read and set other variables.
struct JdSysVarHook {
    std::function<int(JdApDocument* doc, resbuf* value)> get;
    std::function<int(JdApDocument* doc, const resbuf* value, bool fromFile)> set;
};
// Installs the hooks of a variable, or with an empty hook gives back the
// table's own (only HANDSEED has one: the drawing database's next handle);
// JdError for an unknown name.
int jdhostSetSysVarHook(const wchar_t* name, JdSysVarHook hook);

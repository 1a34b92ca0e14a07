// Host utility services used by the engine's conversion built-ins: the
// wild-card matcher, distance and angle formatting and parsing in the
// drawing's units, unit conversion over the host's unit table, and point
// transformation between coordinate systems. Every function answers a status
// (JdNormal on success).
#pragma once

#include "jdads.h"

// Matches `string` against a wild-card `pattern`, case-sensitively:
//   #  a digit              @  a letter             .  neither digit nor letter
//   *  any sequence         ?  any one character    ~  (first) negates
//   [...] one of the characters, [~...] none of them, a-z ranges inside
//   `  takes the next character literally          ,  separates alternatives
// JdNormal when the string matches, JdError otherwise.
int jdutWcMatch(const wchar_t* string, const wchar_t* pattern);

// Distance to text. `unit`: 1 scientific, 2 decimal, 3 engineering (feet and
// decimal inches), 4 architectural (feet and fractional inches), 5 fractional;
// -1 takes LUNITS. `prec`: decimal places (a power of two of the denominator
// for units 4 and 5); -1 takes LUPREC. Zeros are suppressed as DIMZIN says.
// Writes at most `len` characters including the terminator; JdError for a
// bad unit, a value that is not finite or text that does not fit.
int jddbRToS(double value, int unit, int prec, wchar_t* buf, int len);
// Text to distance: reads every form jddbRToS writes (and plain numbers) in
// any of the units; `unit` must be -1 or 1..5. JdError when the text is not
// a distance.
int jddbDisToF(const wchar_t* text, int unit, double* result);

// Angle (radians) to text. `unit`: 0 degrees, 1 degrees/minutes/seconds,
// 2 grads, 3 radians, 4 surveyor's bearings; -1 takes AUNITS. `prec`: -1 takes
// AUPREC. Units 0..3 show the angle from ANGBASE in the direction ANGDIR
// gives, within one turn; bearings are compass directions (north is +Y).
int jddbAngToS(double value, int unit, int prec, wchar_t* buf, int len);
// Text to angle (radians, within one turn, undoing ANGBASE and ANGDIR for
// units 0..3): reads every form jddbAngToS writes; a plain number counts in
// the unit given (degrees for 0, 1 and 4, grads for 2, radians for 3).
int jddbAngToF(const wchar_t* text, int unit, double* result);

// Converts `value` from one unit to another of the same kind (length, area,
// volume, angle, mass, time, temperature, ...). Unit names ignore case and
// may be plural; JdError for an unknown name or units of different kinds.
int jdutCvUnit(double value, const wchar_t* from, const wchar_t* to, double* result);

// Transforms a point (or, with `disp` non-zero, a displacement) between
// coordinate systems. Each system is a record: type 5003 (short) with
// 0 world, 1 user, 2 display, 3 paper-space display; type 5009 (3D point) an
// extrusion vector naming an object coordinate system; type 5006 an entity
// name: the entity's object coordinate system for planar types (circles,
// arcs, text, 2D polylines, block references ...), the world for the others.
// JdError for anything else or a stale or erased entity.
int jdedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp, double result[3]);

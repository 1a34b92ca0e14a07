// Host selection-set services used by the engine. Selection sets are named by
// two words (`jds_name`); a name stays valid until it is freed. Sets live in
// the host's pool (no limit on their number); the engine frees a set when
// its last value goes. The design note of the pool and of SSGET's modes is
// at the top of host/src/selection/jdsspool.h.
#pragma once

#include <cstddef>

#include "jdads.h"

// Selects entities of the current drawing. `mode` (upper case, "_" prefixes
// and the modifiers ":S" ":E" ":N" ":L" ":U" ":V" ":R" allowed) names the
// method; `pt1` and `pt2` are read by it: two corners (const double[3]) for
// "W" and "C", a chain of 5009 records (const resbuf*) for "WP", "CP" and
// "F", one point (const double[3]) with no mode word for a pick; points are
// in the user coordinate system. `filter` is an entity-data chain (null:
// none). Entities are looked for in the current space (model space, or the
// current layout's paper space when TILEMODE is 0 and CVPORT 1), "X" in all.
// Decisions: "G" asks for a group's name on the host's line input and
// selects the group's members; "CL" (by object class) is refused: every
// entity here is of the drawing's own classes; ":R" (long transactions) is
// accepted and changes nothing, as there are none; ":N" adds to a pick's
// information the entity picked inside a block reference (see jdsspool.h).
// No mode and no point: interactive selection, "Select objects:" asked on
// the host's line input until Enter (the answers are listed at the top of
// host/src/selection/jdssinteractive.cpp).
// JdNormal with a new set in `ss`; JdError when nothing was selected or the
// filter is malformed; JdRejected for a mode word the host does not take;
// JdCancel when the input ends or is cancelled during an interactive
// selection or a group's name.
int jdedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filter, jds_name ss);
// With `ename` and `ss`: adds to that set; with `ename` alone: a new set
// holding it; with neither: a new empty set (in `result`).
int jdedSSAdd(const jds_name ename, const jds_name ss, jds_name result);
// JdNormal when removed, JdError when not a member (or a bad set).
int jdedSSDel(const jds_name ename, const jds_name ss);
int jdedSSLength(const jds_name ss, int32_t* len);
// JdNormal when a member.
int jdedSSMemb(const jds_name ename, const jds_name ss);
// The member at `index` (insertion order); JdError out of range.
int jdedSSName(const jds_name ss, int32_t index, jds_name ename);
// How the member at `index` (-1: every member) was selected, as a chain of
// lists (see the design note); null when the set or index is bad.
int jdedSSNameX(resbuf** result, const jds_name ss, int32_t index);
// The gripped set (always none: no screen) and a copy of the pick-first
// set (none when empty), each a new set the caller frees.
int jdedSSGetFirst(resbuf** gripped, resbuf** pickfirst);
// Makes a copy of `pickfirst` the pick-first set; null clears it.
int jdedSSSetFirst(const jds_name gripped, const jds_name pickfirst);

// Makes a copy of `ss` the previous selection (what mode "P" and a
// command's "P" answer select); null clears it. JdError for a bad set.
int jdedSSSetPrevious(const jds_name ss);

// Frees the host selection set `name`: JdNormal, or JdError for an empty
// or unknown name.
int jdedSSFree(const jds_name name);

// Stand-in only, for tests: how many times `name` has been freed so far,
// and the number of live sets in the pool.
size_t jdhostSSFreeCount(const jds_name name);
size_t jdhostSSLiveCount();

// The host's input requests: the prompts that ask the user for a value
// (integer, real, text, keyword, point, corner, distance, angle,
// orientation, file name), for an entity by a pick, for an input event, and
// the tablet calibration.
//
// Design. There is no screen: every request reads typed lines through the
// console's input source (jdhost.h; the words typed ahead after a command
// name first). At the terminal the prompt is shown and a line read; with
// piped input, an --input file or a transcript the next line is the answer.
// One loop serves every request: read a line, try the pending keywords,
// read the value, check it against the pending control bits; a line that
// is not an acceptable answer prints the host's message (one table,
// src/input/jdedmessages.h) and asks again, in scripted use too (the next
// line is the next try, so a script supplies a valid answer; the end of
// the input ends the request as a cancel, never a wait). A line holding
// only "^C" is Esc, and so is the input source answering false.
// Cost: each request is linear in the typed line and in the keyword list;
// a pick walks the current space once, and inside each block reference
// whose box comes within the pick box it walks that block (so a pick costs
// the entities of the space plus those of the blocks near the point).
// Invariants: the pending control (jdedInitGet) governs exactly the next
// request, which clears it whatever its outcome; a request answers
// JdNormal with its value, JdKeyword with the keyword (jdedGetInput hands
// it out), JdNone for Enter where a null answer is allowed, JdCancel for Esc
// or the end of input, JdError where the request itself failed.
//
// Control bits (jdedInitGet), as CAD users know them:
//   1   no null: Enter is refused (the prompt is asked again)
//   2   no zero: GETINT, GETREAL, GETDIST, GETANGLE, GETORIENT
//   4   no negative: GETINT, GETREAL, GETDIST
//   8   no limits check: without it, when LIMCHECK is 1, GETPOINT and
//       GETCORNER refuse points outside LIMMIN..LIMMAX
//   16  accepted and ignored (points are always three-dimensional)
//   32  dashed rubber band: no screen, no effect
//   64  GETDIST measures in plan (the Z of the two points is ignored)
//   128 arbitrary input: a line that is neither a value nor a keyword is
//       answered as a keyword (JdKeyword, the text as typed)
//   256 direct distance entry before arbitrary input: with a base point, a
//       typed distance at GETPOINT is the point at that distance from the
//       base in the angle-0 direction (there is no cursor to point the way)
//       even when bit 128 is set (without 128 a distance is always taken so)
//   other bits are accepted and ignored.
//
// Keywords (the second argument of jdedInitGet): words separated by blanks.
// The capital letters of a keyword are its abbreviation: "LType" matches
// "lt", "lty" ... "ltype"; "eXit" matches "x" and "exit"; a keyword without
// a capital (or without a small letter) must be typed whole. Case is
// ignored. A list "Yes No _ Yes No" holds the local keywords before the lone
// "_" and their global forms, one for one, after it: the local forms are
// typed, the global form is answered, and a line starting with "_" is
// matched against the global forms. The first keyword that matches wins.
// Keywords are tried before the value, at every request but GETSTRING.
#pragma once

#include "jdads.h"

// --- the pending control ---------------------------------------------------

// Sets the control for the next request: the bits above and the keyword
// list (null or empty: none). JdNormal.
int jdedInitGet(int bits, const wchar_t* keywords);

// Matches `typed` against a keyword list as the requests do: JdNormal with
// the answered keyword in `out` (at most `length` characters including the
// terminator), JdError when nothing matches or it does not fit.
int jdedMatchKeyword(const wchar_t* keywords, const wchar_t* typed, wchar_t* out, int length);

// --- value requests ----------------------------------------------------------
// `prompt` may be null. Points are in the current user coordinate system
// and read as jdedparse.h reads them (a relative "@" counts from the base
// point, else from LASTPOINT); an accepted point becomes LASTPOINT.

// A 16-bit integer.
int jdedGetInt(const wchar_t* prompt, int* result);
// A real number.
int jdedGetReal(const wchar_t* prompt, double* result);
// A line of text in a new host buffer (*result, freed with jdutDelBuffer);
// `cronly` non-zero keeps blanks, else a blank ends the text. Enter gives
// the empty text (JdNormal); keywords and control bits do not apply.
int jdedGetFullStringEx(int cronly, const wchar_t* prompt, wchar_t** result);
// One of the pending keywords (JdKeyword); any other line is refused unless
// bit 128 is set.
int jdedGetKword(const wchar_t* prompt);
// A point; with `base` (may be null) a distance typed alone is direct
// distance entry (see bit 256).
int jdedGetPoint(const double* base, const wchar_t* prompt, double result[3]);
// The other corner of a rectangle from `base` (required).
int jdedGetCorner(const double* base, const wchar_t* prompt, double result[3]);
// A distance typed in the current units, or a point: the distance from
// `base`; without a base a point is the first of two and the second is
// asked for. Three-dimensional unless bit 64.
int jdedGetDist(const double* base, const wchar_t* prompt, double* result);
// An angle in radians counter-clockwise from ANGBASE: a typed angle (the
// current units, ANGDIR applies) or the direction from `base` (or from a
// first point, as GETDIST) to a point.
int jdedGetAngle(const double* base, const wchar_t* prompt, double* result);
// The same measured from east (ANGBASE ignored).
int jdedGetOrient(const double* base, const wchar_t* prompt, double* result);

// A file name typed after `title`, in a chain of one 5005 record (*result,
// freed with jdutRelRb). `defaultName` (may be null) is answered for Enter;
// `extension` ("" or "*": any) is added to a name typed without one. Flags:
//   1  a new file: no existence check
//   4  any extension may be typed (else another extension is refused)
//   8  without 1: a name that is not in the current folder is looked for on
//      the support path; a file found there is answered by name alone
//   16 `defaultName` is a folder: relative names are in it
//   others (2, 32, 64, 128: dialog and remote-file details) are ignored.
// Without 1 the file must exist (else the prompt is asked again). A name is
// answered with its full path (bit 8 aside). Enter without a default is
// JdNone.
int jdedGetFileD(const wchar_t* title, const wchar_t* defaultName, const wchar_t* extension, int flags,
                 resbuf** result);

// --- picks -------------------------------------------------------------------
// A pick is a typed point: it hits the entity of the current space drawn
// nearest to it within PICKBOX drawing units, looking inside block
// references at what their blocks draw (ties go to the entity drawn last).
// ENTSEL answers the top-level entity (the block reference for a hit inside
// one). A miss sets ERRNO 7 and answers JdError; Enter sets ERRNO 52 and
// answers JdError; keywords apply.

int jdedEntSel(const wchar_t* prompt, jds_name entity, double point[3]);
// As jdedEntSel, descending into block references: the entity nearest the
// point inside the block (and inside blocks nested there). For a pick
// inside a block, `xform` (4 rows of 3: the images of the block's X, Y and
// Z axes, then of its origin, in world coordinates) and `*containers` (a
// chain of 5006 records, the innermost block reference first; freed with
// jdutRelRb) are filled and *containers is non-null; for a top-level pick
// *containers is null. Attributes and vertices are not picked apart from
// their owner.
int jdedNEntSel(const wchar_t* prompt, jds_name entity, double point[3], double xform[4][3], resbuf** containers);
// The same; with `pickFlag` non-zero `point` is the pick itself (nothing is
// asked).
int jdedNEntSelP(const wchar_t* prompt, jds_name entity, double point[3], int pickFlag, double xform[4][3],
                 resbuf** containers);

// --- events ------------------------------------------------------------------
// Flags of jdedGrRead: 1 tracking (drags are answered), the all-keys bits of
// GRREAD shifted left by 8, the cursor type shifted left by 16 (without a
// screen or a keyboard of its own the last two change nothing).
//
// Typed forms of events (one event per line):
//   x,y[,z] (any point form)  type 3, a click: the point (a 5009 record)
//   drag x,y[,z]              type 5, a move while tracking (without
//                             tracking the line is skipped)
//   any other text            type 2, one key per call: its characters'
//                             codes in turn (a 5003 record each)
//   an empty line             type 2, the Enter key (13)
//   ^C or the end of input    cancel (JdCancel)
int jdedGrRead(int flags, int* type, resbuf* result);

// The tablet: code 0 answers the calibration as a chain (5003 1 and four
// 5009 records: three transformation rows and the direction), JdError
// before one was set; code 1 takes such a chain and keeps it (a missing
// direction is made from the rows). `*result` is freed with jdutRelRb.
int jdedTablet(const resbuf* request, resbuf** result);

// --- names -------------------------------------------------------------------

// Upper case of `text` as symbol-table names compare (every script, not only
// ASCII), in a new host buffer (*result, freed with jdutDelBuffer).
int jddbXStrCase(const wchar_t* text, wchar_t** result);

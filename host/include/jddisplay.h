// Host screen services used by the engine: the command line (prompts and
// alerts), the text and graphics screens, redrawing, transient graphics,
// menus, text extents and the viewport list.
//
// The stand-in host has a command line and no screen. Everything that would
// draw is checked and then dropped: a bad argument still answers JdError, so
// a program learns of its mistake as it would at a real screen, but nothing
// lasts. Alerts have no dialog and are printed on the command line, marked
// as alerts. No menus are loaded: MENUCMD's requests are checked and change
// nothing, and no menu group is ever reported loaded.
#pragma once

#include "jdads.h"

// Writes `text` on the command line as it is. JdNormal (JdError for null).
int jdedPrompt(const wchar_t* text);
// Shows `text` to the user: printed on the command line between alert marks.
int jdedAlert(const wchar_t* text);

// Switches to the text screen or the graphics screen; the host only keeps
// which one was asked for last (jdhostTextScreenShown).
int jdedTextScr();
int jdedGraphScr();
bool jdhostTextScreenShown();

// Redraws one entity (`ent` non-null) with a mode (0 or 1 redraw, 2 hide,
// 3 highlight, 4 unhighlight; negative: the same for a block reference's
// nested entities too) or, with `ent` null, the whole drawing (mode
// ignored). JdError for an unknown or erased entity or another mode.
int jdedRedraw(const jds_name ent, int mode);

// Transient graphics (dropped once checked). GrDraw: two finite points, a
// colour -1 (complement) to 256, any highlight. GrVecs: a chain of colour
// (5003) and point (5009 or 5002) records, the points in pairs, and an
// optional 4x4 transformation (row-major, finite). GrText: a box from -2
// (coordinates line) up, -1 the status line, 0 and above the screen menu's
// boxes; any box below -2 restores the standard texts and answers JdError.
int jdedGrDraw(const double from[3], const double to[3], int colour, int highlight);
int jdedGrVecs(const resbuf* vectors, const double (*matrix)[4]);
int jdedGrText(int box, const wchar_t* text, int highlight);

// Menus. jdedMenuCmd takes "SECTION=VALUE" requests: B1-B4, P0-P16, A1-A4,
// T1-T4, I, S or GROUP.SECTION, with a menu name, "*" or "+item" after "=".
// No menu is loaded, so a well-formed request changes nothing, answers
// JdNormal and leaves no pending input (jdedGetInput); "M=" (a DIESEL
// expression) and anything else answer JdError.
int jdedMenuCmd(const wchar_t* request);
// Whether the menu group is loaded: JdNormal with the group's name in
// `result`, else JdError. No group is loaded in this host.
int jdedIsMenuGroupLoaded(const wchar_t* group, wchar_t* result, int length);

// The box of a text entity described by an entity-data chain (TEXT, MTEXT,
// ATTRIB, ATTDEF; group 0 may be left out for TEXT), relative to its
// insertion point and without its rotation: the lower-left corner in `ll`,
// the upper-right in `ur`. JdError for a chain that is not text. See
// host/src/display/jdedtextbox.cpp for how the box is reckoned.
int jdedTextBox(const resbuf* entity, double ll[3], double ur[3]);

// The viewports of the current space as a chain of lists
// (number (x y) (x y)): the viewport's number, its lower-left and
// upper-right corners, the current one first. Model space (TILEMODE 1)
// lists the "*Active" records of the viewport table with their display
// fractions; paper space lists the live viewport entities of the layout in
// paper units. The caller releases the chain. JdNormal or JdError.
int jdedVports(resbuf** result);

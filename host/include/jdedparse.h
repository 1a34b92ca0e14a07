// Typed input values as CAD users type them at a prompt: points, distances
// and angles in the drawing's current units. The command processor and the
// user-input requests share these readers, so a point typed for a command
// and one typed for GETPOINT mean the same thing.
//
// Points are in the current user coordinate system, as prompts return them:
//   x,y[,z]        absolute; a missing z is the ELEVATION variable
//   @dx,dy[,dz]    relative to `last` (a missing dz is 0); "@" alone is `last`
//   dist<angle     polar from the origin; "@dist<angle" polar from `last`
//   *x,y[,z]       world coordinates (also after '@': "@*dx,dy")
// Each coordinate and distance is read as the distance readers read them
// (any linear unit, so "1'6" is 18.0), each angle as the angle readers do
// (AUNITS, ANGBASE and ANGDIR apply). Blanks around the text and around the
// separators are ignored. Every reader is linear in the text and refuses
// anything else with JdError, leaving the output untouched.
#pragma once

// JdNormal and the point in `out`, or JdError.
int jdedParsePoint(const wchar_t* text, const double last[3], double out[3]);
// A distance ("3.5", "1'6", "1e3"); JdNormal and `*out`, or JdError.
int jdedParseDistance(const wchar_t* text, double* out);
// An angle in radians as the angle readers give it; JdNormal or JdError.
int jdedParseAngle(const wchar_t* text, double* out);

// The active viewport of the working drawing: its VPORT record "*Active"
// and the view variables that mirror it (VIEWTWIST, VIEWDIR, TARGET).
#pragma once

#include "jdads.h"

// The name of the active viewport record. JdNormal, or JdError when there
// is no working drawing.
int jdedActiveViewportId(jds_name result);
// Sets the twist angle (radians, any finite value) of the active viewport:
// the record's group 51 changes through the drawing's change path and
// VIEWTWIST follows. JdError, with nothing changed, for a value that is not
// finite or a viewport that cannot be changed.
int jdedSetActiveViewportTwist(double angle);

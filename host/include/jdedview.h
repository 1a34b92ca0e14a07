// Setting the view of a viewport from a view description (the groups of a
// VIEW table record: 10 centre, 40 height, 41 width, 11 view direction,
// 12 target, 42 lens length, 50 twist).
#pragma once

#include "jdads.h"

// Sets the view of viewport `vport` (0 or the current one, CVPORT; the
// stand-in host has one viewport per space). JdNormal, or JdError for a
// missing or non-positive height, a zero view direction, a value that is not
// finite or an unknown viewport; nothing changes then.
int jdedSetView(const resbuf* view, int vport);

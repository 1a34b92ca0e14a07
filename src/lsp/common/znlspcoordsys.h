// The coordinate-system argument of TRANS as the host takes it, shared by
// TRANS and the express tools' transformations of numbers and point lists.
#pragma once

#include "jdads.h"

class ZnLspNode;
class ZnLspErrorObjectNode;

// Reads a coordinate system into a host record: a short 0 world, 1 user,
// 2 display, 3 paper-space display (an integer out of the short range becomes
// -1, which the host rejects), an entity name (the entity's own system) or a
// 3D normal (an arbitrary-axis system). Anything else sets `err` to a type
// error and returns false.
bool znCoordSystemRecord(const ZnLspNode* n, resbuf& rb, ZnLspErrorObjectNode& err);

// Host selection-set services used by the engine. Selection sets are named by
// two words (`jds_name`); a name stays valid until it is freed.
#pragma once

#include <cstddef>

#include "jdads.h"

// Frees the host selection set `name`: JdNormal, or JdError for an empty name.
int jdedSSFree(const jds_name name);

// Stand-in only, for tests: how many times `name` has been freed so far.
size_t jdhostSSFreeCount(const jds_name name);

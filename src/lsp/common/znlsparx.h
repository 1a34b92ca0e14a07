// Loading host application modules from LISP (ARXLOAD and the commands of
// AUTOARXLOAD).
#pragma once

#include "jdstring.h"

class ZnLspErrorObjectNode;

// Asks the host to load the module at `path`; false with error -1
// "ARXLOAD 失败" set when it cannot.
bool znArxLoad(const JdString& path, ZnLspErrorObjectNode& err);

// Loading host application modules from LISP (ARXLOAD and the commands of
// AUTOARXLOAD).
#pragma once

#include "jdstring.h"

class ZnLspErrorObjectNode;

// Asks the host to load the module at `path`; false with error -1
// "ARXLOAD 失败" set when it cannot.
bool znArxLoad(const JdString& path, ZnLspErrorObjectNode& err);
// Whether the host has a module of that name (or path) loaded: its file
// name, compared without regard to case, with or without ".so".
bool znArxLoaded(const JdString& path);

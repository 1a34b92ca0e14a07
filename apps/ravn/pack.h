// `ravn pack`: makes an application bundle (.vlx) from a project
// description or from a list of files.
#pragma once

#include <string>

// Compiles the source IN into the module OUT: 0, or 1 after the compiler's
// message on standard error.
using PackCompiler = int (*)(const std::string& in, const std::string& out);

// Runs `ravn pack ARGS...` (argv after "pack"); answers the exit status: 0,
// 1 after a message on standard error, 2 for a usage error. Sources are
// compiled with `compile` unless --source is given.
int packMain(int argc, char** argv, PackCompiler compile);

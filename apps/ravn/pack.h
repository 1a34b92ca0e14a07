// `ravn pack`: makes an application bundle (.vlx) from a project
// description or from a list of files.
#pragma once

// Runs `ravn pack ARGS...` (argv after "pack"); answers the exit status: 0,
// 1 after a message on standard error, 2 for a usage error.
int packMain(int argc, char** argv);

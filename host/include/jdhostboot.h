// Start-up and shut-down of the LISP module by the stand-in host's own
// programs (the console and the transcript runner): load the module found
// beside the running program, initialise it, open one empty drawing and run
// its start-up; at the end, close the drawing and unload the module.
#pragma once

#include <string>

#include "jdrx.h"

class CZnLispEngine;
class JdApDocument;

struct JdHostEngine {
    void* module = nullptr;                 // dlopen handle
    const void* moduleBase = nullptr;       // load address, for the command stack
    JdRxEntryPointFn entryPoint = nullptr;
    JdInitLspEnvFn initLspEnv = nullptr;
    CZnLispEngine* engine = nullptr;
    JdApDocument* document = nullptr;       // the drawing opened at start-up
};

// The folder of the running executable (from /proc/self/exe), without a
// trailing '/'; empty when it cannot be determined.
std::string jdhostExecutableDir();

// Loads the module (by default "libznlsp.so" in the executable's folder),
// sends message 1, calls jdInitLspEnv, fetches the engine from the system
// registry, and opens a new drawing as jdhostOpenDocument does (message 3,
// then the drawing's start-up). On failure everything done so far is undone, `error` holds a
// one-line explanation and the answer is false.
bool jdhostBootEngine(JdHostEngine& host, std::string& error, const std::string& modulePath = {});

// Closes every open drawing (the engine drops its data first), sends
// message 2, forgets the module's commands and unloads it. Safe to call on
// a host that did not boot.
void jdhostShutdownEngine(JdHostEngine& host);

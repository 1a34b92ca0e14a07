// One drawing of a batch, run by a worker process of its own: the console
// re-executed with the internal flag "--batch-worker" by `ravn batch` (or by
// the Dask driver on a cluster node). It opens the drawing, loads the
// program, runs the command if one is named, saves, and writes one JSON
// line describing the result to standard output; nothing else goes there.
#pragma once

#include <string>
#include <vector>

// The flag that starts a worker, and the options the runner passes to it.
constexpr const char* kBatchWorkerFlag = "--batch-worker";

struct BatchWorkerOptions {
    std::string drawing;       // absolute path of the drawing
    std::string program;       // absolute path of the LISP program
    std::string saveTo;        // where the drawing goes; empty: not saved
    std::string command;       // a command to run after loading, or empty
    std::string answers;       // --input file, or empty (requests cancel)
    std::vector<std::string> support;
    bool noStartup = false;
    std::string programHash;   // identifies the job in the report (see batch.h)
};

// The worker's command line (after the program name), as the runner builds it.
std::vector<std::string> batchWorkerArguments(const BatchWorkerOptions& options);

// The worker's main: argv[0] is the program name, argv[1] the worker flag.
// Exit status 0 once the result line is written, whatever the drawing's
// status; 2 for a command line it does not understand.
int batchWorkerMain(int argc, char** argv);

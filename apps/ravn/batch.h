// `ravn batch PROGRAM.lsp DRAWING.dxf|FOLDER... [options]`: one LISP program
// over many drawings.
//
// Design. Every drawing runs in a worker process of its own (the console
// re-executed with "--batch-worker", batchworker.h), so nothing a program
// does to the engine reaches the next drawing, and a crash or the
// out-of-memory killer costs only that drawing: the runner reports it
// ("crashed", with the signal) and starts the next worker. Locally `-j N`
// workers run at once; with `--scheduler` the same worker command runs as
// one Dask task per drawing through the driver tools/ravn_dask.py, and its
// answers come back to the same reporting, so both paths give the same
// lines. Each drawing yields one JSON line (stdout, and appended and
// flushed to `--report FILE` as it comes, so an interrupted batch keeps
// what it finished). Skip-done: a drawing whose `--report` holds an "ok"
// line for the same job hash (program text, command, answers, start-up and
// where the drawings are saved) and whose
// content is the one that line read or wrote is skipped unless `--force`.
// Costs: one process start, drawing open and save per drawing; the runner
// itself O(drawings + report lines), hashing each drawing that the report
// names once.
#pragma once

// argv[1] is "batch". Exit status 0 when every drawing succeeded (or was
// skipped), 1 when any failed, 2 for a bad command line, 130 when
// interrupted.
int batchMain(int argc, char** argv);

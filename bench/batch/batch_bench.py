"""The batch benchmark: `ravn batch` over generated drawings.

Not a program-per-implementation benchmark (it has no `expected`): the
driver calls run() after the others and puts the section it returns into
the report. What it measures, on N drawings (200; quick 10) of E entities
each, made once by the console and copied:

- the per-drawing overhead of a worker: start (the console started and the
  engine booted, no drawing), open (the drawing read) and save (written),
  each the minimum over repeated single runs, one subtracted from the next;
- throughput of the layer-renaming program with -j 1 and -j 2, on fresh
  copies of the drawings each time (the best of three rounds in
  alternation), and the speed-up;
- the same batch through a local Dask cluster (a scheduler and two
  single-thread workers on localhost), and its overhead per drawing: the
  extra wall time against the local -j 2 run, divided by N.

Usage by hand: python3 bench/batch/batch_bench.py [--quick] [--console PATH]
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "batch"))
import daskcluster  # noqa: E402  (the cluster the batch checks start too)
PROGRAM = os.path.join(HERE, "rename.lsp")
FULL = (200, 1000)   # drawings, entities per drawing (half on layer OLD)
ROUNDS = 3           # rounds of -j 1 and -j 2 in full mode
QUICK = (10, 50)
SPEEDUP_TARGET = 1.8
LAST_CPU = [0.0]     # processor seconds of the last local batch (runner and workers)
DASK_OVERHEAD_TARGET = 0.050


def make_master(console, path, entities):
    forms = ["(entmake '((0 . \"LAYER\") (100 . \"AcDbSymbolTableRecord\") (100 . \"AcDbLayerTableRecord\")"
             " (2 . \"OLD\") (70 . 0)))",
             "(setq i 0) (repeat %d (entmake (list '(0 . \"LINE\") (cons 8 (if (= 0 (rem i 2)) \"OLD\" \"0\"))"
             " (list 10 i 0 0) (list 11 i 1 0))) (setq i (1+ i)))" % entities]
    done = subprocess.run([console, "-e", "(progn " + " ".join(forms) + " (princ))", "--save", path],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("cannot make the drawing: " + done.stderr)


def copies(master, folder, n):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i in range(n):
        shutil.copyfile(master, os.path.join(folder, "d%04d.dxf" % i))


def best_of(argv, runs, cwd):
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=cwd, check=True, timeout=120)
        t = time.perf_counter() - t
        best = t if best is None else min(best, t)
    return best


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def batch(console, args, cwd, expect_n, expect_value):
    """Runs a batch; (seconds, problem or ''). The processor time of the
    runner and its workers is added to CPU[args' -j]."""
    t = time.perf_counter()
    cpu = children_cpu()
    done = subprocess.run([console, "batch", *args, "--no-progress"], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, cwd=cwd, timeout=1800)
    t = time.perf_counter() - t
    LAST_CPU[0] = children_cpu() - cpu
    lines = [json.loads(ln) for ln in done.stdout.splitlines() if ln.strip()]
    bad = [ln for ln in lines if ln["status"] != "ok" or (expect_value is not None and ln["output"] != expect_value)]
    if done.returncode != 0 or len(lines) != expect_n or bad:
        return t, "exit %d, %d lines, %d wrong: %s" % (done.returncode, len(lines), len(bad),
                                                      (bad[0] if bad else done.stderr.strip())[:300] if True else "")
    return t, ""


def start_dask(tmp):
    """A scheduler and two workers on localhost: (address, processes) or
    (None, reason)."""
    if not daskcluster.dask_command():
        return None, "the dask command line is not installed (Debian's python3-distributed)"
    try:
        return daskcluster.start_cluster(tmp, open(os.path.join(tmp, "dask.log"), "w"))
    except Exception as exc:  # noqa: BLE001 - reported, the cluster torn down
        return None, "the local Dask cluster did not start: %s" % exc


def run(console, quick=False, tmp=None):
    """Measures; answers (markdown lines for the report, failures)."""
    n, entities = QUICK if quick else FULL
    own_tmp = tmp is None
    tmp = tmp or tempfile.mkdtemp(prefix="ravn-batch-bench-")
    work = os.path.join(tmp, "batch")
    os.makedirs(work, exist_ok=True)
    failures = []
    procs = []
    try:
        master = os.path.join(work, "master.dxf")
        make_master(console, master, entities)
        expect = str(entities // 2)
        runs = 3 if quick else 10

        # Per-drawing overhead, from single runs of the console.
        empty = os.path.join(work, "empty.lsp")
        with open(empty, "w") as f:
            f.write("(princ)\n")
        t_start = best_of([console, empty], runs, work)
        t_open = best_of([console, master, empty], runs, work)
        t_save = best_of([console, master, empty, "--save", os.path.join(work, "saved.dxf")], runs, work)

        folder = os.path.join(work, "drawings")
        results = {}
        cpu_of = {}
        # -j 1 and -j 2 in alternation, the best of each: the machine is
        # shared, and a second worker only helps while a processor is free.
        for _ in range(1 if quick else ROUNDS):
            for jobs in (1, 2):
                copies(master, folder, n)
                t, problem = batch(console, [PROGRAM, folder, "-j", str(jobs)], work, n, expect)
                key = "-j %d" % jobs
                if t <= results.get(key, t):
                    results[key] = t
                    cpu_of[key] = LAST_CPU[0]
                if problem:
                    failures.append("batch -j %d: %s" % (jobs, problem))
        address, procs = start_dask(work)
        dask_note = ""
        if address:
            copies(master, folder, min(n, 4))  # the workers' first tasks import and warm up
            batch(console, [PROGRAM, folder, "--scheduler", address], work, min(n, 4), None)
            copies(master, folder, 1)
            results["dask-1"], _ = batch(console, [PROGRAM, folder, "--scheduler", address], work, 1, expect)
            copies(master, folder, n)
            t, problem = batch(console, [PROGRAM, folder, "--scheduler", address], work, n, expect)
            results["dask"] = t
            if problem:
                failures.append("batch through Dask: %s" % problem)
        else:
            dask_note = procs
            procs = []
    finally:
        daskcluster.stop_cluster(procs)
        if own_tmp:
            shutil.rmtree(tmp, ignore_errors=True)

    j1, j2 = results.get("-j 1"), results.get("-j 2")
    speedup = j1 / j2 if j1 and j2 else 0
    lines = ["## Batch (`ravn batch`)", "",
             "%d drawings of %d lines each (half on layer OLD), made by the console and copied; the layer-renaming "
             "program `bench/batch/rename.lsp`, every drawing saved in place. Wall time of the whole batch "
             "(local runs: the best of %d rounds of -j 1 and -j 2 in alternation); %d processors on this machine, "
             "shared with other work." % (n, entities, 1 if quick else ROUNDS, os.cpu_count() or 0), "",
             "| run | seconds | drawings/s | ms per drawing | processor s (runner and workers) |",
             "|---|---|---|---|---|"]
    for key in ("-j 1", "-j 2", "dask"):
        if key in results:
            t = results[key]
            label = "local Dask cluster (2 workers)" if key == "dask" else "local `%s`" % key
            cpu = "%.2f" % cpu_of[key] if key in cpu_of else "- (on the Dask workers)"
            lines.append("| %s | %.2f | %.1f | %.1f | %s |" % (label, t, n / t, 1000 * t / n, cpu))
    lines += ["", "Per-drawing overhead of a worker (minimum of %d single runs of the console):" % runs, "",
              "| step | ms |", "|---|---|",
              "| start (console, engine, empty drawing) | %.1f |" % (1000 * t_start),
              "| open (the drawing read) | %.1f |" % (1000 * max(0.0, t_open - t_start)),
              "| save (the drawing written) | %.1f |" % (1000 * max(0.0, t_save - t_open)), ""]
    def verdict(ok):
        return "quick run, not judged" if quick else ("met" if ok else "missed")
    lines.append("- `-j 2` speed-up over `-j 1`: %.2fx (target %.1fx: %s). Both runs take the same processor "
                 "time (the column above); the rest of the wall time is waiting: for the save's flush to disk "
                 "(the atomic write) and, on a shared machine, for a free processor (load average %.1f at the end)"
                 % (speedup, SPEEDUP_TARGET, verdict(speedup >= SPEEDUP_TARGET), os.getloadavg()[0]))
    if "dask" in results and j2:
        over = (results["dask"] - j2) / n
        lines.append("- Dask overhead per drawing (its batch against local `-j 2`, per drawing, the fixed cost "
                     "below included): %.1f ms (target under %d ms: %s)"
                     % (1000 * over, DASK_OVERHEAD_TARGET * 1000, verdict(over < DASK_OVERHEAD_TARGET)))
        lines.append("- Fixed cost of a Dask batch (a batch of one drawing: the driver's start, its import of "
                     "Dask, the connection to the scheduler): %.2f s" % results["dask-1"])
    else:
        lines.append("- Dask not measured: %s" % dask_note)
    lines.append("")
    return lines, failures


if __name__ == "__main__":
    import argparse
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--console", default=os.environ.get("RAVN_CONSOLE",
                                                        os.path.join(os.path.dirname(os.path.dirname(HERE)),
                                                                     "build", "ravn")))
    a = ap.parse_args()
    out, bad = run(os.path.abspath(a.console), a.quick)
    print("\n".join(out))
    if bad:
        print("\n".join(bad), file=sys.stderr)
    sys.exit(1 if bad else 0)

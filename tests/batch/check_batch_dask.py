#!/usr/bin/python3
"""`ravn batch --scheduler`: a real local Dask cluster (one scheduler, two
workers, localhost, free ports) runs the layer-renaming batch, whose lines
must match those of the local run over a copy of the same drawings. The
cluster is torn down on every path: each process is started in a process
group of its own and the group is killed in `finally`.

usage: check_batch_dask.py CONSOLE
Exits 77 (skipped) when Dask (Debian's python3-distributed) is missing.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batchlib import PROGRAM, make_set, copy_set, run_batch, comparable, layer_count  # noqa: E402
from daskcluster import dask_command, start_cluster, stop_cluster  # noqa: E402

SKIP = 77


def main(console):
    try:
        import distributed  # noqa: F401  (only whether it is installed)
    except ImportError:
        print("Dask is not installed: skipped")
        return SKIP
    if not dask_command():
        print("the dask command line is not installed: skipped")
        return SKIP
    procs = []
    with tempfile.TemporaryDirectory(prefix="ravn-dask-") as tmp:
        try:
            logs = open(os.path.join(tmp, "dask.log"), "w")
            address, procs = start_cluster(tmp, logs)

            local, remote = os.path.join(tmp, "local"), os.path.join(tmp, "remote")
            counts = make_set(console, local)
            copy_set(local, remote)
            started = time.monotonic()
            d_done, d_by, _ = run_batch(console, [PROGRAM, remote, "--scheduler", address], cwd=tmp)
            seconds = time.monotonic() - started
            l_done, l_by, _ = run_batch(console, [PROGRAM, local, "-j", "2"], cwd=tmp)
            ok = True
            if d_done.returncode != l_done.returncode or d_done.returncode != 1:
                print("exit status: dask %d, local %d" % (d_done.returncode, l_done.returncode))
                ok = False
            if sorted(d_by) != sorted(l_by) or len(d_by) != len(counts) + 1:
                print("drawings: dask %s, local %s" % (sorted(d_by), sorted(l_by)))
                ok = False
            for name in sorted(set(d_by) & set(l_by)):
                a, b = comparable(d_by[name]), comparable(l_by[name])
                if a != b:
                    print("%s differs:\n  dask  %s\n  local %s" % (name, a, b))
                    ok = False
            for name, n in counts.items():
                if name != "bad.dxf" and layer_count(console, os.path.join(remote, name), "NEW") != n:
                    print("%s: not renamed through Dask" % name)
                    ok = False
            if not ok:
                logs.flush()
                print(open(os.path.join(tmp, "dask.log")).read()[-3000:])
                print(d_done.stderr)
                return 1
            print("dask batch: %d drawings in %.2f s, identical to the local run" % (len(d_by), seconds))
            return 0
        finally:
            stop_cluster(procs)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))

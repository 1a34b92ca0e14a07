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
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batchlib import PROGRAM, make_set, copy_set, run_batch, comparable, layer_count  # noqa: E402

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def dask_command():
    """The Dask command line Debian ships: `dask scheduler` or the older
    `dask-scheduler` / `dask-worker`."""
    if shutil.which("dask"):
        return ["dask", "scheduler"], ["dask", "worker"]
    if shutil.which("dask-scheduler") and shutil.which("dask-worker"):
        return ["dask-scheduler"], ["dask-worker"]
    return None


def main(console):
    try:
        from distributed import Client
    except ImportError:
        print("Dask is not installed: skipped")
        return SKIP
    commands = dask_command()
    if not commands:
        print("the dask command line is not installed: skipped")
        return SKIP
    scheduler_cmd, worker_cmd = commands
    procs = []
    with tempfile.TemporaryDirectory(prefix="ravn-dask-") as tmp:
        try:
            port = free_port()
            address = "tcp://127.0.0.1:%d" % port
            logs = open(os.path.join(tmp, "dask.log"), "w")
            common = dict(stdin=subprocess.DEVNULL, stdout=logs, stderr=subprocess.STDOUT, cwd=tmp,
                          start_new_session=True)
            procs.append(subprocess.Popen([*scheduler_cmd, "--host", "127.0.0.1", "--port", str(port),
                                           "--no-dashboard"], **common))
            for i in range(2):
                procs.append(subprocess.Popen([*worker_cmd, address, "--nthreads", "1", "--no-nanny", "--no-dashboard",
                                               "--host", "127.0.0.1", "--local-directory", os.path.join(tmp, "w%d" % i),
                                               "--name", "w%d" % i], **common))
            client = Client(address, timeout=60)
            client.wait_for_workers(2, timeout=60)
            client.close()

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
            for p in reversed(procs):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))

#!/usr/bin/python3
"""Runs the drawings of `ravn batch --scheduler URL` as Dask tasks.

`ravn batch` starts this driver and writes one request per drawing on its
standard input, a JSON line {"id", "argv", "timeout"}: argv is the console's
worker command for that drawing (the console's absolute path first, then
"--batch-worker" and the drawing's options). The driver reads every request,
submits one task per drawing to the scheduler, and writes one answer line per
drawing as the tasks finish: {"id", "returncode" (negative: the signal that
ended the worker), "stdout" (the worker's result line), "timed_out",
"seconds", "error"}. The runner turns these into report lines exactly as it
does for its local workers, so both paths report alike.

Each task runs the worker on a Dask worker node: the console, the program
and the drawings must be at the same paths there (a shared file system).
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import time


def remove_temporaries(argv, pid):
    """A worker killed while saving leaves the temporary file of its atomic
    write beside the target (".NAME.PID-N.tmp"); the target is whole."""
    if "--save-to" not in argv:
        return
    target = argv[argv.index("--save-to") + 1]
    folder, name = os.path.split(target)
    prefix = ".%s.%d-" % (name, pid)
    try:
        for entry in os.listdir(folder or "."):
            if entry.startswith(prefix) and entry.endswith(".tmp"):
                os.unlink(os.path.join(folder, entry))
    except OSError:
        pass


def run_worker(argv, timeout):
    """One drawing on a Dask worker: the console's worker process in a
    process group of its own, killed with its group after `timeout` s."""
    start = time.monotonic()
    try:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                start_new_session=True)
    except OSError as exc:
        return {"returncode": None, "stdout": "", "timed_out": False,
                "seconds": time.monotonic() - start,
                "error": "cannot start the worker %s on %s: %s" % (argv[0], os.uname().nodename, exc)}
    timed_out = False
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, _ = proc.communicate()
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # whatever the worker started goes with it
    except (ProcessLookupError, PermissionError):
        pass
    if timed_out or proc.returncode != 0:
        remove_temporaries(argv, proc.pid)
    return {"returncode": proc.returncode, "stdout": out.decode("utf-8", "replace"),
            "timed_out": timed_out, "seconds": time.monotonic() - start, "error": ""}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scheduler", required=True, help="the scheduler's address, tcp://host:8786")
    parser.add_argument("--connect-timeout", type=float, default=30)
    args = parser.parse_args()

    requests = []
    for line in sys.stdin:
        line = line.strip()
        if line:
            requests.append(json.loads(line))

    try:
        from distributed import Client, as_completed
    except ImportError:
        sys.exit("ravn_dask: Dask is not installed (Debian's python3-distributed)")

    try:
        client = Client(args.scheduler, timeout=args.connect_timeout)
    except Exception as exc:  # the scheduler is not there: every drawing says so
        for r in requests:
            answer(r["id"], {"returncode": None, "stdout": "", "timed_out": False, "seconds": 0,
                             "error": "cannot reach the Dask scheduler %s: %s" % (args.scheduler, exc)})
        return 0
    try:
        futures = {}
        for r in requests:
            # pure=False: the same drawing submitted again runs again.
            f = client.submit(run_worker, r["argv"], r["timeout"], pure=False, key="ravn-%d-%s" % (r["id"], os.urandom(4).hex()))
            futures[f] = r["id"]
        for f in as_completed(list(futures)):
            try:
                result = f.result()
            except Exception as exc:  # the Dask worker itself died or the task failed
                result = {"returncode": None, "stdout": "", "timed_out": False, "seconds": 0,
                          "error": "the Dask task failed: %s" % exc}
            answer(futures[f], result)
    finally:
        client.close()
    return 0


def answer(ident, result):
    result = dict(result)
    result["id"] = ident
    sys.stdout.write(json.dumps(result, ensure_ascii=False) + "\n")
    sys.stdout.flush()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())

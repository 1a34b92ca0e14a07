"""A local Dask cluster for the batch runner's checks and its benchmark: one
scheduler and two single-thread workers on localhost at a free port, each
process in a process group of its own so that the whole cluster can be torn
down on every path."""
import os
import shutil
import signal
import socket
import subprocess


def dask_command():
    """The Dask command line Debian ships: `dask scheduler` or the older
    `dask-scheduler` / `dask-worker`; None when neither is installed."""
    if shutil.which("dask"):
        return ["dask", "scheduler"], ["dask", "worker"]
    if shutil.which("dask-scheduler") and shutil.which("dask-worker"):
        return ["dask-scheduler"], ["dask-worker"]
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_cluster(tmp, log):
    """Starts the cluster with its working folders in `tmp` and its output in
    the open file `log`, and waits for both workers: (address, processes).
    Raises when it does not come up, after tearing down what had started."""
    from distributed import Client
    scheduler_cmd, worker_cmd = dask_command()
    port = free_port()
    address = "tcp://127.0.0.1:%d" % port
    common = dict(stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, cwd=tmp, start_new_session=True)
    procs = []
    try:
        procs.append(subprocess.Popen([*scheduler_cmd, "--host", "127.0.0.1", "--port", str(port),
                                       "--no-dashboard"], **common))
        for i in range(2):
            procs.append(subprocess.Popen([*worker_cmd, address, "--nthreads", "1", "--no-nanny", "--no-dashboard",
                                           "--host", "127.0.0.1", "--local-directory", os.path.join(tmp, "w%d" % i),
                                           "--name", "w%d" % i], **common))
        client = Client(address, timeout=60)
        client.wait_for_workers(2, timeout=60)
        client.close()
    except BaseException:
        stop_cluster(procs)
        raise
    return address, procs


def stop_cluster(procs):
    """Kills the process groups of the cluster, the workers first."""
    for p in reversed(procs):
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()

#!/usr/bin/env python3
"""Benchmark driver: runs every benchmark for the console and each peer.

Called by run.sh (`make bench`). Each benchmark is a directory bench/<name>/
holding <name>.<ext> per implementation and `expected` (lines "N answer": the
first is the full size, the second the quick size, further ones other sizes
the driver may ask for). A program reads its size N from the environment
variable RAVN_BENCH_N (the console's programs from the global RAVN-BENCH-N,
set with `ravn -e "(setq ravn-bench-n N)" FILE.lsp`; at the full size the
console runs just `ravn FILE.lsp` and the program's default applies) and
prints its answer as the last non-empty line of standard output. A directory may also
hold `prepare.py OUTDIR N`, run before the timed runs to make input files
(OUTDIR/input.<ext>, passed as RAVN_BENCH_FILE / RAVN-BENCH-FILE), and
`notes` (lines "asymptotic <impl>: text" or "note <impl>: text").

Each run is a whole process: wall time from just before the fork to the
reaped exit, peak RSS as GNU time reports it for the program.
"""

import argparse
import datetime
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH_DIR)

# Benchmarks in table order; any other directory with an `expected` file
# follows in name order.
ORDER = ["fib", "tak", "cons-loop", "cdr-walk", "nth-scan", "append-end",
         "assoc", "mapcar", "sort", "strings", "read-load", "print",
         "ent-make", "ent-walk", "ent-modify", "dxf-write", "dxf-read", "ssget-filter", "ssget-window",
         "acet-extents"]
# Benchmarks whose N is a number of list elements: memory per element applies.
PER_ELEMENT = ["cons-loop", "mapcar"]
# The drawing benchmarks: the console against ezdxf only, in a table of
# their own. N counts entities; those writing a drawing (WRITES) have the
# lines of their output file counted by the harness.
DRAWING = ["ent-make", "ent-walk", "ent-modify", "dxf-write", "dxf-read", "ssget-filter", "ssget-window",
           "acet-extents"]
WRITES = ["dxf-write"]
DRAWING_LIMIT = 10.0      # the console at least this many times faster than ezdxf
COMPLEXITY = ["cons-loop", "cdr-walk", "mapcar"] + DRAWING
COMPLEXITY_SIZES = [10_000, 100_000, 1_000_000]
FLAT_LIMIT = 3.0

# The console's implementations: the source and the compiled programs.
CONSOLE_KEYS = ("ravn", "ravn-fas")

# Targets: the console should beat these peers everywhere (bar asymptotic
# differences) and stay within LUA_LIMIT of Lua on the call-heavy benchmarks.
BEAT = ["newlisp", "picolisp", "emacs", "python"]
LUA_LIMIT = 1.5
LUA_BENCHES = ["fib", "tak"]


# How each implementation is run, for the notes of the report.
HOW_RUN = [
    "The console runs `build/ravn <name>.lsp`; for another size or an input file, "
    "`build/ravn -e \"(setq ravn-bench-n N ...)\" <name>.lsp` sets RAVN-BENCH-N / RAVN-BENCH-FILE first.",
    "newLISP: `newlisp file.nl`; PicoLisp: `picolisp /usr/lib/picolisp/lib.l file.l`; "
    "Lua: `lua5.4 file.lua`; Python: `/usr/bin/python3 file.py` (Debian's).",
    "Guile: `guile file.scm`: the program is compiled (auto-compilation, cached in a scratch "
    "folder during the warm-up run) and runs as bytecode with Guile's JIT.",
    "Emacs: the programs use lexical binding and are byte-compiled before the runs, then "
    "run as `emacs --batch -Q -l file.elc`.",
    "Drawing benchmarks: the console runs `build/ravn [input.dxf] <name>.lsp [--save out.dxf]` "
    "(the drawing opened by the console before the program, written by it after); ezdxf runs "
    "`/usr/bin/python3 <name>.ezdxf.py` (Debian's python3-ezdxf) with the paths in "
    "RAVN_BENCH_FILE / RAVN_BENCH_OUT. input.dxf (N lines) is written by the console before "
    "the timed runs (bench/ent-walk/prepare.py). Each time includes the whole task as the "
    "program states it: reading input.dxf is part of ent-walk, ent-modify, dxf-write and "
    "dxf-read on both sides; ent-make starts from a new drawing; nothing is subtracted.",
]


class Impl:
    """One implementation: how to run a program file of it."""

    def __init__(self, key, label, ext, argv, package=None, empty=""):
        self.key = key
        self.label = label
        self.ext = ext
        self.argv = argv          # list; "{file}" is replaced by the program
        self.package = package    # Debian package, for the version line
        self.empty = empty        # text of a program that does nothing
        self.available = True
        self.why = ""             # reason when not available

    def command(self, path):
        return [a.replace("{file}", path) for a in self.argv]

    def program(self, bench):
        return os.path.join(BENCH_DIR, bench, f"{bench}.{self.ext}")


def make_impls(console):
    py = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
    return [
        Impl("ravn", "ravn", "lsp", [console, "{file}"]),
        # The same programs compiled first (`ravn compile`), the module loaded.
        Impl("ravn-fas", "ravn compiled", "lsp", [console, "{file}"]),
        Impl("newlisp", "newLISP", "nl", ["newlisp", "{file}"], "newlisp", "(exit)\n"),
        Impl("picolisp", "PicoLisp", "l",
             ["picolisp", "/usr/lib/picolisp/lib.l", "{file}"], "picolisp", "(bye)\n"),
        Impl("guile", "Guile", "scm", ["guile", "{file}"], "guile-3.0"),
        # Emacs runs the byte-compiled file, made in the scratch folder.
        Impl("emacs", "Emacs", "el", ["emacs", "--batch", "-Q", "-l", "{file}"], "emacs-nox"),
        Impl("lua", "Lua", "lua", ["lua5.4", "{file}"], "lua5.4"),
        Impl("python", "Python", "py", [py, "{file}"], "python3"),
        # The drawing benchmarks' peer, a DXF library (only they have its programs).
        Impl("ezdxf", "ezdxf", "ezdxf.py", [py, "{file}"], "python3-ezdxf", "import ezdxf\n"),
    ]


def bench_impls(impls, bench):
    """The implementations a benchmark is run with: the console and ezdxf for
    the drawing benchmarks, the console and the interpreters for the others."""
    if bench.name in DRAWING:
        return [i for i in impls if i.key in ("ravn", "ezdxf")]
    return [i for i in impls if i.key != "ezdxf"]


class Result:
    """Outcome of one process run."""

    def __init__(self, status, wall=0.0, rss_kb=0, answer="", detail=""):
        self.status = status      # ok, wrong, error, timeout, missing
        self.wall = wall
        self.rss_kb = rss_kb
        self.answer = answer
        self.detail = detail


GNU_TIME = "/usr/bin/time"


def run_process(argv, env, timeout):
    """Runs argv once; returns (Result with status ok/error/timeout, stdout).

    A child forked from this driver would count the driver's own pages in its
    peak RSS (the high-water mark survives exec), so the program is started
    through GNU time, a small process whose child's peak RSS it reports."""
    use_time = os.access(GNU_TIME, os.X_OK)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile("r") as rss:
        full = [GNU_TIME, "-q", "-f", "%M", "-o", rss.name] + argv if use_time else argv
        try:
            t0 = time.perf_counter()
            p = subprocess.Popen(full, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 env=env, cwd=ROOT, start_new_session=True)
        except OSError as e:
            return Result("error", detail=str(e)), ""
        timed_out = []

        def kill():
            timed_out.append(True)
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass

        timer = threading.Timer(timeout, kill)
        timer.daemon = True
        timer.start()
        try:
            _, status, ru = os.wait4(p.pid, 0)
        except BaseException:
            kill()                # interrupted: take the program down too
            os.wait4(p.pid, 0)
            raise
        finally:
            timer.cancel()
        wall = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode("utf-8", "replace")
        stderr = err.read().decode("utf-8", "replace")
        rss_kb = ru.ru_maxrss
        if use_time:
            try:
                rss_kb = int(rss.read().split()[-1])
            except (ValueError, IndexError):
                pass
    res = Result("ok", wall, rss_kb)
    if timed_out:
        res.status, res.detail = "timeout", f"killed after {timeout:g} s"
    elif p.returncode != 0:
        tail = " | ".join((stderr.strip() or stdout.strip()).splitlines()[-3:])
        res.status, res.detail = "error", f"exit {p.returncode}: {tail}"[:300]
    return res, stdout


def count_lines(path):
    """LINE entities in a written drawing file (group 0 LINE); -1 when unreadable."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return -1
    # Lines alternate group code and value.
    return sum(1 for i in range(0, len(lines) - 1, 2)
               if lines[i].strip() == "0" and lines[i + 1].strip() == "LINE")


def last_line(text):
    lines = [ln.strip() for ln in text.splitlines() if ln.strip()]
    return lines[-1] if lines else ""


def lisp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Bench:
    """A benchmark directory and its expected answers."""

    def __init__(self, name):
        self.name = name
        self.dir = os.path.join(BENCH_DIR, name)
        self.answers = {}
        self.sizes = []
        with open(os.path.join(self.dir, "expected")) as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                n, _, answer = line.partition(" ")
                self.answers[int(n)] = answer.strip()
                self.sizes.append(int(n))
        if len(self.sizes) < 2:
            raise SystemExit(f"bench/{name}/expected needs a full and a quick size")
        self.full, self.quick = self.sizes[0], self.sizes[1]
        self.prepare = os.path.join(self.dir, "prepare.py")
        if not os.path.exists(self.prepare):
            self.prepare = None
        self.notes = []           # (impl key or "", asymptotic?, text)
        path = os.path.join(self.dir, "notes")
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    line = line.strip()
                    if not line or line.startswith("#"):
                        continue
                    head, _, text = line.partition(":")
                    kind, _, impl = head.partition(" ")
                    self.notes.append((impl.strip(), kind == "asymptotic", text.strip()))

    def asymptotic(self, impl_key):
        return any(i == impl_key and a for i, a, _ in self.notes)


def batch_selected(args):
    """The batch benchmark (bench/batch, run by its own module: it measures
    `ravn batch` over many drawings, not one program per implementation)."""
    return not args.only or "batch" in args.only.split(",")


def run_batch_bench(runner, console, quick):
    sys.path.insert(0, os.path.join(BENCH_DIR, "batch"))
    import batch_bench
    print("  batch: %s" % ("10 drawings" if quick else "200 drawings"), flush=True)
    lines, failures = batch_bench.run(console, quick=quick, tmp=runner.tmp)
    return lines, failures


def discover():
    names = [d for d in os.listdir(BENCH_DIR)
             if os.path.isfile(os.path.join(BENCH_DIR, d, "expected"))]
    ordered = [n for n in ORDER if n in names] + sorted(n for n in names if n not in ORDER)
    return [Bench(n) for n in ordered]


class Runner:
    """Runs programs of the implementations with sizes and inputs."""

    def __init__(self, tmp, console):
        self.tmp = tmp
        self.console = console
        self.prepared = {}        # (bench, n) -> input folder

    def env(self):
        env = dict(os.environ)
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "cache")
        return env

    def inputs(self, bench, n):
        """Input folder of a benchmark with a prepare step, made once per size."""
        if not bench.prepare:
            return None
        # Benchmarks sharing one prepare script (linked) share its inputs.
        script = os.path.realpath(bench.prepare)
        key = (script, n)
        if key not in self.prepared:
            folder = os.path.join(self.tmp, "input", f"{len(self.prepared)}-{n}")
            env = dict(os.environ, RAVN_CONSOLE=self.console)
            done = subprocess.run([sys.executable, script, folder, str(n)], env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True)
            self.prepared[key] = (folder, "") if done.returncode == 0 else \
                (None, (done.stderr.strip() or done.stdout.strip() or "failed")[-300:])
        return self.prepared[key]

    @staticmethod
    def input_file(folder, impl):
        """The input of an implementation: its own input.<ext>, else the shared input.dxf."""
        own = os.path.join(folder, f"input.{impl.ext}")
        return own if os.path.exists(own) else os.path.join(folder, "input.dxf")

    def program_path(self, impl, bench):
        if impl.key == "ravn-fas":
            return os.path.join(self.tmp, "fas", f"{bench.name}.fas")
        if impl.key == "emacs":
            return os.path.join(self.tmp, "elisp", f"{bench.name}.elc")
        return impl.program(bench.name)

    def console_settings(self, n, folder):
        """-e options that set the console's parameters before the program loads."""
        text = f"(setq ravn-bench-n {n})"
        if folder:
            text += f" (setq ravn-bench-file {lisp_string(os.path.join(folder, 'input.lsp'))})"
        return ["-e", text]

    def run(self, impl, bench, n, timeout):
        """One run of bench at size n; the answer is checked."""
        if not impl.available:
            return Result("missing", detail=impl.why)
        path = self.program_path(impl, bench)
        if not os.path.exists(path):
            return Result("missing", detail=f"no program {os.path.relpath(path, ROOT)}")
        folder, problem = self.inputs(bench, n) or (None, "")
        if problem:
            return Result("error", detail=f"prepare.py: {problem}")
        env = self.env()
        env["RAVN_BENCH_N"] = str(n)
        drawing = bench.name in DRAWING
        out = os.path.join(self.tmp, f"out-{impl.key}.dxf") if bench.name in WRITES else None
        if folder:
            env["RAVN_BENCH_FILE"] = self.input_file(folder, impl)
        if out:
            env["RAVN_BENCH_OUT"] = out
            if os.path.exists(out):
                os.remove(out)
        argv = impl.command(path)
        if impl.key in CONSOLE_KEYS and drawing:
            # The console opens the drawing before the program and saves it
            # after. Each drawing has its own namespace, so the settings
            # come after the drawing, in the namespace the program runs in.
            if n != bench.full:
                argv[1:1] = self.console_settings(n, None)
            if folder:
                argv[1:1] = [env["RAVN_BENCH_FILE"]]
            if out:
                argv += ["--save", out]
        elif impl.key in CONSOLE_KEYS and (n != bench.full or folder):
            argv[1:1] = self.console_settings(n, folder)
        res, stdout = run_process(argv, env, timeout)
        res.answer = last_line(stdout)
        if res.status == "ok":
            want = bench.answers.get(n)
            if want is not None and res.answer != want:
                res.status = "wrong"
                res.detail = f"answer {res.answer!r}, expected {want!r}"
            elif out:
                lines = count_lines(out)
                if lines != n:
                    res.status = "wrong"
                    res.detail = f"{os.path.basename(out)} holds {lines} lines, expected {n}"
        return res

    def run_empty(self, impl, timeout):
        """One run of a program that does nothing (start-up cost)."""
        if not impl.available:
            return Result("missing", detail=impl.why)
        path = os.path.join(self.tmp, f"empty.{impl.ext}")
        with open(path, "w") as f:
            f.write(impl.empty)
        if impl.key == "emacs":
            path = os.path.join(self.tmp, "elisp", "empty.elc")
        if impl.key == "ravn-fas":
            path = os.path.join(self.tmp, "fas", "empty.fas")
        res, _ = run_process(impl.command(path), self.env(), timeout)
        return res


def check_available(impls, runner, console):
    """Marks implementations that cannot run; probes the console with a tiny program."""
    for impl in impls:
        exe = impl.argv[0]
        if impl.key == "ravn":
            if not (os.path.isfile(console) and os.access(console, os.X_OK)):
                impl.available, impl.why = False, f"no console at {os.path.relpath(console, ROOT)}"
                continue
            probe = os.path.join(runner.tmp, "probe.lsp")
            with open(probe, "w") as f:
                f.write("(princ (+ 40 2))\n(terpri)\n(princ)\n")
            res, stdout = run_process(impl.command(probe), runner.env(), 20)
            if res.status != "ok" or last_line(stdout) != "42":
                impl.available = False
                impl.why = "console cannot run a program yet (" + (
                    res.detail or f"printed {last_line(stdout)!r}") + ")"
        elif shutil.which(exe) is None:
            impl.available, impl.why = False, f"{exe} not installed"
        elif impl.key == "ezdxf":
            done = subprocess.run([exe, "-c", "import ezdxf"], stdin=subprocess.DEVNULL,
                                  capture_output=True)
            if done.returncode != 0:
                impl.available, impl.why = False, f"ezdxf cannot be imported by {exe} (python3-ezdxf)"


def compile_fas(impls, benches, tmp, console):
    """Compiles the console's programs into modules in the scratch folder, as
    the compiled variant runs them."""
    fas = next((i for i in impls if i.key == "ravn-fas"), None)
    if fas is None or not fas.available:
        return
    folder = os.path.join(tmp, "fas")
    os.makedirs(folder, exist_ok=True)
    empty = os.path.join(folder, "empty.lsp")
    with open(empty, "w") as f:
        f.write("")
    sources = [(empty, "empty")] + [(fas.program(b.name), b.name) for b in benches]
    for src, name in sources:
        if os.path.exists(src):
            subprocess.run([console, "compile", src, os.path.join(folder, f"{name}.fas")],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)


def compile_elisp(impls, benches, tmp):
    """Byte-compiles the Emacs programs into the scratch folder, as they are run."""
    emacs = next(i for i in impls if i.key == "emacs")
    if not emacs.available:
        return
    folder = os.path.join(tmp, "elisp")
    os.makedirs(folder, exist_ok=True)
    files = []
    for b in benches:
        src = emacs.program(b.name)
        if os.path.exists(src):
            shutil.copy(src, folder)
            files.append(os.path.join(folder, os.path.basename(src)))
    with open(os.path.join(folder, "empty.el"), "w") as f:
        f.write(";;; empty.el  -*- lexical-binding: t -*-\n")
    files.append(os.path.join(folder, "empty.el"))
    subprocess.run(["emacs", "--batch", "-Q", "-f", "batch-byte-compile"] + files,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def measure(runner, impls, target, runs, warmup, timeout):
    """Runs each implementation on target in alternation; returns impl key -> [Result]."""
    results = {i.key: [] for i in impls}
    active = [i for i in impls]
    rounds = (1 if warmup else 0) + runs
    for r in range(rounds):
        for impl in list(active):
            res = target(impl, timeout)
            if res.status != "ok":
                results[impl.key] = [res]
                active.remove(impl)
            elif not (warmup and r == 0):
                results[impl.key].append(res)
    return results


def summary(results):
    """Median wall time and peak RSS of a list of results; None unless all ok."""
    if not results or any(r.status != "ok" for r in results):
        return None
    return (statistics.median(r.wall for r in results),
            max(r.rss_kb for r in results))


def fmt_time(t):
    return f"{t:.3f}" if t >= 0.1 else f"{t:.4f}"


def failure_text(results):
    r = results[0] if results else Result("missing")
    return {"wrong": "wrong answer", "error": "error", "timeout": "timeout",
            "missing": "n/a"}.get(r.status, r.status)


def machine_line():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    osname = platform.system()
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    osname = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
            mem = f", {kb / 1048576:.0f} GiB memory"
    except (OSError, ValueError, IndexError):
        pass
    load = ""
    try:
        load = f"; load average at start {os.getloadavg()[0]:.2f}"
    except OSError:
        pass
    return (f"{cpu}, {os.cpu_count()} cores{mem}, {osname}, "
            f"Linux {platform.release()}{load}")


def versions(impls):
    parts = []
    for impl in impls:
        if impl.key == "ravn":
            continue
        v = "not installed"
        if impl.package:
            try:
                v = subprocess.run(["dpkg-query", "-W", "-f=${Version}", impl.package],
                                   capture_output=True, text=True).stdout.strip() or v
            except OSError:
                pass
        parts.append(f"{impl.label} {v}")
    return ", ".join(parts)


def console_line(impls, console):
    ravn = impls[0]
    rev = ""
    try:
        rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                             capture_output=True, text=True).stdout.strip()
    except OSError:
        pass
    where = os.path.relpath(console, ROOT)
    state = "available" if ravn.available else f"NOT AVAILABLE: {ravn.why}"
    return f"{where}" + (f" (work tree at commit {rev})" if rev else "") + f", {state}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quick", action="store_true",
                    help="each benchmark once per implementation at its quick size")
    ap.add_argument("--runs", type=int, default=5, help="timed runs after the warm-up")
    ap.add_argument("--timeout", type=float, help="seconds per run (60; quick 20)")
    ap.add_argument("--only", help="comma-separated benchmark names")
    ap.add_argument("--impls", help="comma-separated implementations (ravn,newlisp,...)")
    ap.add_argument("--console", default=os.environ.get("RAVN_CONSOLE", os.path.join(ROOT, "build", "ravn")))
    ap.add_argument("--no-complexity", action="store_true", help="skip the complexity checks")
    ap.add_argument("--complexity-impls", default="ravn",
                    help="implementations for the complexity checks (default ravn)")
    ap.add_argument("--output", default=os.path.join(BENCH_DIR, "RESULTS.md"))
    ap.add_argument("--no-write", action="store_true", help="do not write RESULTS.md")
    ap.add_argument("--keep-tmp", action="store_true")
    args = ap.parse_args()
    timeout = args.timeout or (20.0 if args.quick else 60.0)
    console = os.path.abspath(args.console)

    benches = discover()
    if args.only:
        wanted = args.only.split(",")
        benches = [b for b in benches if b.name in wanted]
    impls = make_impls(console)
    if args.impls:
        wanted = args.impls.split(",")
        for impl in impls:
            if impl.key not in wanted:
                impl.available, impl.why = False, "not selected"

    # A termination request unwinds like an interrupt: the running program is
    # killed and the scratch folder removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    tmp = tempfile.mkdtemp(prefix="ravn-bench-")
    try:
        runner = Runner(tmp, console)
        check_available([i for i in impls if i.available], runner, console)
        compile_elisp(impls, benches, tmp)
        compile_fas(impls, benches, tmp, console)
        ravn = impls[0]
        if not ravn.available:
            print(f"bench: console not measured: {ravn.why}", file=sys.stderr)
        for impl in impls[1:]:
            if not impl.available:
                print(f"bench: {impl.label} not measured: {impl.why}", file=sys.stderr)
        return (quick_mode if args.quick else full_mode)(args, runner, impls, benches, timeout, console)
    finally:
        if args.keep_tmp:
            print(f"bench: scratch folder kept: {tmp}", file=sys.stderr)
        else:
            shutil.rmtree(tmp, ignore_errors=True)


def quick_mode(args, runner, impls, benches, timeout, console):
    """Once per implementation at the quick size; fails only on a wrong console answer."""
    t0 = time.perf_counter()
    header = ["benchmark", "N"] + [i.label for i in impls]
    rows = []
    failures = []
    for b in benches:
        row = [b.name, str(b.quick)]
        taking = bench_impls(impls, b)
        for impl in impls:
            if impl not in taking:
                row.append("-")
                continue
            res = runner.run(impl, b, b.quick, timeout)
            if res.status == "ok":
                row.append(fmt_time(res.wall))
            else:
                row.append(failure_text([res]))
                if impl.available:
                    print(f"bench: {b.name} {impl.label}: {res.status}: {res.detail}", file=sys.stderr)
                if impl.key in CONSOLE_KEYS and res.status in ("wrong", "error", "timeout"):
                    failures.append(f"{b.name}: {res.detail or res.status}")
        rows.append(row)
        print(f"  {b.name}: " + " ".join(f"{h}={c}" for h, c in zip(header[2:], row[2:])), flush=True)
    print()
    print(markdown_table(header, rows))
    if batch_selected(args) and impls[0].available:
        lines, bad = run_batch_bench(runner, console, True)
        print("\n" + "\n".join(lines))
        failures += ["batch: " + b for b in bad]
    print(f"\nquick mode: {len(benches)} benchmarks in {time.perf_counter() - t0:.1f} s; "
          f"console {'measured' if impls[0].available else 'not available: ' + impls[0].why}")
    if failures:
        print("bench: the console's answer is wrong:\n  " + "\n  ".join(failures), file=sys.stderr)
        return 1
    return 0


def markdown_table(header, rows):
    widths = [max(len(str(r[c])) for r in [header] + rows) for c in range(len(header))]
    lines = ["| " + " | ".join(str(h).ljust(w) for h, w in zip(header, widths)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
    return "\n".join(lines)


def full_mode(args, runner, impls, benches, timeout, console):
    started = datetime.datetime.now(datetime.timezone.utc)
    machine = machine_line()
    print(f"bench: {len(benches)} benchmarks, {args.runs} runs after a warm-up, "
          f"implementations: {', '.join(i.label for i in impls if i.available)}", flush=True)

    startup = measure(runner, [i for i in impls if i.key != "ezdxf" or any(b.name in DRAWING for b in benches)],
                      lambda impl, to: runner.run_empty(impl, to), args.runs, True, timeout)
    all_results = {}
    for b in benches:
        t0 = time.perf_counter()
        taking = bench_impls(impls, b)
        all_results[b.name] = measure(runner, taking, lambda impl, to, b=b: runner.run(impl, b, b.full, to),
                                      args.runs, True, timeout)
        cells = []
        for impl in taking:
            s = summary(all_results[b.name][impl.key])
            cells.append(f"{impl.label}={fmt_time(s[0]) if s else failure_text(all_results[b.name][impl.key])}")
        print(f"  {b.name} ({time.perf_counter() - t0:.0f} s): {' '.join(cells)}", flush=True)
        for impl in taking:
            rs = all_results[b.name][impl.key]
            if rs and rs[0].status not in ("ok", "missing"):
                print(f"bench: {b.name} {impl.label}: {rs[0].status}: {rs[0].detail}", file=sys.stderr)

    complexity = []
    if not args.no_complexity:
        wanted = args.complexity_impls.split(",")
        for impl in impls:
            if impl.key in wanted:
                complexity += complexity_checks(runner, impl, benches, timeout)

    report = render(args, impls, benches, startup, all_results, complexity,
                    started, machine, console)
    batch_failures = []
    if batch_selected(args) and impls[0].available:
        lines, batch_failures = run_batch_bench(runner, console, False)
        report = report.replace("\n## Targets\n", "\n" + "\n".join(lines) + "\n## Targets\n", 1)
    print()
    print(report)
    if not args.no_write:
        with open(args.output, "w") as f:
            f.write(report)
        print(f"bench: written {os.path.relpath(args.output, ROOT)}")
    wrong = [b.name for b in benches
             if all_results[b.name]["ravn"] and all_results[b.name]["ravn"][0].status in ("wrong", "error")]
    if wrong:
        print(f"bench: the console's answer is wrong or missing in: {', '.join(wrong)}", file=sys.stderr)
        return 1
    if batch_failures:
        print("bench: the batch went wrong:\n  " + "\n  ".join(batch_failures), file=sys.stderr)
        return 1
    return 0


def complexity_checks(runner, impl, benches, timeout):
    """Time per element at 10^4, 10^5, 10^6 less the start-up time; rows for the report.

    Each sized run alternates with a run of the empty program, so that the
    start-up time subtracted is measured under the same machine load; the
    minimum of each series is used."""
    rows = []
    if not impl.available:
        return [(impl, None, None, f"not measured: {impl.why}")]
    reps = {10_000: 21, 100_000: 7, 1_000_000: 3}
    if runner.run_empty(impl, timeout).status != "ok":
        return [(impl, None, None, "the empty program failed")]
    by_name = {b.name: b for b in benches}
    for name in COMPLEXITY:
        b = by_name.get(name)
        if b is None:
            continue
        per = {}
        problem = ""
        for n in COMPLEXITY_SIZES:
            sized, empty = [], []
            for _ in range(reps.get(n, 3)):
                e = runner.run_empty(impl, timeout)
                r = runner.run(impl, b, n, timeout)
                if r.status != "ok" or e.status != "ok":
                    problem = f"{r.status} at {n}: {r.detail}" if r.status != "ok" else "the empty program failed"
                    break
                sized.append(r.wall)
                empty.append(e.wall)
            if problem:
                break
            per[n] = max(min(sized) - min(empty), 0.0) / n
        rows.append((impl, name, per, problem))
        shown = " ".join(f"{n}:{per[n] * 1e9:.1f}ns" for n in per)
        print(f"  complexity {name} ({impl.label}): {shown} {problem}", flush=True)
    return rows


def flat_verdict(per):
    """Ratio of the time per element at the largest size to the smallest usable one."""
    small, large = COMPLEXITY_SIZES[0], COMPLEXITY_SIZES[-1]
    if large not in per:
        return None, "incomplete"
    base_n = small if per.get(small, 0) > 0 else COMPLEXITY_SIZES[1]
    if per.get(base_n, 0) <= 0:
        return None, "below timer resolution"
    ratio = per[large] / per[base_n]
    note = "" if base_n == small else f" (against {base_n}: 10^4 below timer resolution)"
    return ratio, ("NOT FLAT" if ratio > FLAT_LIMIT else "flat") + note


def render(args, impls, benches, startup, all_results, complexity, started, machine, console):
    peers = [i for i in impls[1:] if i.key != "ezdxf"]
    drawing = [b for b in benches if b.name in DRAWING]
    benches_all, benches = benches, [b for b in benches if b.name not in DRAWING]
    out = ["# Benchmark results", ""]
    out.append(f"- Date: {started.strftime('%Y-%m-%d %H:%M UTC')}")
    out.append(f"- Machine: {machine}")
    out.append(f"- Console: {console_line(impls, console)}")
    out.append(f"- Peers (Debian packages): {versions(impls)}")
    out.append(f"- Method: whole-process wall time, median of {args.runs} runs after one warm-up, "
               f"implementations run in alternation; peak RSS reported by GNU time; "
               f"time-out {args.timeout or 60:g} s per run. Made by `make bench` (bench/run.sh).")
    out.append("")
    if benches:
        out.append("## Times")
        out.append("")
        out.append("Seconds. A peer's cell gives its time and, in parentheses, the ratio console/peer "
                   "(below 1: the console is faster). † marks a peer whose natural algorithm is "
                   "asymptotically different (see the notes). The last column is the console's peak "
                   "memory per list element, start-up memory subtracted.")
        out.append("")
        header = ["benchmark", "N", "ravn"] + [p.label for p in peers] + ["ravn bytes/element"]
        rows = []
        start_row = ["(start-up: empty program)", "", cell_own(startup["ravn"])]
        for p in peers:
            start_row.append(cell_peer(startup[p.key], startup["ravn"], False))
        start_row.append("")
        rows.append(start_row)
        for b in benches:
            res = all_results[b.name]
            row = [b.name, f"{b.full:,}", cell_own(res["ravn"])]
            for p in peers:
                row.append(cell_peer(res[p.key], res["ravn"], b.asymptotic(p.key)))
            row.append(per_element(res["ravn"], startup["ravn"], b) if b.name in PER_ELEMENT else "")
            rows.append(row)
        out.append(markdown_table(header, rows))
        out.append("")

    if drawing:
        out.append("## Drawing")
        out.append("")
        out.append("The drawing database and its files: the console's LISP program against the same "
                   "task done with ezdxf. Seconds, with the ratio console/ezdxf in parentheses; "
                   "memory is bytes per entity: (peak RSS of the benchmark - peak RSS of the empty "
                   "program) / N, the empty program of ezdxf being `import ezdxf`. What each time "
                   "includes is in the notes.")
        out.append("")
        header = ["benchmark", "N", "ravn", "ezdxf", "ravn bytes/entity", "ezdxf bytes/entity"]
        rows = [["(start-up: empty program)", "", cell_own(startup["ravn"]),
                 cell_peer(startup.get("ezdxf", []), startup["ravn"], False), "", ""]]
        for b in drawing:
            res = all_results[b.name]
            rows.append([b.name, f"{b.full:,}", cell_own(res["ravn"]),
                         cell_peer(res.get("ezdxf", []), res["ravn"], False),
                         per_element(res["ravn"], startup["ravn"], b),
                         per_element(res.get("ezdxf", []), startup.get("ezdxf", []), b)])
        out.append(markdown_table(header, rows))
        out.append("")

    if benches:
        out.append("## Peak memory per list element")
        out.append("")
        out.append("Bytes per element: (peak RSS of the benchmark - peak RSS of the empty program) / N. "
                   "cons-loop holds the list and its reverse at the peak in the LISPs (the others "
                   "reverse in place); mapcar holds the list and the mapped list.")
        out.append("")
        header = ["benchmark", "N"] + [i.label for i in impls if i.key != "ezdxf"]
        rows = []
        for b in benches:
            if b.name in PER_ELEMENT:
                rows.append([b.name, f"{b.full:,}"] +
                            [per_element(all_results[b.name][i.key], startup[i.key], b)
                             for i in impls if i.key != "ezdxf"])
        out.append(markdown_table(header, rows))
        out.append("")

    out.append("## Complexity checks")
    out.append("")
    out.append(f"Time per element (minimum of several runs less the minimum of as many runs of the "
               f"empty program, run in alternation with them) at {', '.join(f'{n:,}' for n in COMPLEXITY_SIZES)} elements; flagged "
               f"when the time per element at {COMPLEXITY_SIZES[-1]:,} exceeds {FLAT_LIMIT:g}x "
               f"that at {COMPLEXITY_SIZES[0]:,}.")
    out.append("")
    if not complexity or args.no_complexity:
        out.append("Not run.")
    else:
        header = ["implementation", "benchmark"] + [f"ns/element at {n:,}" for n in COMPLEXITY_SIZES] + ["ratio", "verdict"]
        rows = []
        for impl, name, per, problem in complexity:
            if name is None:
                rows.append([impl.label, "all", "", "", "", "", problem])
                continue
            cells = [f"{per[n] * 1e9:.1f}" if n in per else "" for n in COMPLEXITY_SIZES]
            ratio, verdict = flat_verdict(per) if not problem else (None, problem)
            rows.append([impl.label, name] + cells + [f"{ratio:.2f}" if ratio else "", verdict])
        out.append(markdown_table(header, rows))
    out.append("")

    out.append("## Targets")
    out.append("")
    if benches:
        out.extend(targets(impls, benches, startup, all_results, complexity))
    if drawing:
        out.extend(drawing_targets(impls, drawing, startup, all_results, complexity))
    out.append("")

    out.append("## Notes")
    out.append("")
    out.extend(f"- {line}" for line in (HOW_RUN[:-1] if benches else []) + (HOW_RUN[-1:] if drawing else []))
    any_note = True
    for b in benches_all:
        for impl_key, asym, text in b.notes:
            label = next((i.label for i in impls if i.key == impl_key), impl_key or "all")
            out.append(f"- {b.name}, {label}{' †' if asym else ''}: {text}")
            any_note = True
    for impl in impls:
        if not impl.available:
            out.append(f"- {impl.label} not measured: {impl.why}")
            any_note = True
    if not any_note:
        out.append("None.")
    out.append("")
    return "\n".join(out)


def cell_own(results):
    s = summary(results)
    if s is None:
        return failure_text(results)
    return fmt_time(s[0])


def cell_peer(results, ravn_results, asymptotic):
    s = summary(results)
    mark = " †" if asymptotic else ""
    if s is None:
        return failure_text(results) + mark
    r = summary(ravn_results)
    ratio = f" ({r[0] / s[0]:.2f})" if r and s[0] > 0 else ""
    return fmt_time(s[0]) + ratio + mark


def per_element_value(results, startup, b):
    s, e = summary(results), summary(startup)
    if s is None or e is None:
        return None
    return max(s[1] - e[1], 0) * 1024 / b.full


def per_element(results, startup, b):
    v = per_element_value(results, startup, b)
    return "n/a" if v is None else f"{v:.0f}"


def targets(impls, benches, startup, all_results, complexity):
    """Lines saying which of the issue's targets are met."""
    ravn = impls[0]
    if not ravn.available:
        return [f"Not evaluated: the console was not measured ({ravn.why})."]
    lines = []
    misses = []
    for b in benches:
        r = summary(all_results[b.name]["ravn"])
        if r is None:
            misses.append(f"{b.name}: the console has no time ({failure_text(all_results[b.name]['ravn'])})")
            continue
        for key in BEAT:
            if b.asymptotic(key):
                continue
            s = summary(all_results[b.name][key])
            if s and r[0] >= s[0]:
                label = next(i.label for i in impls if i.key == key)
                misses.append(f"{b.name}: slower than {label} ({fmt_time(r[0])} s vs {fmt_time(s[0])} s)")
        if b.name in LUA_BENCHES:
            s = summary(all_results[b.name]["lua"])
            if s and r[0] > LUA_LIMIT * s[0]:
                misses.append(f"{b.name}: more than {LUA_LIMIT:g}x Lua ({r[0] / s[0]:.2f}x)")
    lines.append("- Faster than newLISP, PicoLisp, Emacs Lisp and Python (except †), within "
                 f"{LUA_LIMIT:g}x of Lua on fib and tak: " + ("met." if not misses else "MISSED:"))
    lines.extend(f"  - {m}" for m in misses)
    flat = [(name, flat_verdict(per)) for impl, name, per, problem in complexity
            if impl.key == "ravn" and name and name not in DRAWING and not problem]
    bad = [f"{name} ({v[1]})" for name, v in flat if v[1].startswith("NOT") or v[0] is None]
    unrun = [name for impl, name, per, problem in complexity
             if impl.key == "ravn" and name not in DRAWING and problem]
    if not flat and not unrun:
        lines.append("- Flat time per element: not checked.")
    else:
        lines.append("- Flat time per element (cons-loop, cdr-walk, mapcar): " +
                     ("met." if not bad and not unrun else "MISSED: " + ", ".join(bad + [f"{u} (did not complete)" for u in unrun])))
    mem = []
    for b in benches:
        if b.name in PER_ELEMENT:
            v = per_element_value(all_results[b.name]["ravn"], startup["ravn"], b)
            p = per_element_value(all_results[b.name]["python"], startup["python"], b)
            if v is None or p is None:
                mem.append(f"{b.name}: not measured")
            elif v > p:
                mem.append(f"{b.name}: {v:.0f} bytes/element vs Python's {p:.0f}")
    lines.append("- Peak memory per element no more than Python's: " +
                 ("met." if not mem else "MISSED: " + "; ".join(mem)))
    return lines


def drawing_targets(impls, drawing, startup, all_results, complexity):
    """Lines saying which of the drawing benchmarks' targets are met."""
    slow, mem = [], []
    for b in drawing:
        r, s = summary(all_results[b.name]["ravn"]), summary(all_results[b.name].get("ezdxf", []))
        if r is None or s is None:
            slow.append(f"{b.name}: not measured")
        elif r[0] * DRAWING_LIMIT > s[0]:
            slow.append(f"{b.name}: {s[0] / r[0]:.1f}x ({fmt_time(r[0])} s vs {fmt_time(s[0])} s)")
        v = per_element_value(all_results[b.name]["ravn"], startup["ravn"], b)
        p = per_element_value(all_results[b.name].get("ezdxf", []), startup.get("ezdxf", []), b)
        if v is None or p is None:
            mem.append(f"{b.name}: not measured")
        elif v >= p:
            mem.append(f"{b.name}: {v:.0f} bytes/entity vs ezdxf's {p:.0f}")
    lines = [f"- Drawing: at least {DRAWING_LIMIT:g}x faster than ezdxf on each task: " +
             ("met." if not slow else "MISSED: " + "; ".join(slow))]
    flat = [(name, flat_verdict(per)) for impl, name, per, problem in complexity
            if impl.key == "ravn" and name in DRAWING and not problem]
    bad = [f"{name} ({v[1]})" for name, v in flat if v[1].startswith("NOT") or v[0] is None]
    unrun = [name for impl, name, per, problem in complexity
             if impl.key == "ravn" and name in DRAWING and problem]
    if not flat and not unrun:
        lines.append("- Drawing: flat time per entity: not checked.")
    else:
        lines.append(f"- Drawing: flat time per entity ({', '.join(DRAWING)}): " +
                     ("met." if not bad and not unrun else
                      "MISSED: " + ", ".join(bad + [f"{u} (did not complete)" for u in unrun])))
    lines.append("- Drawing: peak memory per entity below ezdxf's: " +
                 ("met." if not mem else "MISSED: " + "; ".join(mem)))
    return lines


if __name__ == "__main__":
    sys.exit(main())

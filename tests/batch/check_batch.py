#!/usr/bin/python3
"""`ravn batch` end to end on a handful of drawings made by the console: the
layer-renaming program over good drawings, one the program fails on and one
broken file; the report and skip-done; a worker killed and one timed out;
start-up files only from the support path.

usage: check_batch.py CONSOLE
"""
import hashlib
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batchlib import PROGRAM, BROKEN, make_set, make_drawing, run_batch, layer_count  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def main(console):
    with tempfile.TemporaryDirectory(prefix="ravn-batch-") as tmp:
        folder = os.path.join(tmp, "drawings")
        counts = make_set(console, folder)
        support = os.path.join(tmp, "support")
        os.makedirs(support)
        with open(os.path.join(support, "ravndoc.lsp"), "w") as f:
            f.write("(setq *support* T)\n")
        with open(os.path.join(support, "ravn2022.lsp"), "w") as f:
            f.write("(setq *first* T)\n")
        # A start-up file planted among the drawings: the batch runs in that
        # folder, and the file must never run.
        for planted in ("ravndoc.lsp", "ravn2022.lsp"):
            with open(os.path.join(folder, planted), "w") as f:
                f.write('(setq *planted* T)\n(entmake \'((0 . "POINT") (10 0 0 0)))\n')
        inodes = {n: os.stat(os.path.join(folder, n)).st_ino for n in counts}
        report = os.path.join(tmp, "report.jsonl")
        env = dict(os.environ)
        env.pop("RAVN_SUPPORT", None)
        args = [PROGRAM, folder, "-j", "2", "--report", report, "--support", support]

        # --- the first run -------------------------------------------------
        done, by, lines = run_batch(console, args, cwd=folder, env=env)
        check(done.returncode == 1, "a failed drawing makes the exit status 1, got %d" % done.returncode)
        check(sorted(by) == sorted(list(counts) + ["broken.dxf"]), "one line per drawing: %s" % sorted(by))
        check("6 of 6 drawings" in done.stderr and "4 ok" in done.stderr and "2 error" in done.stderr,
              "the summary: %r" % done.stderr)
        for name, n in counts.items():
            if name == "bad.dxf":
                continue
            ln = by[name]
            check(ln["status"] == "ok", "%s ok: %s" % (name, ln))
            check(ln["value"] == str(n) and ln["output"].endswith("renamed %d" % n), "%s renamed %d: %s" % (name, n, ln))
            check("first start-up ran support start-up ran" in ln["output"] and "planted" not in ln["output"],
                  "%s: start-up from the support path only: %r" % (name, ln["output"]))
            check(ln["output"].startswith('tab\tctl\x01quote"back\\ 中 '), "%s: printed text kept: %r" % (name, ln["output"]))
            check(ln["entities_before"] == ln["entities_after"] == n + 1, "%s entity counts: %s" % (name, ln))
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                check(ln["output_hash"] == hashlib.sha256(f.read()).hexdigest(), "%s: the output hash" % name)
            check(layer_count(console, path, "NEW") == n and layer_count(console, path, "OLD") == 0,
                  "%s saved with its lines on NEW" % name)
            # Written atomically: a new file renamed over the old one.
            check(ln["saved"] and os.stat(path).st_ino != inodes[name], "%s replaced by rename: %s" % (name, ln))
        bad = by["bad.dxf"]
        check(bad["status"] == "error" and bad["error"]["stage"] == "program"
              and bad["error"]["message"] == "参数类型错误: consp 5"
              and bad["error"]["file"] == PROGRAM and bad["error"]["line"] == 10, "the program's error: %s" % bad)
        check(not bad["saved"] and layer_count(console, os.path.join(folder, "bad.dxf"), "OLD") == 1,
              "a drawing the program failed on is not saved")
        with open(os.path.join(folder, "bad.dxf"), "rb") as f:
            check(bad["input_hash"] == hashlib.sha256(f.read()).hexdigest(), "the input hash")
        broken = by["broken.dxf"]
        check(broken["status"] == "error" and broken["error"]["stage"] == "open" and broken["error"]["line"] == 7,
              "the broken drawing's error: %s" % broken)
        with open(os.path.join(folder, "broken.dxf")) as f:
            check(f.read() == BROKEN, "the broken drawing is untouched")
        check(not [n for n in os.listdir(folder) if n.endswith(".tmp")], "no temporary files left")
        with open(report) as f:
            reported = [json.loads(ln) for ln in f]
        check(reported == lines, "the report holds the lines printed")

        # --- skip-done, a changed drawing, --force --------------------------
        make_drawing(console, os.path.join(folder, "d.dxf"), 1)  # new content: runs again
        done, by, _ = run_batch(console, args, cwd=folder, env=env)
        statuses = {n: ln["status"] for n, ln in by.items()}
        check(statuses == {"a.dxf": "skipped", "b.dxf": "skipped", "c.dxf": "skipped", "d.dxf": "ok",
                           "bad.dxf": "error", "broken.dxf": "error"}, "skip-done: %s" % statuses)
        check(by["d.dxf"]["value"] == "1", "the changed drawing ran again: %s" % by["d.dxf"])
        done, by, _ = run_batch(console, args + ["--force"], cwd=folder, env=env)
        check(by["a.dxf"]["status"] == "ok" and by["a.dxf"]["value"] == "0", "--force runs done drawings: %s" % by["a.dxf"])
        check(not by["a.dxf"]["saved"], "a drawing the program left unchanged is not rewritten: %s" % by["a.dxf"])
        other = [PROGRAM, folder, "--report", report, "--command", "REGEN", "--support", support]
        done, by, _ = run_batch(console, other, cwd=folder, env=env)
        check(by["a.dxf"]["status"] == "ok", "another command is another job: %s" % by["a.dxf"])
        dry = os.path.join(tmp, "dry.jsonl")
        run_batch(console, [PROGRAM, os.path.join(folder, "a.dxf"), "--report", dry, "--no-save"], cwd=tmp, env=env)
        done, by, _ = run_batch(console, [PROGRAM, os.path.join(folder, "a.dxf"), "--report", dry], cwd=tmp, env=env)
        check(by["a.dxf"]["status"] == "ok", "a run that saved nothing does not count as done: %s" % by["a.dxf"])

        # --- output folder, --no-startup, answers -----------------------------
        out = os.path.join(tmp, "out")
        make_drawing(console, os.path.join(tmp, "ask.dxf"), 2)
        answers = os.path.join(tmp, "answers.txt")
        with open(answers, "w") as f:
            f.write("7\n")
        original = open(os.path.join(tmp, "ask.dxf"), "rb").read()
        done, by, _ = run_batch(console, [PROGRAM, os.path.join(tmp, "ask.dxf"), "--output-dir", out, "--no-startup",
                                          "--support", support, "--input", answers], cwd=tmp, env=env)
        ln = by.get("ask.dxf", {})
        check(ln.get("status") == "ok" and "answer 7" in ln.get("output", "")
              and "support start-up" not in ln.get("output", ""), "answers and --no-startup: %s" % ln)
        check(open(os.path.join(tmp, "ask.dxf"), "rb").read() == original, "--output-dir leaves the drawing")
        check(layer_count(console, os.path.join(out, "ask.dxf"), "NEW") == 2, "--output-dir writes the result")
        done, by, _ = run_batch(console, [PROGRAM, os.path.join(tmp, "ask.dxf"), "--no-save"], cwd=tmp, env=env)
        ln = by.get("ask.dxf", {})
        check(ln.get("status") == "error" and ln["error"]["message"] == "函数被取消",
              "an input request without answers is cancelled: %s" % ln)

        done, by, _ = run_batch(console, [PROGRAM, os.path.join(tmp, "ask.dxf"), "--no-save", "--input", answers,
                                          "--command", "NOSUCH"], cwd=tmp, env=env)
        ln = by.get("ask.dxf", {})
        check(ln.get("status") == "error" and ln["error"]["stage"] == "command" and "NOSUCH" in ln["error"]["message"],
              "an unknown command fails the drawing with the host's answer: %s" % ln)

        real = os.path.join(tmp, "real")
        os.makedirs(real)
        make_drawing(console, os.path.join(real, "r.dxf"), 2)
        link = os.path.join(tmp, "link.dxf")
        os.symlink(os.path.join(real, "r.dxf"), link)
        done, by, _ = run_batch(console, [PROGRAM, link], cwd=tmp, env=env)
        check(by.get("link.dxf", {}).get("status") == "ok" and os.path.islink(link)
              and layer_count(console, os.path.join(real, "r.dxf"), "NEW") == 2,
              "in place through a link the linked file is replaced: %s" % by.get("link.dxf"))

        # --- a killed worker and a hung one -----------------------------------
        hung = os.path.join(tmp, "hung")
        os.makedirs(hung)
        # In name order the two hanging drawings start first, side by side.
        for name in ("hang.dxf", "hang-victim.dxf", "x.dxf", "y.dxf"):
            make_drawing(console, os.path.join(hung, name), 1)
        proc = subprocess.Popen([console, "batch", PROGRAM, hung, "-j", "2", "--timeout", "5", "--no-progress"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                cwd=tmp, env=env)
        victim = None
        deadline = time.monotonic() + 4.5
        while victim is None and time.monotonic() < deadline:
            victim = find_worker(proc.pid, "hang-victim.dxf")
            time.sleep(0.02)
        check(victim is not None, "the worker of hang-victim.dxf was found")
        if victim:
            os.kill(victim, signal.SIGKILL)
        stdout, stderr = proc.communicate(timeout=60)
        by = {os.path.basename(json.loads(ln)["file"]): json.loads(ln) for ln in stdout.splitlines()}
        v = by.get("hang-victim.dxf", {})
        check(v.get("status") == "crashed" and v.get("signal") == 9 and "signal 9" in v["error"]["message"],
              "a killed worker is reported: %s" % v)
        h = by.get("hang.dxf", {})
        check(h.get("status") == "timeout" and h["seconds"] >= 4.9, "a hung program is stopped: %s" % h)
        check(by.get("x.dxf", {}).get("status") == "ok" and by.get("y.dxf", {}).get("status") == "ok",
              "the other drawings still run: %s" % stdout)
        check(proc.returncode == 1, "exit status 1 after a crash")
        check(not [n for n in os.listdir(hung) if n.endswith(".tmp")], "no temporary files left after the kill")

        # --- bad command lines --------------------------------------------------
        for bad_args in ([], [PROGRAM], [PROGRAM, folder, "-j", "0"], [PROGRAM, folder, "--timeout", "x"],
                         [os.path.join(tmp, "missing.lsp"), folder]):
            done = subprocess.run([console, "batch", *bad_args], capture_output=True, text=True, timeout=30)
            check(done.returncode == 2 and done.stdout == "", "refused: %s -> %d" % (bad_args, done.returncode))
        empty = os.path.join(tmp, "empty")
        os.makedirs(empty)
        done = subprocess.run([console, "batch", PROGRAM, empty], capture_output=True, text=True, timeout=30)
        check(done.returncode == 1 and "no drawings" in done.stderr, "a folder without drawings is an error")

    if failures:
        sys.exit("%d failure(s)" % len(failures))
    print("batch: all checks passed")


def find_worker(parent, drawing):
    """The pid of the batch worker of `drawing` started by `parent`."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                argv = f.read().split(b"\0")
        except (OSError, ValueError, IndexError):
            continue
        if ppid == parent and b"--batch-worker" in argv and any(a.endswith(drawing.encode()) for a in argv):
            return int(pid)
    return None


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))

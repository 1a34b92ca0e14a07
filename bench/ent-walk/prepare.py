#!/usr/bin/env python3
"""Writes the drawing the drawing benchmarks start from.

Usage: prepare.py OUTDIR N
Writes OUTDIR/input.dxf: a drawing of N lines in model space, line i from
(i, 0, 0) to (i, 1, 0), made by the console running bench/ent-make (its path
in RAVN_CONSOLE, set by the harness) and saved with --save. Every
implementation reads this one file.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
BENCH = os.path.dirname(HERE)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: prepare.py OUTDIR N")
    outdir, n = sys.argv[1], int(sys.argv[2])
    console = os.environ.get("RAVN_CONSOLE", os.path.join(os.path.dirname(BENCH), "build", "ravn"))
    os.makedirs(outdir, exist_ok=True)
    out = os.path.join(outdir, "input.dxf")
    done = subprocess.run([console, "-e", f"(setq ravn-bench-n {n})",
                           os.path.join(BENCH, "ent-make", "ent-make.lsp"), "--save", out],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    lines = done.stdout.split()
    if done.returncode != 0 or not lines or lines[-1] != str(n) or not os.path.exists(out):
        sys.exit(f"prepare.py: the console could not make the drawing of {n} lines: "
                 f"{(done.stderr or done.stdout).strip()[-300:]}")


if __name__ == "__main__":
    main()

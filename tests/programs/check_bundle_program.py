#!/usr/bin/python3
"""A program split over two files (tools/geo.lsp, tools/cmds.lsp), compiled
and packed by `ravn pack` into a bundle with a separate namespace, loaded
into two open drawings: its exported function and its command work in both,
each drawing has its own copy of the application's globals (and the user's
namespace sees none of them), values are shared through the blackboard, and
every result is the one the plain source gives.

usage: check_bundle_program.py CONSOLE
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = [os.path.join(HERE, "tools", f) for f in ("geo.lsp", "cmds.lsp")]


def session(console, lines, cwd):
    done = subprocess.run([console], input="\n".join(lines) + "\n", capture_output=True, text=True,
                          timeout=120, cwd=cwd)
    if done.returncode != 0:
        sys.exit(f"console: exit {done.returncode}: {done.stderr}")
    # What each input printed, blank lines dropped.
    return [ln.strip() for ln in done.stdout.splitlines() if ln.strip()]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    console = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="ravn-bundle-") as tmp:
        bundle = os.path.join(tmp, "tools.vlx")
        packed = subprocess.run([console, "pack", "--name", "tools", "--separate-namespace", "-o", bundle, *SOURCES],
                                capture_output=True, text=True, timeout=120)
        if packed.returncode != 0:
            sys.exit(f"ravn pack: exit {packed.returncode}: {packed.stderr}")
        with open(bundle, "rb") as f:
            raw = f.read()
        if b"tools-area" in raw or b"TOOLS-AREA" in raw:
            failures.append("the bundle holds the source text in the clear: its members were not compiled")

        calls = ["(tools-room 3 4)", "(vl-bb-ref 'last-area)", "TOOLS-COUNT"]
        second = ["NEW", "(vl-bb-ref 'last-area)", "(tools-room 2 5)", "TOOLS-COUNT", "DOCSWITCH 1",
                  "(tools-room 1 1)", "TOOLS-COUNT"]
        # The source, loaded into each drawing's own namespace.
        source_load = ["(progn " + " ".join(f'(load "{s}")' for s in SOURCES) + " (princ))"]
        plain = session(console, source_load + calls + ["NEW"] + source_load + second[1:], tmp)
        packed_out = session(console, ['(progn (load "tools.vlx") (princ))'] + calls + ["!*tools-count*"] +
                             ["NEW", '(progn (load "tools.vlx") (princ))'] + second[1:], tmp)

        def results(out):
            return [ln for ln in out if ln.startswith("(ROOM") or ln.startswith("count") or ln.isdigit()]

        want = ["(ROOM 3 4 12)", "12", "count 2", "12", "(ROOM 2 5 10)", "count 2", "(ROOM 1 1 1)", "count 4"]
        if results(plain) != want:
            failures.append(f"the source gives {results(plain)}, expected {want}")
        if results(packed_out) != results(plain):
            failures.append(f"the bundle gives {results(packed_out)}, the source {results(plain)}")
        if "nil" not in packed_out:
            failures.append(f"the application's global leaked into the drawing's namespace:\n{packed_out}")
    if failures:
        print("\n".join(failures))
        return 1
    print("bundle program: compiled and packed, alike in two drawings, sharing the blackboard, as its source")
    return 0


if __name__ == "__main__":
    sys.exit(main())

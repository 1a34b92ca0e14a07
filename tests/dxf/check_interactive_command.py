#!/usr/bin/python3
"""A typical interactive LISP command end to end (shapes_command.lsp): the
same answers given from a file (--input), typed on piped standard input as a
user types them, and then taken back with U. The drawings it leaves are read
with ezdxf: three red circles on the new green layer SHAPES and one line;
after U, nothing of it.

usage: check_interactive_command.py CONSOLE
Exits 77 (skipped) when ezdxf cannot be imported.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "shapes_command.lsp")
SKIP = 77
# A refused keyword and a refused zero are asked again; "c" abbreviates Circle.
ANSWERS = ["0,0", "10,10", "x", "c", "0", "3"]


def run(console, args, stdin=None):
    done = subprocess.run([console, *args], input=stdin, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}:\n{done.stdout[-2000:]}{done.stderr}")
    return done.stdout


def shapes(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        sys.exit(f"{path}: ezdxf's audit: {[str(e.message) for e in auditor.errors]}")
    found = []
    for e in doc.modelspace():
        if e.dxftype() == "CIRCLE":
            found.append(("CIRCLE", e.dxf.layer, e.dxf.color, tuple(round(c, 9) for c in e.dxf.center), e.dxf.radius))
        elif e.dxftype() == "LINE":
            found.append(("LINE", e.dxf.layer, e.dxf.color, tuple(e.dxf.start), tuple(e.dxf.end)))
        else:
            found.append((e.dxftype(), e.dxf.layer))
    layer = doc.layers.get("SHAPES") if doc.layers.has_entry("SHAPES") else None
    return sorted(found), (layer.color if layer is not None else None)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    console = os.path.abspath(sys.argv[1])
    if subprocess.run([sys.executable, "-c", "import ezdxf"], capture_output=True).returncode != 0:
        print(f"skipped: ezdxf cannot be imported by {sys.executable} (Debian's python3-ezdxf)")
        return SKIP
    expected = sorted([("CIRCLE", "SHAPES", 1, (x, 0.0, 0.0), 5.0) for x in (0.0, 20.0, 40.0)] +
                      [("LINE", "SHAPES", 256, (0.0, 0.0, 0.0), (10.0, 10.0, 0.0))])
    failures = []
    with tempfile.TemporaryDirectory(prefix="ravn-command-") as tmp:
        answers = os.path.join(tmp, "answers.txt")
        with open(answers, "w") as f:
            f.write("\n".join(ANSWERS) + "\n")
        scripted = os.path.join(tmp, "scripted.dxf")
        out = run(console, [PROGRAM, "-e", "(c:shapes)", "--input", answers, "--save", scripted])
        if "3 shapes" not in out:
            failures.append(f"--input: the command did not finish:\n{out[-1500:]}")
        typed = os.path.join(tmp, "typed.dxf")
        lines = ["(load " + '"' + PROGRAM + '")', "SHAPES", *ANSWERS]
        out = run(console, ["--save", typed], "\n".join(lines) + "\n")
        if "3 shapes" not in out:
            failures.append(f"typed: the command did not finish:\n{out[-1500:]}")
        undone = os.path.join(tmp, "undone.dxf")
        run(console, ["--save", undone], "\n".join(lines + ["U"]) + "\n")
        for what, path, want in (("--input", scripted, (expected, 3)), ("typed", typed, (expected, 3)),
                                 ("after U", undone, ([], None))):
            got = shapes(path)
            if got != want:
                failures.append(f"{what}: the drawing holds {got}, expected {want}")
    if failures:
        print("\n".join(failures))
        return 1
    print("interactive command: the same drawing from a file of answers and from typed lines; U takes it all back")
    return 0


if __name__ == "__main__":
    sys.exit(main())

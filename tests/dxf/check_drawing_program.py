#!/usr/bin/python3
"""A whole drawing program end to end: tests/lisp/drawing_program.lsp makes
layers, a block with attributes, polylines and text, reads them back, changes
and deletes some; the console saves the drawing. The file must be audited
clean by ezdxf and hold what the program left, and read back here with the
same data as the console had before saving (dump_drawing.lsp prints both).

usage: check_drawing_program.py CONSOLE
Exits 77 (skipped) when ezdxf cannot be imported.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
PROGRAM = os.path.join(TESTS, "lisp", "drawing_program.lsp")
DUMP = os.path.join(HERE, "dump_drawing.lsp")
SKIP = 77


def console_dump(console, *args):
    """The console's dump of the drawing after running args."""
    done = subprocess.run([console, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.strip()}")
    text = done.stdout
    if "--- drawing" not in text or "--- end" not in text:
        sys.exit(f"{' '.join(args)}: no dump in the output:\n{text[-2000:]}")
    return text[text.index("--- drawing"):text.index("--- end")].splitlines()[1:]


def top_level(dump):
    """(type, handle) of the entities of the drawing's walk that are not sub-entities."""
    walk = [ln for ln in dump[dump.index("--- walk") + 1:] if ln.startswith("((0 . ")]
    pairs = [re.match(r'\(\(0 \. "(\w+)"\) \(5 \. "([0-9A-F]+)"\)', ln).groups() for ln in walk]
    return [p for p in pairs if p[0] not in ("ATTRIB", "SEQEND", "VERTEX")]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    console = os.path.abspath(sys.argv[1])
    if subprocess.run([sys.executable, "-c", "import ezdxf"], capture_output=True).returncode != 0:
        print(f"skipped: ezdxf cannot be imported by {sys.executable} (Debian's python3-ezdxf)")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix="ravn-drawing-") as tmp:
        out = os.path.join(tmp, "out.dxf")
        before = console_dump(console, PROGRAM, DUMP, "--save", out)
        after = console_dump(console, out, DUMP)
        if before != after:
            diff = [f"  made:  {a}\n  read:  {b}" for a, b in zip(before, after) if a != b]
            failures.append("the drawing read back differs from the one saved:\n" +
                            "\n".join(diff[:5] or [f"  {len(before)} lines vs {len(after)}"]))
        audit = json.loads(subprocess.run([sys.executable, os.path.join(HERE, "audit_drawing.py"), out],
                                          capture_output=True, text=True, check=True).stdout)

    if audit["audit_errors"]:
        failures.append(f"ezdxf's audit: {audit['audit_errors']}")
    msp = audit["layouts"].get("Model", [])
    if [(e["type"], e["handle"]) for e in msp] != top_level(before):
        failures.append(f"model space in ezdxf {[(e['type'], e['handle']) for e in msp]} "
                        f"vs here {top_level(before)}")
    by_type = {}
    for e in msp:
        by_type.setdefault(e["type"], []).append(e)
    title = audit["blocks"].get("TITLE", [])
    checks = [
        # ezdxf adds its "Defpoints" layer to every drawing it loads.
        ("layers", sorted(set(audit["tables"]["layers"]) - {"Defpoints"}), ["0", "LABELS", "OUTLINE"]),
        ("the block's entities", [(e["type"], e.get("tag")) for e in title],
         [("LWPOLYLINE", None), ("ATTDEF", "NAME"), ("ATTDEF", "SCALE")]),
        ("the kept outline", [(e["layer"], e["points"]) for e in by_type.get("LWPOLYLINE", [])],
         [("OUTLINE", [[0.0, 0.0, 0.0, 0.0, 0.0], [100.0, 0.0, 0.0, 0.0, 0.0],
                       [100.0, 50.0, 0.0, 0.0, 0.0], [0.0, 50.0, 0.0, 0.0, 0.0]])]),
        ("the kept label, moved", [(e["text"], e["insert"]) for e in by_type.get("TEXT", [])],
         [("客厅", [20.0, 25.0, 0.0])]),
        ("the title block's attributes", [(e["name"], e["attribs"]) for e in by_type.get("INSERT", [])],
         [("TITLE", {"NAME": "一层平面", "SCALE": "1:50"})]),
    ]
    for what, got, want in checks:
        if got != want:
            failures.append(f"{what}: ezdxf reads {got}, expected {want}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"drawing program: {len(before)} records read back alike; ezdxf audits clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())

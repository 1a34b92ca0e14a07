#!/usr/bin/python3
"""The drawing as a picture: the console draws svg_drawing.lsp's drawing
with --svg and with the SVGOUT command (the same picture), and a drawing
written by ezdxf (make_drawing.py) opened and drawn; each picture must be
well-formed XML and hold the expected shapes in the expected colours.

usage: check_svg.py CONSOLE
The ezdxf drawing is skipped when ezdxf cannot be imported.
"""
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
NS = "{http://www.w3.org/2000/svg}"


def run(console, *args, stdin=None):
    done = subprocess.run([console, *args], input=stdin, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def shapes(path):
    """(class, element) of every drawn element, in order."""
    root = ET.parse(path).getroot()
    if root.tag != NS + "svg":
        sys.exit(f"{path}: root is {root.tag}")
    return [(e.get("class"), e) for e in root.iter() if e.get("class") not in (None, "page")]


def num(e, name):
    return float(e.get(name))


def find(found, cls, test):
    return [e for c, e in found if c == cls and test(e)]


def check(found, table, what):
    failed = []
    for name, cls, test, count in table:
        n = len(find(found, cls, test))
        if n != count:
            failed.append(f"{what}: {name}: {n} {cls} elements, expected {count}")
    return failed


def near(a, b):
    return abs(a - b) < 1e-6


def main(console):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        program = os.path.join(HERE, "svg_drawing.lsp")
        by_option = os.path.join(tmp, "option.svg")
        by_command = os.path.join(tmp, "command.svg")
        run(console, program, "--svg", by_option)
        out = run(console, program, "-i", stdin=f"SVGOUT {by_command}\n")
        if "Wrote" not in out:
            failures.append(f"SVGOUT did not report the picture: {out!r}")
        with open(by_option, "rb") as a, open(by_command, "rb") as b:
            if a.read() != b.read():
                failures.append("--svg and SVGOUT drew different pictures")
        found = shapes(by_option)
        # In the picture y runs downwards: a drawing point (x, y) is at (x, -y).
        line_at = lambda y: (lambda e: f" {-y:g} L" in e.get("d") or e.get("d").endswith(f" {-y:g}"))
        table = [
            ("layer colour", "line", lambda e: line_at(0)(e) and e.get("stroke") == "#ff0000", 1),
            ("colour index over the layer's", "line", lambda e: line_at(1)(e) and e.get("stroke") == "#0000ff", 1),
            ("true colour", "line", lambda e: line_at(2)(e) and e.get("stroke") == "#123456", 1),
            ("layers off or frozen hidden", "line", lambda e: line_at(3)(e) or line_at(4)(e), 0),
            ("BYBLOCK through two references, scaled", "circle",
             lambda e: near(num(e, "cx"), 30) and near(num(e, "cy"), -20) and near(num(e, "r"), 2)
             and e.get("stroke") == "#00ff00", 1),
            ("cyclic blocks drawn once", "point", lambda e: True, 1),
            ("bulge as a half-circle arc", "lwpolyline", lambda e: e.get("d") == "M 0 10 A 5 5 0 0 0 10 10", 1),
            ("arc under a mirrored, stretched reference", "arc",
             lambda e: e.get("d") in ("M 79 0 A 2 1 90 0 1 80 -2", "M 79 0 A 2 1 -90 0 1 80 -2"), 1),
            ("rotated ellipse", "ellipse",
             lambda e: near(num(e, "rx"), 4) and near(num(e, "ry"), 2) and "rotate(-90 50 -50)" in e.get("transform"), 1),
            ("spline through its ends", "spline",
             lambda e: e.get("d").startswith("M 60 0 ") and e.get("d").endswith(" 75 0") and e.get("d").count("L") > 10, 1),
            ("text escaped, degree sign, rotated", "text",
             lambda e: e.text == 'a < b & "c" \u00b0' and "rotate(-90 0 5)" in e.get("transform"), 1),
            ("MTEXT formatting dropped, two lines", "mtext",
             lambda e: [t.text for t in e.iter(NS + "tspan")] == ["one", "two"], 1),
        ]
        failures += check(found, table, "svg_drawing.lsp")
        root = ET.parse(by_option).getroot()
        x, y, w, h = map(float, root.get("viewBox").split())
        if not (x < 0 and y < -50 and x + w > 75 and y + h > 20):
            failures.append(f"the view box {root.get('viewBox')} does not hold the drawing")

        # The current layout is what is drawn: a sheet shows its own paper space.
        sheet = os.path.join(tmp, "sheet.svg")
        run(console, program, "-e", '(setvar "CTAB" "Layout1")', "-e",
            "(entmake '((0 . \"CIRCLE\") (10 7 7 0) (40 . 3)))", "--svg", sheet)
        found = shapes(sheet)
        failures += check(found, [
            ("the sheet's circle", "circle", lambda e: near(num(e, "r"), 3) and near(num(e, "cy"), -7), 1),
            ("no model-space line on the sheet", "line", lambda e: True, 0),
        ], "Layout1")

        try:
            import ezdxf  # noqa: F401
            have_ezdxf = True
        except ImportError:
            have_ezdxf = False
            print("check_svg: ezdxf missing, its drawing skipped")
        if have_ezdxf:
            dxf = os.path.join(tmp, "ezdxf.dxf")
            subprocess.run([sys.executable, os.path.join(HERE, "make_drawing.py"), "R2018", dxf], check=True)
            pic = os.path.join(tmp, "ezdxf.svg")
            run(console, dxf, "--svg", pic)
            found = shapes(pic)
            table = [
                ("layer WALLS green", "line", lambda e: e.get("stroke") == "#00ff00" and e.get("d") == "M 0 0 L 100.25 -50.5", 1),
                ("red circle", "circle", lambda e: e.get("stroke") == "#ff0000" and near(num(e, "r"), 4.75), 1),
                ("block circle scaled by its reference", "circle", lambda e: near(num(e, "r"), 5), 1),
                ("attributes placed as text", "attrib", lambda e: e.text in ("Pump 1", "17"), 2),
                ("hatch filled yellow", "hatch", lambda e: e.get("fill") == "#ffff00", 1),
                ("MTEXT paragraphs", "mtext", lambda e: len(list(e.iter(NS + "tspan"))) == 2, 1),
                ("block reference group", "insert", lambda e: e.get("data-block") == "TAG_BLOCK", 1),
            ]
            failures += check(found, table, "make_drawing.py")
    for f in failures:
        print(f)
    if failures:
        sys.exit(1)
    print("check_svg: pictures as expected")


if __name__ == "__main__":
    main(sys.argv[1])

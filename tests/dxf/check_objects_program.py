#!/usr/bin/python3
"""The object model end to end: tests/programs/objects_program.lsp changes
layers through the layers collection, adds entities to model space, reads
curve measures along a polyline and stores LISP data; the console saves the
drawing. The file must be audited clean by ezdxf and hold what the program
left, and the measures the program printed must agree with the saved
polyline's own geometry computed here.

usage: check_objects_program.py CONSOLE
Exits 77 (skipped) when ezdxf cannot be imported.
"""
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(os.path.dirname(HERE), "programs", "objects_program.lsp")
SKIP = 77


def fail(msg):
    sys.exit(f"FAIL: {msg}")


def near(a, b, what, tol=1e-7):
    if abs(a - b) > tol:
        fail(f"{what}: {a} != {b}")


def segments(poly):
    """(start, end, bulge) of each segment of a closed or open LWPOLYLINE."""
    pts = [(x, y, b) for x, y, _s, _e, b in poly.get_points("xyseb")]
    n = len(pts) if poly.closed else len(pts) - 1
    return [(pts[i][:2], pts[(i + 1) % len(pts)][:2], pts[i][2]) for i in range(n)]


def seg_length(a, b, bulge):
    chord = math.dist(a, b)
    if bulge == 0:
        return chord
    theta = 4 * math.atan(bulge)
    return abs(theta) * chord / (2 * math.sin(abs(theta) / 2))


def point_at(poly, dist):
    """The point at a length along the polyline."""
    for a, b, bulge in segments(poly):
        length = seg_length(a, b, bulge)
        if dist <= length:
            if bulge == 0:
                f = dist / length
                return (a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]))
            theta = 4 * math.atan(bulge)
            chord = math.dist(a, b)
            r = chord / (2 * math.sin(abs(theta) / 2))
            # The centre from the chord's middle, on the bulge's side.
            mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
            ux, uy = (b[0] - a[0]) / chord, (b[1] - a[1]) / chord
            h = r * math.cos(theta / 2) * (1 if bulge > 0 else -1)
            cx, cy = mx - uy * h, my + ux * h
            start = math.atan2(a[1] - cy, a[0] - cx)
            ang = start + math.copysign(dist / r, theta)
            return (cx + r * math.cos(ang), cy + r * math.sin(ang))
        dist -= length
    fail("distance past the end")


def area(poly):
    """Shoelace over the vertices plus each bulge's circular segment."""
    total = 0.0
    for a, b, bulge in segments(poly):
        total += (a[0] * b[1] - b[0] * a[1]) / 2
        if bulge:
            theta = 4 * math.atan(bulge)
            r = math.dist(a, b) / (2 * math.sin(abs(theta) / 2))
            total += math.copysign(r * r * (abs(theta) - math.sin(abs(theta))) / 2, theta)
    return abs(total)


def main():
    try:
        import ezdxf
    except ImportError:
        print("ezdxf is not installed: skipped")
        return SKIP
    console = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "objects.dxf")
        done = subprocess.run([console, PROGRAM, "--save", out], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120, cwd=tmp)
        if done.returncode != 0 or "DONE" not in done.stdout:
            fail(f"the program failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
        printed = {}
        for line in done.stdout.splitlines():
            words = line.split()
            if words and words[0] in ("LENGTH", "AREA", "LAMP"):
                printed[words[0]] = float(words[1])
            elif words and words[0] == "POINT":
                printed[("POINT", float(words[1]))] = (float(words[2]), float(words[3]))

        doc = ezdxf.readfile(out)
        auditor = doc.audit()
        if auditor.has_errors:
            fail(f"audit errors: {[str(e.message) for e in auditor.errors]}")

        # Layers as the program left them.
        layers = {l.dxf.name: l for l in doc.layers}
        for name, colour in (("Walls", 1), ("Doors", 3), ("Notes", 5)):
            if name not in layers:
                fail(f"layer {name} missing")
            if layers[name].color != colour:
                fail(f"layer {name}: colour {layers[name].color}, wanted {colour}")
        if not layers["Doors"].is_locked() or layers["Notes"].is_on() or layers["Walls"].dxf.plot != 0:
            fail("layer states not saved (Doors locked, Notes off, Walls not plotted)")
        if doc.header.get("$CLAYER") != "Walls":
            fail(f"current layer {doc.header.get('$CLAYER')}")

        msp = doc.modelspace()
        polys = msp.query("LWPOLYLINE")
        if len(polys) != 1:
            fail(f"{len(polys)} polylines")
        room = polys[0]
        if not room.closed or room.dxf.layer != "Walls":
            fail("the outline is not closed on layer Walls")
        lines, circles, texts = msp.query("LINE"), msp.query("CIRCLE"), msp.query("TEXT")
        if len(lines) != 1 or lines[0].dxf.layer != "Doors" or tuple(lines[0].dxf.end)[:2] != (4.0, -1.0):
            fail("the door line")
        if len(circles) != 1 or circles[0].dxf.radius != 0.5:
            fail("the lamp circle")
        if len(texts) != 1 or texts[0].dxf.text != "Room 1" or texts[0].dxf.layer != "Notes":
            fail("the label")

        # The measures printed agree with the saved outline's geometry.
        length = sum(seg_length(*s) for s in segments(room))
        near(printed["LENGTH"], length, "length")
        near(printed["LENGTH"], 36 + math.pi, "length (analytic)")
        near(printed["AREA"], area(room), "area")
        near(printed["AREA"], 92 + math.pi, "area (analytic)")
        for d in (5.0, 11.0, 20.0):
            want = point_at(room, d)
            got = printed[("POINT", d)]
            near(got[0], want[0], f"x at {d}")
            near(got[1], want[1], f"y at {d}")
        near(printed["LAMP"], math.pi, "circumference")

        # The LISP data: a dictionary ROOMS under the named objects, and the
        # outline's extension dictionary, each with one entry.
        rooms = doc.rootdict.get("ROOMS")
        if rooms is None or "room1" not in rooms:
            fail("the ROOMS dictionary or its entry is missing")
        ext = room.get_extension_dict() if room.has_extension_dict else None
        if ext is None or "use" not in ext:
            fail("the outline's extension dictionary entry is missing")

        # Opened again, the data reads back as stored.
        check = os.path.join(tmp, "check.lsp")
        with open(check, "w") as f:
            f.write('(vl-load-com)(setq d (vlax-ldata-get "ROOMS" "room1"))'
                    '(prin1 (list (list (car d) (rtos (cadr d) 2 4) (caddr d)) '
                    '(vlax-ldata-get (vlax-ename->vla-object (ssname (ssget "X" \'((0 . "LWPOLYLINE"))) 0)) "use")))')
        again = subprocess.run([console, out, check], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=120, cwd=tmp)
        handle = room.dxf.handle
        want = f'(("Room 1" "{printed["AREA"]:.4f}" "{handle}") "office")'
        if want not in again.stdout:
            fail(f"data read back: wanted {want}, got:\n{again.stdout}\n{again.stderr}")
    print("objects program: drawing and measures as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Loads a drawing with ezdxf, audits it and prints a JSON summary for tests
to compare: the audit's errors and fixes, the entities of every layout and
block (type, handle, layer, main values, extended data), the table entries
and the named dictionaries.

usage: audit_drawing.py IN.dxf
"""
import json
import re
import sys

import ezdxf
from ezdxf.math import Vec2, Vec3

# The attributes worth comparing, where the entity has them.
MAIN_ATTRIBS = (
    "start", "end", "center", "radius", "start_angle", "end_angle", "location",
    "insert", "text", "tag", "height", "rotation", "name", "major_axis", "ratio",
    "xscale", "yscale", "flags", "char_height", "vtx0", "vtx1", "vtx2", "vtx3",
    "pattern_name", "degree", "unit_vector", "width", "status",
)


ESCAPE = re.compile(r"\\U\+([0-9a-fA-F]{4})")


def decode_escapes(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def plain(value):
    if isinstance(value, (Vec2, Vec3)) or (isinstance(value, tuple) and value and isinstance(value[0], float)):
        return [round(float(c), 9) for c in value]
    if isinstance(value, float):
        return round(value, 9)
    if isinstance(value, str):
        # Files before R2007 carry characters outside their code page as
        # \U+XXXX escapes, which the library keeps in some texts.
        return decode_escapes(value)
    if isinstance(value, int) or value is None:
        return value
    return str(value)


def entity_summary(e):
    out = {"type": e.dxftype(), "handle": e.dxf.get("handle"), "layer": e.dxf.get("layer")}
    for name in MAIN_ATTRIBS:
        if e.dxf.is_supported(name) and e.dxf.hasattr(name):
            out[name] = plain(e.dxf.get(name))
    if e.dxftype() == "LWPOLYLINE":
        out["points"] = [plain(tuple(p)) for p in e.get_points()]
    if e.dxftype() == "POLYLINE":
        out["vertices"] = [plain(v.dxf.location) for v in e.vertices]
    if e.dxftype() == "MTEXT":
        out["text"] = plain(e.text)
    if e.dxftype() == "INSERT":
        out["attribs"] = {a.dxf.tag: a.dxf.text for a in e.attribs}
    if e.xdata:
        out["xdata"] = {app: [[code, plain(v)] for code, v in tags] for app, tags in e.xdata.data.items()}
    return out


def main(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    summary = {
        "version": doc.dxfversion,
        "audit_errors": [str(e.message) for e in auditor.errors],
        "audit_fixes": len(auditor.fixes),
        "layouts": {},
        "blocks": {},
        "tables": {},
        "dictionaries": sorted(doc.rootdict.keys()),
    }
    for layout in doc.layouts:
        summary["layouts"][layout.name] = [entity_summary(e) for e in layout]
    for block in doc.blocks:
        if block.is_any_layout:
            continue
        summary["blocks"][block.name] = [entity_summary(e) for e in block]
    for name in ("layers", "linetypes", "styles", "dimstyles", "appids", "ucs", "views", "viewports"):
        table = getattr(doc, name)
        summary["tables"][name] = sorted(entry.dxf.name for entry in table)
    json.dump(summary, sys.stdout, ensure_ascii=False, indent=1, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

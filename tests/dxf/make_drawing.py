#!/usr/bin/python3
"""Writes a test drawing with ezdxf: every entity type the host models,
blocks with attributes, extended data, dictionaries with records and a
paper-space layout, in the version given.

usage: make_drawing.py VERSION OUT.dxf     (VERSION: R12, R2000 ... R2018)

Entity types the version cannot hold (R12 has no ELLIPSE, MTEXT,
LWPOLYLINE, HATCH, SPLINE, LEADER, XLINE, RAY, dictionaries or records)
are left out there.
"""
import sys

import ezdxf


def main(version: str, out: str) -> None:
    doc = ezdxf.new(version, setup=True)
    r12 = version == "R12"
    msp = doc.modelspace()
    doc.layers.add("WALLS", color=3)
    doc.layers.add("TEXTE_ÄÖÜ", color=5)
    doc.appids.add("RAVN_TEST")

    blk = doc.blocks.new("TAG_BLOCK", base_point=(1, 2))
    blk.add_line((0, 0), (10, 0))
    blk.add_circle((5, 5), 2.5)
    blk.add_attdef("NAME", (0, -2), dxfattribs={"height": 0.5, "prompt": "Name?"})
    blk.add_attdef("NUMBER", (0, -3), dxfattribs={"height": 0.5})

    line = msp.add_line((0, 0, 0), (100.25, 50.5, 0), dxfattribs={"layer": "WALLS"})
    line.set_xdata("RAVN_TEST", [(1000, "note ü"), (1040, 3.25), (1070, 7), (1010, (1, 2, 3))])
    msp.add_point((3, 4, 5))
    msp.add_circle((10, 10), 4.75, dxfattribs={"color": 1})
    msp.add_arc((20, 20), 3, 15, 270)
    msp.add_text("Hello ÄÖÜ ß", dxfattribs={"insert": (1, 1), "height": 2.5, "layer": "TEXTE_ÄÖÜ"})
    msp.add_attdef("FREE_TAG", (5, 5), dxfattribs={"height": 1})
    ref = msp.add_blockref("TAG_BLOCK", (50, 60), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    ref.add_auto_attribs({"NAME": "Pump 1", "NUMBER": "17"})
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0))
    dim.render()
    if not r12:
        msp.add_ellipse((30, 30), major_axis=(10, 0), ratio=0.5)
        msp.add_mtext("first line\\Psecond 中文", dxfattribs={"insert": (40, 40), "char_height": 1.5})
        msp.add_lwpolyline([(0, 0, 0.5), (5, 0), (5, 5)], format="xyb", close=True)
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
        msp.add_spline([(0, 0), (5, 5), (10, 0), (15, 5)])
        msp.add_leader([(0, 0), (5, 5), (10, 5)])
        msp.add_xline((1, 1), (1, 0))
        msp.add_ray((2, 2), (0, 1))
        xdict = line.new_extension_dict()
        xrec = xdict.add_xrecord("RAVN_DATA")
        xrec.extend([(1, "record text"), (40, 1.5), (70, 3), (10, (1, 2, 3))])
        named = doc.rootdict.add_new_dict("RAVN_DICT")
        rec = named.add_xrecord("ENTRY")
        rec.extend([(1, "value"), (90, 123456)])

    layout = doc.layouts.new("Sheet A")
    layout.add_viewport(center=(100, 100), size=(150, 100), view_center_point=(50, 50), view_height=80)
    layout.add_line((0, 0), (200, 0))
    doc.saveas(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

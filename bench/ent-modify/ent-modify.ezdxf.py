# ent-modify: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py) and set the y of every line's end point to 2; prints the count
# changed and the end point's y of the last entity.
import os

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    n = 0
    for e in msp:
        e.dxf.end = e.dxf.end.replace(y=2.0)
        n += 1
    return f"{n} {msp[-1].dxf.end.y:.1f}"


print(main(os.environ["RAVN_BENCH_FILE"]))

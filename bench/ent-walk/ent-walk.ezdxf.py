# ent-walk: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py), walk every entity of model space and sum the x of its start
# point; prints the count and the sum.
import os

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    n = sx = 0
    for e in doc.modelspace():
        n += 1
        sx += int(e.dxf.start.x)
    return f"{n} {sx}"


print(main(os.environ["RAVN_BENCH_FILE"]))

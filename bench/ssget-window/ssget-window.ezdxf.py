# ssget-window: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py) and select ten times the entities whose bounding box lies in
# the window from (-0.5, -0.5) to (n/2 - 0.5, 1.5): half the lines. Prints
# the count of the last selection. The boxes are kept in ezdxf's cache after
# the first selection, as a program selecting repeatedly would keep them.
import os

import ezdxf
from ezdxf import bbox


def main(path, n):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    x0, y0, x1, y1 = -0.5, -0.5, n / 2 - 0.5, 1.5
    cache = bbox.Cache()
    chosen = []
    for _ in range(10):
        chosen = []
        for e, box in zip(msp, bbox.multi_flat(msp, fast=True, cache=cache)):
            lo, hi = box.extmin, box.extmax
            if x0 <= lo.x and hi.x <= x1 and y0 <= lo.y and hi.y <= y1:
                chosen.append(e)
    return str(len(chosen))


print(main(os.environ["RAVN_BENCH_FILE"], int(os.environ["RAVN_BENCH_N"])))

# acet-extents: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py) and take the extents of all of them five times, then remove
# the duplicates of the n-element list (0 1 ... n/2-1 0 1 ... n/2-1) five
# times, keeping the first of each. Prints the extents' upper-right x and y.
import os

import ezdxf
from ezdxf import bbox


def main(path, n):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    for _ in range(5):
        box = bbox.extents(msp, fast=True)
    half = n // 2
    values = [i % half for i in range(n)]
    for _ in range(5):
        seen = set()
        out = [v for v in values if not (v in seen or seen.add(v))]
    if len(out) != half:
        return "wrong"
    return f"{int(box.extmax.x)} {int(box.extmax.y)}"


print(main(os.environ["RAVN_BENCH_FILE"], int(os.environ["RAVN_BENCH_N"])))

# ssget-filter: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py) and select ten times, by a query of type and layer and a test
# of the start point left of n/2: half the lines each time. Prints the count
# of the last selection.
import os

import ezdxf


def main(path, n):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    half = n / 2
    chosen = []
    for _ in range(10):
        chosen = [e for e in msp.query('LINE[layer=="0"]') if e.dxf.start.x < half]
    return str(len(chosen))


print(main(os.environ["RAVN_BENCH_FILE"], int(os.environ["RAVN_BENCH_N"])))

# ent-make: make n lines in the model space of a new drawing, line i from
# (i, 0, 0) to (i, 1, 0); prints how many were made.
import os

import ezdxf


def main(n):
    doc = ezdxf.new("R2013")
    msp = doc.modelspace()
    made = 0
    for i in range(n):
        msp.add_line((float(i), 0.0, 0.0), (float(i), 1.0, 0.0))
        made += 1
    return str(made)


print(main(int(os.environ.get("RAVN_BENCH_N", "100000"))))

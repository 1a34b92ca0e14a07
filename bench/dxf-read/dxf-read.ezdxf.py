# dxf-read: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py); prints the start point's x of the last entity of model space.
import os

import ezdxf

doc = ezdxf.readfile(os.environ["RAVN_BENCH_FILE"])
print(f"{doc.modelspace()[-1].dxf.start.x:.0f}")

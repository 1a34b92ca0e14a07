# dxf-write: read the drawing of n lines (path in RAVN_BENCH_FILE, made by
# prepare.py) and write it to RAVN_BENCH_OUT (the harness counts the lines in
# it); prints the start point's x of the last entity.
import os

import ezdxf

doc = ezdxf.readfile(os.environ["RAVN_BENCH_FILE"])
answer = f"{doc.modelspace()[-1].dxf.start.x:.0f}"
doc.saveas(os.environ["RAVN_BENCH_OUT"])
print(answer)

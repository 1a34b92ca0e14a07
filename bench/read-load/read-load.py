# read-load: compile and run a generated source file of about 10 MB (path in
# RAVN_BENCH_FILE; made by prepare.py): globals, functions and a running sum.
import os

path = os.environ["RAVN_BENCH_FILE"]
ns = {"rl_sum": 0}
with open(path) as f:
    exec(compile(f.read(), path, "exec"), ns)
print(ns["rl_sum"], ns["rl_last"])

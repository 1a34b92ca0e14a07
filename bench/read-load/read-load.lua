-- read-load: load and run a generated source file of about 10 MB (path in
-- RAVN_BENCH_FILE; made by prepare.py): globals, functions and a running sum.
rl_sum = 0
dofile(os.getenv("RAVN_BENCH_FILE"))
print(rl_sum .. " " .. rl_last)

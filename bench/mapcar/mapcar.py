# mapcar: map x -> 2x+1 over the list of 0..n-1, print the length and sum of
# the result. A list comprehension is Python's natural (and fastest) map.
import os


def main(n):
    l = list(range(n))
    r = [e + e + 1 for e in l]
    return f"{len(r)} {sum(r)}"


print(main(int(os.environ.get("RAVN_BENCH_N", "1000000"))))

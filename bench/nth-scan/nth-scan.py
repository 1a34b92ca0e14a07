# nth-scan: read every element of a list of 0..n-1 by index and sum them.
# Python lists are arrays: indexing is O(1), not a walk from the head.
import os


def main(n):
    l = list(range(n))
    s = 0
    for i in range(n):
        s += l[i]
    return s


print(main(int(os.environ.get("RAVN_BENCH_N", "10000"))))

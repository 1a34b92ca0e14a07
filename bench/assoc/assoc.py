# assoc: n look-ups of the keys (i * 7919) mod 1000 in a table of the pairs
# k -> k*k, k = 0..999; prints the sum of the values found. Python's natural
# table is a dict (hashed, O(1) per look-up) rather than a list searched in order.
import os


def main(n):
    table = {k: k * k for k in range(1000)}
    s = 0
    for i in range(n):
        s += table[i * 7919 % 1000]
    return s


print(main(int(os.environ.get("RAVN_BENCH_N", "100000"))))

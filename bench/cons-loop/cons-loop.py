# cons-loop: build a list of the integers 1..n one element at a time, reverse
# it, sum it; prints the sum and the length. Python has no cons cells: the
# list grows at its end with append (amortised O(1)) and is reversed in place.
import os


def main(n):
    l = []
    for x in range(1, n + 1):
        l.append(x)
    l.reverse()
    return f"{sum(l)} {len(l)}"


print(main(int(os.environ.get("RAVN_BENCH_N", "1000000"))))

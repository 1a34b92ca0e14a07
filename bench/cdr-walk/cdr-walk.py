# cdr-walk: build a list of the integers 1..n and walk it element by element,
# counting and summing. Python walks with a for loop over the array.
import os


def main(n):
    l = []
    for x in range(1, n + 1):
        l.append(x)
    c = s = 0
    for x in l:
        c += 1
        s += x
    return f"{c} {s}"


print(main(int(os.environ.get("RAVN_BENCH_N", "1000000"))))

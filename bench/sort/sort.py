# sort: sort n pseudo-random integers from x' = (214013 x + 2531011) mod 2^31,
# seed 12345; print the length, smallest, largest and a checksum of the order.
import os


def main(n):
    x = 12345
    l = []
    for _ in range(n):
        x = (214013 * x + 2531011) % 2147483648
        l.append(x)
    l.sort()
    c = 0
    for v in l:
        c = (c * 31 + v) % 1000000007
    return f"{len(l)} {l[0]} {l[-1]} {c}"


print(main(int(os.environ.get("RAVN_BENCH_N", "200000"))))

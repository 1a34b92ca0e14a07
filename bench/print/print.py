# print: repr() of a nested list of n elements [i, ["k", i % 10]]. repr
# separates elements with ", " where LISP printers use one blank, so the length
# printed is len(repr) less one per separator, the length of the LISP form.
import os


def main(n):
    l = [[i, ["k", i % 10]] for i in range(n)]
    s = repr(l)
    return len(s) - s.count(", ")


print(main(int(os.environ.get("RAVN_BENCH_N", "100000"))))

# append-end: grow a list at its end n times, then print its length and sum.
# Python's natural way is list.append, amortised O(1): linear in total where
# the LISP idiom (setq l (append l (list x))) is quadratic.
import os


def main(n):
    l = []
    for x in range(n):
        l.append(x)
    return f"{len(l)} {sum(l)}"


print(main(int(os.environ.get("RAVN_BENCH_N", "20000"))))

# strings: n appends build a string of pieces "x0".."x9"; a find loop counts
# "x7", a second loop replaces each "x7" by "y7" one at a time (slicing), a
# slice + upper loop counts the pieces that upper-case to "Y7", and the
# upper-cased whole string is searched for "Y7". CPython's s += t extends the
# string in place when it holds the only reference: linear, not quadratic.
import os


def main(n):
    s = ""
    for i in range(n):
        s += "x" + str(i % 10)
    cnt = 0
    p = s.find("x7")
    while p >= 0:
        cnt += 1
        p = s.find("x7", p + 2)
    k = 0
    p = s.find("x7")
    while p >= 0:
        s = s[:p] + "y7" + s[p + 2:]
        k += 1
        p = s.find("x7", p + 2)
    m = 0
    for i in range(0, 2 * n, 2):
        if s[i:i + 2].upper() == "Y7":
            m += 1
    h = s.upper().count("Y7")
    return f"{len(s)} {cnt} {k} {m} {h}"


print(main(int(os.environ.get("RAVN_BENCH_N", "20000"))))

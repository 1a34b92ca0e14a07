# fib: naive doubly recursive Fibonacci, fib(27).
import os


def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)


print(fib(int(os.environ.get("RAVN_BENCH_N", "27"))))

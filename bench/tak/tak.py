# tak: Takeuchi's function, tak(18, 12, 6) computed 10 times, the results summed.
import os


def tak(x, y, z):
    if y < x:
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    return z


print(sum(tak(18, 12, 6) for _ in range(int(os.environ.get("RAVN_BENCH_N", "10")))))

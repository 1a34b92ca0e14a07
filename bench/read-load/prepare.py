#!/usr/bin/env python3
"""Writes the read-load input for every implementation.

Usage: prepare.py OUTDIR N
Writes OUTDIR/input.<ext> for each dialect: N blocks of the same shape (a
global list, a function with a local, an accumulation into a sum), in each
language's own syntax, and a last form that calls the last function. With the
default N the console's file is about 10 MB.
"""
import os
import sys

# One block per dialect; {i} is the block number.
BLOCKS = {
    "lsp": ('(setq v{i} (list {i} "s{i}" \'sym{i} (list 1 2 3)))\n'
            '(defun f{i} (x / y) (setq y (+ x {i})) (if (> y 0) (* y 2) (- y)))\n'
            '(setq rl-sum (+ rl-sum (car v{i})))\n'),
    "nl": ('(setq v{i} (list {i} "s{i}" \'sym{i} (list 1 2 3)))\n'
           '(define (f{i} x) (let (y (+ x {i})) (if (> y 0) (* y 2) (- y))))\n'
           '(++ rl-sum (first v{i}))\n'),
    "l": ('(setq *V{i} (list {i} "s{i}" \'sym{i} (list 1 2 3)))\n'
          '(de f{i} (X) (let Y (+ X {i}) (if (gt0 Y) (* Y 2) (- Y))))\n'
          '(inc \'*RlSum (car *V{i}))\n'),
    "scm": ('(define v{i} (list {i} "s{i}" \'sym{i} (list 1 2 3)))\n'
            '(define (f{i} x) (let ((y (+ x {i}))) (if (> y 0) (* y 2) (- y))))\n'
            '(set! rl-sum (+ rl-sum (car v{i})))\n'),
    "el": ('(setq v{i} (list {i} "s{i}" \'sym{i} (list 1 2 3)))\n'
           '(defun f{i} (x) (let ((y (+ x {i}))) (if (> y 0) (* y 2) (- y))))\n'
           '(setq rl-sum (+ rl-sum (car v{i})))\n'),
    "lua": ('v{i} = {{{i}, "s{i}", "sym{i}", {{1, 2, 3}}}}\n'
            'function f{i}(x) local y = x + {i} if y > 0 then return y * 2 else return -y end end\n'
            'rl_sum = rl_sum + v{i}[1]\n'),
    "py": ('v{i} = [{i}, "s{i}", "sym{i}", [1, 2, 3]]\n'
           'def f{i}(x):\n    y = x + {i}\n    return y * 2 if y > 0 else -y\n'
           'rl_sum += v{i}[0]\n'),
}

LAST = {
    "lsp": "(setq rl-last (f{i} 1))\n",
    "nl": "(setq rl-last (f{i} 1))\n",
    "l": "(setq *RlLast (f{i} 1))\n",
    "scm": "(set! rl-last (f{i} 1))\n",
    "el": "(setq rl-last (f{i} 1))\n",
    "lua": "rl_last = f{i}(1)\n",
    "py": "rl_last = f{i}(1)\n",
}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: prepare.py OUTDIR N")
    outdir, n = sys.argv[1], int(sys.argv[2])
    os.makedirs(outdir, exist_ok=True)
    for ext, block in BLOCKS.items():
        with open(os.path.join(outdir, "input." + ext), "w") as f:
            f.write("".join(block.format(i=i) for i in range(n)))
            f.write(LAST[ext].format(i=n - 1))


if __name__ == "__main__":
    main()

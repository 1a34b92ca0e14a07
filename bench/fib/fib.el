;;; fib.el --- naive doubly recursive Fibonacci, (fib 27)  -*- lexical-binding: t -*-
(defun fib (n)
  (if (< n 2)
      n
    (+ (fib (- n 1)) (fib (- n 2)))))

(princ (format "%d\n" (fib (string-to-number (or (getenv "RAVN_BENCH_N") "27")))))

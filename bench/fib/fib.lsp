;;; fib: naive doubly recursive Fibonacci, (fib 27).
;;; RAVN-BENCH-N, when set by the harness, replaces the argument.
(defun fib (n)
  (if (< n 2)
    n
    (+ (fib (- n 1)) (fib (- n 2)))))

(princ (fib (if ravn-bench-n ravn-bench-n 27)))
(terpri)
(princ)

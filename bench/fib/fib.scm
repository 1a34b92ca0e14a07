;;; fib: naive doubly recursive Fibonacci, (fib 27).
(define (fib n)
  (if (< n 2)
      n
      (+ (fib (- n 1)) (fib (- n 2)))))

(display (fib (string->number (or (getenv "RAVN_BENCH_N") "27"))))
(newline)

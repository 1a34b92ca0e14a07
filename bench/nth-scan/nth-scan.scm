;;; nth-scan: (list-ref l i) for every index i of a list of 0..n-1, summing.
(define (main n)
  (let ((l (iota n)))
    (let loop ((i 0) (s 0))
      (if (< i n)
          (loop (+ i 1) (+ s (list-ref l i)))
          s))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "10000"))))
(newline)

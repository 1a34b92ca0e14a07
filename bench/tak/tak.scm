;;; tak: Takeuchi's function, (tak 18 12 6) computed 10 times, the results summed.
(define (tak x y z)
  (if (< y x)
      (tak (tak (- x 1) y z) (tak (- y 1) z x) (tak (- z 1) x y))
      z))

(define (main reps)
  (let loop ((i 0) (total 0))
    (if (< i reps)
        (loop (+ i 1) (+ total (tak 18 12 6)))
        total)))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "10"))))
(newline)

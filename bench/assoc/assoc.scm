;;; assoc: n look-ups with assv in an association list of the 1000 pairs
;;; (k . k*k), keys visited as (i * 7919) mod 1000; prints the sum of the values.
(define (main n)
  (let ((al (map (lambda (k) (cons k (* k k))) (iota 1000))))
    (let loop ((i 0) (s 0))
      (if (< i n)
          (loop (+ i 1) (+ s (cdr (assv (modulo (* i 7919) 1000) al))))
          s))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "100000"))))
(newline)

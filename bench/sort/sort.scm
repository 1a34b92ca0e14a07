;;; sort: sort n pseudo-random integers from x' = (214013 x + 2531011) mod 2^31,
;;; seed 12345; prints the length, smallest, largest and a checksum of the order.
(use-modules (srfi srfi-1))

(define (main n)
  (let loop ((i 0) (x 12345) (l '()))
    (if (< i n)
        (let ((x (modulo (+ (* 214013 x) 2531011) 2147483648)))
          (loop (+ i 1) x (cons x l)))
        (let* ((s (sort! l <))
               (c (fold (lambda (v c) (modulo (+ (* c 31) v) 1000000007)) 0 s)))
          (string-append (number->string (length s)) " "
                         (number->string (car s)) " "
                         (number->string (last s)) " "
                         (number->string c))))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "200000"))))
(newline)

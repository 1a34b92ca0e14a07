;;; append-end: grow a list at its end n times with append!, which walks to
;;; the last pair and links the new one in without copying (still quadratic).
(define (main n)
  (let loop ((x 0) (l '()))
    (if (< x n)
        (loop (+ x 1) (append! l (list x)))
        (string-append (number->string (length l)) " "
                       (number->string (apply + l))))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "20000"))))
(newline)

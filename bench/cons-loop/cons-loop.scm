;;; cons-loop: build a list of the integers 1..n by consing onto its front,
;;; reverse it, sum it; prints the sum and the length.
(define (main n)
  (let* ((l (let loop ((x 1) (l '()))
              (if (<= x n) (loop (+ x 1) (cons x l)) l)))
         (l (reverse l)))
    (let sum ((p l) (s 0))
      (if (pair? p)
          (sum (cdr p) (+ s (car p)))
          (string-append (number->string s) " " (number->string (length l)))))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "1000000"))))
(newline)

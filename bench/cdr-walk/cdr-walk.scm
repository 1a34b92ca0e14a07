;;; cdr-walk: build a list of the integers 1..n with cons, then walk it with
;;; cdr, counting and summing.
(define (main n)
  (let ((l (let loop ((x 1) (l '()))
             (if (<= x n) (loop (+ x 1) (cons x l)) l))))
    (let walk ((p l) (c 0) (s 0))
      (if (pair? p)
          (walk (cdr p) (+ c 1) (+ s (car p)))
          (string-append (number->string c) " " (number->string s))))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "1000000"))))
(newline)

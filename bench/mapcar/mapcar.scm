;;; mapcar: map a lambda x -> 2x+1 over the list of 0..n-1; prints the length
;;; and sum of the result.
(use-modules (srfi srfi-1))

(define (main n)
  (let* ((l (iota n))
         (r (map (lambda (e) (+ e e 1)) l)))
    (string-append (number->string (length r)) " "
                   (number->string (fold + 0 r)))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "1000000"))))
(newline)

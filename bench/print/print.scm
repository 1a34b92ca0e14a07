;;; print: write a nested list of n elements (i ("k" d)), d = i mod 10, to a
;;; string; prints the length of the printed form. Guile's write of one long
;;; list takes time quadratic in its length (about 10 s for 100,000 elements
;;; here), so the elements are written one by one into a string port, which
;;; gives the same text in linear time.
(define (write-list l port)
  (display "(" port)
  (unless (null? l)
    (write (car l) port)
    (for-each (lambda (e) (display " " port) (write e port)) (cdr l)))
  (display ")" port))

(define (main n)
  (let ((l (map (lambda (i) (list i (list "k" (remainder i 10)))) (iota n))))
    (string-length (call-with-output-string (lambda (port) (write-list l port))))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "100000"))))
(newline)

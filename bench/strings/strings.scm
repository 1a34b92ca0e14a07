;;; strings: n appends build a string of pieces "x0".."x9"; a string-contains
;;; loop counts "x7", a second loop replaces each "x7" by "y7" one at a time
;;; (substring and string-append), a substring + string-upcase loop counts the
;;; pieces that upper-case to "Y7", and the upper-cased whole string is
;;; searched for "Y7". The string is built the Scheme way, through a string
;;; port: linear, where repeated string-append is quadratic.
(define (count-from s pat)
  (let loop ((p (string-contains s pat)) (c 0))
    (if p (loop (string-contains s pat (+ p 2)) (+ c 1)) c)))

(define (main n)
  (let* ((s (call-with-output-string
             (lambda (port)
               (do ((i 0 (+ i 1))) ((= i n))
                 (display "x" port)
                 (display (remainder i 10) port)))))
         (cnt (count-from s "x7"))
         (k 0))
    (let loop ((p (string-contains s "x7")))
      (when p
        (set! s (string-append (substring s 0 p) "y7" (substring s (+ p 2))))
        (set! k (+ k 1))
        (loop (string-contains s "x7" (+ p 2)))))
    (let ((m (do ((i 0 (+ i 2))
                  (m 0 (if (string=? (string-upcase (substring s i (+ i 2))) "Y7")
                           (+ m 1) m)))
                 ((>= i (* 2 n)) m)))
          (h (count-from (string-upcase s) "Y7")))
      (string-join (map number->string (list (string-length s) cnt k m h)) " "))))

(display (main (string->number (or (getenv "RAVN_BENCH_N") "20000"))))
(newline)

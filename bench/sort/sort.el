;;; sort.el --- sort n pseudo-random integers  -*- lexical-binding: t -*-
;; x' = (214013 x + 2531011) mod 2^31, seed 12345. Prints the length, the
;; smallest and largest values and a checksum of the order.
(defun sort-bench (n)
  (let ((x 12345) (l nil) (c 0))
    (dotimes (_ n)
      (setq x (% (+ (* 214013 x) 2531011) 2147483648))
      (push x l))
    (setq l (sort l #'<))
    (dolist (v l) (setq c (% (+ (* c 31) v) 1000000007)))
    (format "%d %d %d %d" (length l) (car l) (car (last l)) c)))

(princ (format "%s\n" (sort-bench (string-to-number (or (getenv "RAVN_BENCH_N") "200000")))))

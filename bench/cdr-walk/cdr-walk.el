;;; cdr-walk.el --- cons a list of 1..n, walk it with cdr  -*- lexical-binding: t -*-
;; Prints the count and the sum.
(defun cdr-walk (n)
  (let ((l nil) (x 1) (c 0) (s 0))
    (while (<= x n)
      (setq l (cons x l)
            x (1+ x)))
    (while l
      (setq c (1+ c)
            s (+ s (car l)))
      (setq l (cdr l)))
    (format "%d %d" c s)))

(princ (format "%s\n" (cdr-walk (string-to-number (or (getenv "RAVN_BENCH_N") "1000000")))))

;;; cons-loop.el --- cons a list of 1..n, reverse it, sum it  -*- lexical-binding: t -*-
;; Prints the sum and the length. The reverse is nreverse, which relinks the
;; freshly consed list in place, as an Emacs Lisp programmer would.
(defun cons-loop (n)
  (let ((l nil) (x 1) (s 0))
    (while (<= x n)
      (setq l (cons x l)
            x (1+ x)))
    (setq l (nreverse l))
    (dolist (e l) (setq s (+ s e)))
    (format "%d %d" s (length l))))

(princ (format "%s\n" (cons-loop (string-to-number (or (getenv "RAVN_BENCH_N") "1000000")))))

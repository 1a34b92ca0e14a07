;;; mapcar.el --- mapcar a lambda x -> 2x+1 over 0..n-1  -*- lexical-binding: t -*-
;; Prints the length and the sum of the result.
(defun mapcar-bench (n)
  (let* ((l (number-sequence 0 (1- n)))
         (r (mapcar (lambda (e) (+ e e 1)) l))
         (s 0))
    (dolist (e r) (setq s (+ s e)))
    (format "%d %d" (length r) s)))

(princ (format "%s\n" (mapcar-bench (string-to-number (or (getenv "RAVN_BENCH_N") "1000000")))))

;;; print.el --- prin1-to-string of a nested list  -*- lexical-binding: t -*-
;; Elements (i ("k" d)), d = i mod 10. Prints the length of the printed form.
(defun print-bench (n)
  (let ((l nil) (i (1- n)))
    (while (>= i 0)
      (push (list i (list "k" (% i 10))) l)
      (setq i (1- i)))
    (length (prin1-to-string l))))

(princ (format "%d\n" (print-bench (string-to-number (or (getenv "RAVN_BENCH_N") "100000")))))

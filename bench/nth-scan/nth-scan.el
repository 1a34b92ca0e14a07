;;; nth-scan.el --- (nth i l) for every index of a list of 0..n-1  -*- lexical-binding: t -*-
(defun nth-scan (n)
  (let ((l (number-sequence 0 (1- n))) (s 0))
    (dotimes (i n)
      (setq s (+ s (nth i l))))
    s))

(princ (format "%d\n" (nth-scan (string-to-number (or (getenv "RAVN_BENCH_N") "10000")))))

;;; append-end.el --- grow a list at its end n times  -*- lexical-binding: t -*-
;; Uses nconc, which walks to the last cons and links the new one in without
;; copying (still quadratic). Prints the length and the sum.
(defun append-end (n)
  (let ((l nil) (s 0))
    (dotimes (x n)
      (setq l (nconc l (list x))))
    (dolist (e l) (setq s (+ s e)))
    (format "%d %d" (length l) s)))

(princ (format "%s\n" (append-end (string-to-number (or (getenv "RAVN_BENCH_N") "20000")))))

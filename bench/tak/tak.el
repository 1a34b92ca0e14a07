;;; tak.el --- Takeuchi's function, (tak 18 12 6) 10 times, summed  -*- lexical-binding: t -*-
(defun tak (x y z)
  (if (< y x)
      (tak (tak (1- x) y z) (tak (1- y) z x) (tak (1- z) x y))
    z))

(let ((total 0))
  (dotimes (_ (string-to-number (or (getenv "RAVN_BENCH_N") "10")))
    (setq total (+ total (tak 18 12 6))))
  (princ (format "%d\n" total)))

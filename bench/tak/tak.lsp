;;; tak: Takeuchi's function, (tak 18 12 6) computed 10 times, the results summed.
;;; RAVN-BENCH-N, when set by the harness, is the number of repetitions.
(defun tak (x y z)
  (if (< y x)
    (tak (tak (1- x) y z) (tak (1- y) z x) (tak (1- z) x y))
    z))

(setq total 0)
(repeat (if ravn-bench-n ravn-bench-n 10)
  (setq total (+ total (tak 18 12 6))))
(princ total)
(terpri)
(princ)

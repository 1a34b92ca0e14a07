;;; ssget-window: in the drawing opened by the console (n lines from
;;; bench/ent-walk/prepare.py, line i from (i 0 0) to (i 1 0)), select ten
;;; times with SSGET "W": the window from (-0.5, -0.5) to (n/2 - 0.5, 1.5)
;;; holds half the lines wholly. Prints the count of the last selection.
;;; RAVN-BENCH-N, when set by the harness, replaces n = 100000.
(defun ssget-window (n / corner ss)
  (setq corner (list (- (/ n 2.0) 0.5) 1.5))
  (repeat 10
    (setq ss (ssget "W" '(-0.5 -0.5) corner)))
  (itoa (if ss (sslength ss) 0)))

(princ (ssget-window (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

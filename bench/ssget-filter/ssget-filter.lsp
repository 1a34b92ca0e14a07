;;; ssget-filter: in the drawing opened by the console (n lines from
;;; bench/ent-walk/prepare.py, line i from (i 0 0) to (i 1 0)), select ten
;;; times with SSGET "X" and a filter of three clauses (type, layer, start
;;; point left of n/2): half the lines each time. Prints the count of the
;;; last selection. RAVN-BENCH-N, when set by the harness, replaces n = 100000.
(defun ssget-filter (n / half ss k)
  (setq half (/ n 2.0) k 0)
  (repeat 10
    (setq ss (ssget "X" (list '(0 . "LINE") '(8 . "0") '(-4 . "<,*,*") (list 10 half 0.0 0.0)))
          k (1+ k)))
  (itoa (if ss (sslength ss) 0)))

(princ (ssget-filter (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

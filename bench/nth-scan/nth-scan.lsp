;;; nth-scan: (nth i l) for every index i of a list of the integers 0..n-1,
;;; summing the elements. RAVN-BENCH-N, when set, replaces n = 10000.
(defun nth-scan (n / l i s)
  (setq i (1- n))
  (while (>= i 0)
    (setq l (cons i l)
          i (1- i)))
  (setq i 0 s 0)
  (repeat n
    (setq s (+ s (nth i l))
          i (1+ i)))
  s)

(princ (nth-scan (if ravn-bench-n ravn-bench-n 10000)))
(terpri)
(princ)

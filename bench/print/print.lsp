;;; print: vl-prin1-to-string of a nested list of n elements, element i being
;;; (i ("k" d)) with d = i mod 10. Prints the length of the printed form.
;;; RAVN-BENCH-N replaces n = 100000.
(defun print-bench (n / l i)
  (setq i (1- n))
  (while (>= i 0)
    (setq l (cons (list i (list "k" (rem i 10))) l)
          i (1- i)))
  (strlen (vl-prin1-to-string l)))

(princ (print-bench (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

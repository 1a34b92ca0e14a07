;;; assoc: n look-ups with assoc in an association list of the 1000 pairs
;;; (k . k*k), k = 0..999, keys visited as (i * 7919) mod 1000; prints the sum
;;; of the values found. RAVN-BENCH-N replaces n = 100000.
(defun assoc-bench (n / al k i s)
  (setq k 999)
  (while (>= k 0)
    (setq al (cons (cons k (* k k)) al)
          k (1- k)))
  (setq i 0 s 0)
  (repeat n
    (setq s (+ s (cdr (assoc (rem (* i 7919) 1000) al)))
          i (1+ i)))
  s)

(princ (assoc-bench (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

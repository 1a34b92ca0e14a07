;;; sort: vl-sort of n pseudo-random integers from the linear congruential
;;; generator x' = (214013 x + 2531011) mod 2^31, seed 12345 (full period, so
;;; the n values are distinct and vl-sort drops none). Prints the length, the
;;; smallest and largest values and a checksum of the sorted order
;;; (c' = (31 c + v) mod 1000000007). RAVN-BENCH-N replaces n = 200000.
(defun sort-bench (n / l x c)
  (setq x 12345)
  (repeat n
    (setq x (rem (+ (* 214013 x) 2531011) 2147483648)
          l (cons x l)))
  (setq l (vl-sort l '<)
        c 0)
  (foreach v l (setq c (rem (+ (* c 31) v) 1000000007)))
  (strcat (itoa (length l)) " " (itoa (car l)) " " (itoa (last l)) " " (itoa c)))

(princ (sort-bench (if ravn-bench-n ravn-bench-n 200000)))
(terpri)
(princ)

;;; mapcar: map a lambda over the list of the integers 0..n-1 (each x becomes
;;; 2x+1), then print the length and the sum of the result.
;;; RAVN-BENCH-N replaces n = 1000000.
(defun mapcar-bench (n / l r x s)
  (setq x (1- n))
  (while (>= x 0)
    (setq l (cons x l)
          x (1- x)))
  (setq r (mapcar '(lambda (e) (+ e e 1)) l)
        s 0)
  (foreach e r (setq s (+ s e)))
  (strcat (itoa (length r)) " " (itoa s)))

(princ (mapcar-bench (if ravn-bench-n ravn-bench-n 1000000)))
(terpri)
(princ)

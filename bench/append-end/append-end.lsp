;;; append-end: grow a list at its end with (setq l (append l (list x))) for
;;; x = 0..n-1, then print its length and sum. Quadratic in any LISP whose
;;; append copies its first argument. RAVN-BENCH-N replaces n = 20000.
(defun append-end (n / l x s)
  (setq x 0)
  (repeat n
    (setq l (append l (list x))
          x (1+ x)))
  (setq s 0)
  (foreach e l (setq s (+ s e)))
  (strcat (itoa (length l)) " " (itoa s)))

(princ (append-end (if ravn-bench-n ravn-bench-n 20000)))
(terpri)
(princ)

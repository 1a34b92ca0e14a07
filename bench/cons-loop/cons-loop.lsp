;;; cons-loop: build a list of the integers 1..n by consing onto its front,
;;; reverse it, and sum it with foreach. Prints the sum and the length.
;;; RAVN-BENCH-N, when set by the harness, replaces n = 1000000.
(defun cons-loop (n / l x s)
  (setq x 1)
  (while (<= x n)
    (setq l (cons x l)
          x (1+ x)))
  (setq l (reverse l)
        s 0)
  (foreach e l (setq s (+ s e)))
  (strcat (itoa s) " " (itoa (length l))))

(princ (cons-loop (if ravn-bench-n ravn-bench-n 1000000)))
(terpri)
(princ)

;;; cdr-walk: build a list of the integers 1..n with cons, then walk it with
;;; (while l ... (setq l (cdr l))), counting and summing. Prints count and sum.
;;; RAVN-BENCH-N, when set by the harness, replaces n = 1000000.
(defun cdr-walk (n / l x c s)
  (setq x 1)
  (while (<= x n)
    (setq l (cons x l)
          x (1+ x)))
  (setq c 0 s 0)
  (while l
    (setq c (1+ c)
          s (+ s (car l)))
    (setq l (cdr l)))
  (strcat (itoa c) " " (itoa s)))

(princ (cdr-walk (if ravn-bench-n ravn-bench-n 1000000)))
(terpri)
(princ)

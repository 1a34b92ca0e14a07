;;; assoc.el --- n look-ups with assq in a 1000-pair alist  -*- lexical-binding: t -*-
;; Keys (i * 7919) mod 1000 in the pairs (k . k*k); fixnum keys are eq, so the
;; natural look-up is assq. Prints the sum of the values found.
(defun assoc-bench (n)
  (let ((al nil) (s 0))
    (let ((k 999))
      (while (>= k 0)
        (push (cons k (* k k)) al)
        (setq k (1- k))))
    (dotimes (i n)
      (setq s (+ s (cdr (assq (% (* i 7919) 1000) al)))))
    s))

(princ (format "%d\n" (assoc-bench (string-to-number (or (getenv "RAVN_BENCH_N") "100000")))))

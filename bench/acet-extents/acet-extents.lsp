;;; acet-extents: in the drawing opened by the console (n lines from
;;; bench/ent-walk/prepare.py, line i from (i 0 0) to (i 1 0)), the extents
;;; of all of them with ACET-GEOM-SS-EXTENTS, five times; then, when the
;;; library's ACET-LIST-REMOVE-DUPLICATES is registered, the n-element list
;;; (0 1 ... n/2-1 0 1 ... n/2-1) without its duplicates, five times (a
;;; wrong result prints "wrong"). Prints the extents' upper-right x and y.
;;; RAVN-BENCH-N, when set by the harness, replaces n = 100000.
(defun acet-extents (n / ss box half lst i out)
  (setq ss (ssget "X") i 0)
  (repeat 5 (setq box (acet-geom-ss-extents ss)))
  (if acet-list-remove-duplicates
    (progn
      (setq half (/ n 2) i n)
      (repeat n (setq i (1- i) lst (cons (rem i half) lst)))
      (repeat 5 (setq out (acet-list-remove-duplicates lst nil)))
      (if (/= (length out) half) (setq box nil))))
  (if box
    (strcat (itoa (fix (car (cadr box)))) " " (itoa (fix (cadr (cadr box)))))
    "wrong"))

(princ (acet-extents (if ravn-bench-n ravn-bench-n 100000)))
(terpri)
(princ)

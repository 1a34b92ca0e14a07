;;; dxf-read: the console opens the drawing of n lines (from
;;; bench/ent-walk/prepare.py) given before this file; the program prints the
;;; start point's x of the last entity read, which the whole file leads to.
(princ (rtos (cadr (assoc 10 (entget (entlast)))) 2 0))
(terpri)
(princ)

;;; dxf-write: the console opens the drawing of n lines (from
;;; bench/ent-walk/prepare.py) given before this file, and writes it to the
;;; file given with --save when this program ends (the harness counts the
;;; lines in it). Prints the start point's x of the last entity.
(princ (rtos (cadr (assoc 10 (entget (entlast)))) 2 0))
(terpri)
(princ)

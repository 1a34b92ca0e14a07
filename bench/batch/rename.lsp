; The batch benchmark's program: every entity of layer OLD moves to layer
; NEW (made when missing); prints how many moved.
(if (not (tblsearch "LAYER" "NEW"))
  (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "NEW") (70 . 0) (62 . 3))))
(setq ss (ssget "X" '((8 . "OLD"))) n 0)
(if ss (repeat (sslength ss) (setq e (entget (ssname ss n))) (entmod (subst '(8 . "NEW") (assoc 8 e) e)) (setq n (1+ n))))
(princ n)
(princ)

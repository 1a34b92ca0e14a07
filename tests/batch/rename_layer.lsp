; The layer-renaming program of the batch tests: every entity of layer OLD
; moves to layer NEW (made when missing). A drawing named bad* fails on
; line 10, one named hang* never ends. Prints what the start-up files left.
(if (not (tblsearch "LAYER" "NEW"))
  (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "NEW") (70 . 0) (62 . 3))))
(princ (strcat "tab" (chr 9) "ctl" (chr 1) "quote\"back\\ 中 "))
(if *planted* (princ "planted start-up ran "))
(if *first* (princ "first start-up ran "))
(if *support* (princ "support start-up ran "))
(if (wcmatch (getvar "DWGNAME") "bad*") (car 5))
(if (wcmatch (getvar "DWGNAME") "hang*") (while T))
(if (wcmatch (getvar "DWGNAME") "ask*") (princ (strcat "answer " (vl-princ-to-string (getint "How many? ")))))
(setq ss (ssget "X" '((8 . "OLD"))) n 0)
(if ss (repeat (sslength ss) (setq e (entget (ssname ss n))) (entmod (subst '(8 . "NEW") (assoc 8 e) e)) (setq n (1+ n))))
(princ (strcat "renamed " (itoa n)))
n

;;; ent-walk: walk every entity of the drawing opened by the console (n lines
;;; from bench/ent-walk/prepare.py) with ENTNEXT, read each with ENTGET, and
;;; sum the x of its start point. Prints the count and the sum.
(defun ent-walk (/ e ed n sx)
  (setq n 0 sx 0 e (entnext))
  (while e
    (setq ed (entget e)
          n (1+ n)
          sx (+ sx (fix (cadr (assoc 10 ed))))
          e (entnext e)))
  (strcat (itoa n) " " (itoa sx)))

(princ (ent-walk))
(terpri)
(princ)

;;; ent-modify: change every line of the drawing opened by the console (n
;;; lines from bench/ent-walk/prepare.py) with ENTMOD, its end point's y set
;;; to 2. Prints the count changed and the end point's y of the last entity.
(defun ent-modify (/ e ed p n)
  (setq n 0 e (entnext))
  (while e
    (setq ed (entget e)
          p (assoc 11 ed))
    (if (entmod (subst (list 11 (cadr p) 2.0 (cadddr p)) p ed))
      (setq n (1+ n)))
    (setq e (entnext e)))
  (strcat (itoa n) " " (rtos (caddr (assoc 11 (entget (entlast)))) 2 1)))

(princ (ent-modify))
(terpri)
(princ)

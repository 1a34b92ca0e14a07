;;; Prints the current drawing as the LISP functions see it, one line each:
;;; every layer and block record (TBLNEXT), every entity of each block
;;; definition and of the drawing's walk (ENTNEXT), with its data as ENTGET
;;; gives it less the groups holding entity names (they differ between
;;; sessions; the handles that name the same objects do not).
(defun dump-data (ed)
  (vl-remove-if '(lambda (g) (= (type (cdr g)) 'ENAME)) ed))
(defun dump-line (x) (prin1 x) (terpri))
(defun dump-table (name / r)
  (setq r (tblnext name t))
  (while r
    (dump-line (cons name (dump-data r)))
    (if (and (= name "BLOCK") (cdr (assoc -2 r)))
      (dump-chain (cdr (assoc -2 r))))
    (setq r (tblnext name))))
(defun dump-chain (e)
  (while e
    (dump-line (dump-data (entget e '("*"))))
    (setq e (entnext e))))
(princ "--- drawing") (terpri)
(dump-table "LAYER")
(dump-table "BLOCK")
(princ "--- walk") (terpri)
(dump-chain (entnext))
(princ "--- end") (terpri)
(princ)

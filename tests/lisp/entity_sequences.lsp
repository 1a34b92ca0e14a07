; Complex entities and block definitions made as sequences: a polyline with
; its vertices, a block with an attribute definition (its name handed back
; at the end), an insert with its attributes; sub-entities reached by
; ENTNEXT from their parent.
(entmake '((0 . "POLYLINE") (66 . 1) (70 . 1) (10 0 0 0))) ; => ((0 . "POLYLINE") (66 . 1) (70 . 1) (10 0 0 0))
(entmake '((0 . "VERTEX") (10 0 0 0))) ; => ((0 . "VERTEX") (10 0 0 0))
(entmake '((0 . "VERTEX") (10 5 0 0)))
(entmake '((0 . "VERTEX") (10 5 5 0)))
; nothing is in the drawing until the sequence ends
(entlast) ; => nil
(entmake '((0 . "SEQEND"))) ; => ((0 . "SEQEND"))
(setq p (entlast))
(cdr (assoc 0 (entget p))) ; => "POLYLINE"
(setq v (entnext p))
(mapcar '(lambda (e) (list (cdr (assoc 0 (entget e))) (cdr (assoc 10 (entget e)))))
        (list v (entnext v) (entnext (entnext v)) (entnext (entnext (entnext v))))) ; => (("VERTEX" (0.0 0.0 0.0)) ("VERTEX" (5.0 0.0 0.0)) ("VERTEX" (5.0 5.0 0.0)) ("SEQEND" nil))
(entnext (entnext (entnext (entnext v)))) ; => nil

; an ordinary entity while the polyline waits for vertices drops the sequence
(entmake '((0 . "POLYLINE") (66 . 1) (10 0 0 0)))
(entmake '((0 . "LINE") (10 0 0 0) (11 1 1 0))) ; => nil
(entmake '((0 . "VERTEX") (10 0 0 0))) ; => nil
(equal (entlast) p) ; => T

; a block with an attribute definition; ENDBLK hands back the name
(entmake '((0 . "BLOCK") (2 . "门") (10 0 0 0) (70 . 2))) ; => ((0 . "BLOCK") (2 . "门") (10 0 0 0) (70 . 2))
(entmake '((0 . "CIRCLE") (10 0 0 0) (40 . 1.0)))
(entmake '((0 . "ATTDEF") (10 0 0 0) (40 . 0.5) (1 . "A1") (3 . "编号?") (2 . "NO") (70 . 0)))
(entmake '((0 . "ENDBLK"))) ; => "门"
(equal (entlast) p) ; => T

; an insert of it with one attribute
(entmake '((0 . "INSERT") (2 . "门") (66 . 1) (10 10 10 0))) ; => ((0 . "INSERT") (2 . "门") (66 . 1) (10 10 10 0))
(entmake '((0 . "ATTRIB") (10 10 10 0) (40 . 0.5) (1 . "D-7") (2 . "NO") (70 . 0)))
(entmake '((0 . "SEQEND")))
(setq i (entlast))
(cdr (assoc 2 (entget i))) ; => "门"
(setq at (entnext i))
(mapcar '(lambda (g) (cdr (assoc g (entget at)))) '(0 2 1)) ; => ("ATTRIB" "NO" "D-7")
(cdr (assoc 0 (entget (entnext at)))) ; => "SEQEND"
; an insert of a block nobody defined
(entmake '((0 . "INSERT") (2 . "无") (10 0 0 0))) ; => nil

; A drawing program as users write them: layers, a title block with
; attributes, outlines as polylines, labels as text; then it reads the
; drawing back, changes some of it and deletes some.
(defun make-layer (name colour)
  ; a layer record with its colour; ENTMAKEX hands back its name
  (entmakex (list '(0 . "LAYER") '(100 . "AcDbSymbolTableRecord") '(100 . "AcDbLayerTableRecord")
                  (cons 2 name) '(70 . 0) (cons 62 colour) '(6 . "Continuous"))))
(defun dxf (code e) (cdr (assoc code (entget e))))
(defun walk (/ e out)
  (setq e (entnext))
  (while e (setq out (cons e out) e (entnext e)))
  (reverse out))

(dxf 62 (make-layer "OUTLINE" 1)) ; => 1
(dxf 2 (make-layer "LABELS" 3)) ; => "LABELS"

; a title block with two attributes
(entmake '((0 . "BLOCK") (2 . "TITLE") (10 0 0 0) (70 . 2)))
(entmake '((0 . "LWPOLYLINE") (90 . 4) (70 . 1) (10 0 0) (10 60 0) (10 60 20) (10 0 20)))
(entmake '((0 . "ATTDEF") (10 2 12 0) (40 . 3.0) (1 . "") (3 . "图名") (2 . "NAME") (70 . 0)))
(entmake '((0 . "ATTDEF") (10 2 4 0) (40 . 2.5) (1 . "1:1") (3 . "比例") (2 . "SCALE") (70 . 0)))
(entmake '((0 . "ENDBLK"))) ; => "TITLE"

(defun outline (pts layer)
  (entmake (append (list '(0 . "LWPOLYLINE") (cons 8 layer) (cons 90 (length pts)) '(70 . 1))
                   (mapcar '(lambda (p) (cons 10 p)) pts))))
(defun label (text at)
  (entmake (list '(0 . "TEXT") '(8 . "LABELS") (cons 10 at) '(40 . 2.5) (cons 1 text))))

(outline '((0 0) (100 0) (100 50) (0 50)) "OUTLINE")
(outline '((10 10) (30 10) (30 30)) "OUTLINE")
(label "客厅" '(20 20 0))
(label "卧室" '(70 20 0))
(entmake '((0 . "INSERT") (2 . "TITLE") (8 . "LABELS") (66 . 1) (10 120 0 0)))
(entmake '((0 . "ATTRIB") (10 122 12 0) (40 . 3.0) (1 . "一层平面") (2 . "NAME") (70 . 0)))
(entmake '((0 . "ATTRIB") (10 122 4 0) (40 . 2.5) (1 . "1:100") (2 . "SCALE") (70 . 0)))
(entmake '((0 . "SEQEND"))) ; => ((0 . "SEQEND"))

; read it back: every entity of the walk with its type and layer
(mapcar '(lambda (e) (list (dxf 0 e) (dxf 8 e))) (walk)) ; => (("LWPOLYLINE" "OUTLINE") ("LWPOLYLINE" "OUTLINE") ("TEXT" "LABELS") ("TEXT" "LABELS") ("INSERT" "LABELS") ("ATTRIB" "0") ("ATTRIB" "0") ("SEQEND" "0"))
(mapcar '(lambda (e) (dxf 1 e)) (vl-remove-if-not '(lambda (e) (= (dxf 0 e) "TEXT")) (walk))) ; => ("客厅" "卧室")
(length (vl-remove-if-not '(lambda (g) (= (car g) 10)) (entget (car (walk))))) ; => 4

; change: the labels move up by 5, the title's scale attribute is rewritten
(foreach e (vl-remove-if-not '(lambda (e) (= (dxf 0 e) "TEXT")) (walk))
  (setq d (entget e) p (dxf 10 e))
  (entmod (subst (list 10 (car p) (+ 5 (cadr p)) (caddr p)) (assoc 10 d) d)))
(mapcar '(lambda (e) (dxf 10 e)) (vl-remove-if-not '(lambda (e) (= (dxf 0 e) "TEXT")) (walk))) ; => ((20.0 25.0 0.0) (70.0 25.0 0.0))
(setq ins (entlast))
(setq a (entnext (entnext ins)))
(dxf 2 a) ; => "SCALE"
(setq d (subst '(1 . "1:50") (assoc 1 (entget a)) (entget a)))
(equal (entmod d) d) ; => T
(dxf 1 a) ; => "1:50"

; delete the small outline and one label; the walk no longer meets them
(entdel (cadr (walk)))
(entdel (caddr (walk)))
(mapcar '(lambda (e) (list (dxf 0 e) (dxf 1 e))) (walk)) ; => (("LWPOLYLINE" nil) ("TEXT" "客厅") ("INSERT" nil) ("ATTRIB" "一层平面") ("ATTRIB" "1:50") ("SEQEND" nil))

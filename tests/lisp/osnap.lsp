; Object snaps over a small drawing: each mode, several modes at once, the
; aperture, hidden layers, block references through their transform, and
; argument errors.
(setvar "APERTURE" 1)
(entmake '((0 . "LINE") (10 0.0 0.0 2.0) (11 10.0 0.0 2.0)))
(entmake '((0 . "LINE") (10 5.0 -5.0 2.0) (11 5.0 5.0 2.0)))
(entmake '((0 . "CIRCLE") (10 20.0 0.0 0.0) (40 . 5.0)))
(entmake '((0 . "ARC") (10 40.0 0.0 0.0) (40 . 5.0) (50 . 0.0) (51 . 90.0)))
; a half circle bulging down to y = -5 from (50 0) to (60 0), then straight up
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 3) (70 . 0) (38 . 1.5) (10 50.0 0.0) (42 . 1.0) (10 60.0 0.0) (10 60.0 10.0)))
(entmake '((0 . "POINT") (10 70.0 0.0 0.0)))
(entmake '((0 . "TEXT") (10 80.0 0.0 0.0) (40 . 1.0) (1 . "abc")))
(entmake '((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 100.0 0.0 0.0) (11 10.0 0.0 0.0) (40 . 0.5) (41 . 0.0) (42 . 6.283185307179586)))
(entmake '((0 . "SPLINE") (100 . "AcDbEntity") (100 . "AcDbSpline") (70 . 8) (71 . 3) (74 . 3) (11 120.0 0.0 0.0) (11 125.0 5.0 0.0) (11 130.0 0.0 0.0)))
(entmake '((0 . "POLYLINE") (66 . 1) (70 . 0) (10 0.0 0.0 0.0)))
(entmake '((0 . "VERTEX") (10 140.0 0.0 0.0)))
(entmake '((0 . "VERTEX") (10 150.0 10.0 0.0)))
(entmake '((0 . "SEQEND")))
(entmake '((0 . "BLOCK") (2 . "B") (10 1.0 0.0 0.0) (70 . 0)))
(entmake '((0 . "LINE") (10 1.0 0.0 0.0) (11 3.0 0.0 0.0)))
(entmake '((0 . "CIRCLE") (10 1.0 0.0 0.0) (40 . 1.0)))
(entmake '((0 . "ENDBLK")))
; base point (1 0): the block's line runs from the insertion point 4 units up
(entmake '((0 . "INSERT") (2 . "B") (10 200.0 0.0 0.0) (41 . 2.0) (42 . 2.0) (43 . 2.0) (50 . 90.0)))
(defun near (a b) (and a (equal a b 1e-9)))

;; --- One mode at a time: (pick mode expected) ---
(mapcar '(lambda (c) (near (osnap (car c) (cadr c)) (caddr c)))
  '(((0.3 0.2) "end" (0.0 0.0 2.0))
    ((4.5 0.2) "mid" (5.0 0.0 2.0))
    ((5.2 0.3) "int" (5.0 0.0 2.0))
    ((5.2 0.3) "app" (5.0 0.0 2.0))
    ((24.8 0.5) "cen" (20.0 0.0 0.0))
    ((24.8 0.5) "qua" (25.0 0.0 0.0))
    ((3 0.5) "nea" (3.0 0.0 2.0))
    ((70.2 0.2) "nod" (70.0 0.0 0.0))
    ((80.3 0.2) "ins" (80.0 0.0 0.0))
    ((82.0 0.7) "ins" (80.0 0.0 0.0))
    ((44.9 0.2) "end" (45.0 0.0 0.0))
    ((43.6 3.4) "mid" (43.5355339059327 3.53553390593274 0.0))
    ((55 -4.8) "cen" (55.0 0.0 1.5))
    ((55 -4.9) "mid" (55.0 -5.0 1.5))
    ((60.2 0.2) "_endp" (60.0 0.0 1.5))
    ((60.2 5.2) "mid" (60.0 5.0 1.5))
    ((110.3 0.2) "qua" (110.0 0.0 0.0))
    ((100.4 4.8) "qua" (100.0 5.0 0.0))
    ((100.5 0.2) "cen" (100.0 0.0 0.0))
    ((120.3 0.2) "end" (120.0 0.0 0.0))
    ((129.8 0.2) "endpoint" (130.0 0.0 0.0))
    ((149.5 9.8) "end" (150.0 10.0 0.0))
    ((145.2 5.1) "mid" (145.0 5.0 0.0))))
; => (T T T T T T T T T T T T T T T T T T T T T T T)

;; --- Block reference: its insertion point, and its block's objects moved, scaled, turned ---
(mapcar '(lambda (c) (near (osnap (car c) (cadr c)) (caddr c)))
  '(((200.3 0.2) "ins" (200.0 0.0 0.0))
    ((201.5 3.5) "ins" (200.0 0.0 0.0))
    ((200.2 3.8) "end" (200.0 4.0 0.0))
    ((200.1 2.1) "mid" (200.0 2.0 0.0))
    ((200.6 0.6) "cen" (200.0 0.0 0.0))
    ((201.9 0.2) "int" (200.0 2.0 0.0))))
; => (T T T T T nil)
(near (osnap '(199.9 2.1) "int") '(200.0 2.0 0.0)) ; => T

;; --- A polyline crossing itself: its crossing, not its vertices ---
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 4) (70 . 1) (10 600.0 0.0) (10 610.0 10.0) (10 610.0 0.0) (10 600.0 10.0)))
(list (osnap '(605.2 4.9) "int") (osnap '(610.2 0.3) "int") (osnap '(600.2 9.7) "int")) ; => ((605.0 5.0 0.0) nil nil)

;; --- Several modes: the nearest snap point wins ---
(osnap '(0.4 0.1) "mid,end") ; => (0.0 0.0 2.0)
(osnap '(4.6 0.1) "end,mid,int") ; => (5.0 0.0 2.0)
(osnap '(8 0.5) "_end, _nea") ; => (8.0 0.0 2.0)
(osnap '(0.4 0.1) "MID,,ENDP,") ; => (0.0 0.0 2.0)
(osnap '(0.4 0.1) ",") ; => nil
; the aperture finds the object; its snap points count wherever they are
(osnap '(8 0.5) "quick,end") ; => (10.0 0.0 2.0)
(osnap '(19.5 5.2) "cen") ; => (20.0 0.0 0.0)

;; --- Perpendicular and tangent from LASTPOINT ---
(setvar "LASTPOINT" '(3 4 0))
(osnap '(3.2 0.5) "per") ; => (3.0 0.0 2.0)
(setvar "LASTPOINT" '(20 15 0))
(near (osnap '(24.5 1.3) "tan") (list (+ 20 (* 5 (sqrt (/ 8.0 9)))) (/ 5.0 3) 0.0)) ; => T
(osnap '(3 0.5) "tan") ; => nil

;; --- Nothing within the aperture, hidden layers, none ---
(osnap '(2 2) "nea") ; => nil
(setvar "APERTURE" 3)
(osnap '(2 2) "nea") ; => (2.0 0.0 2.0)
(setvar "APERTURE" 1)
(osnap '(3 0.5) "non") ; => (3.0 0.5 0.0)
(entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "OFF") (70 . 0) (62 . -1)))
(entmake '((0 . "LINE") (8 . "OFF") (10 300.0 0.0 0.0) (11 310.0 0.0 0.0)))
(osnap '(300.1 0.1) "end") ; => nil

;; --- A changed drawing is snapped as it is now ---
(entmake '((0 . "LINE") (10 400.0 0.0 0.0) (11 410.0 0.0 0.0)))
(setq moved (entlast))
(osnap '(400.1 0.1) "end") ; => (400.0 0.0 0.0)
(entmod (list (cons -1 moved) '(10 500.0 0.0 0.0) '(11 510.0 0.0 0.0)))
(list (osnap '(400.1 0.1) "end") (osnap '(500.1 0.1) "end")) ; => (nil (500.0 0.0 0.0))
(entdel moved)
(osnap '(500.1 0.1) "end") ; => nil

;; --- A changed block definition moves every reference's snap points ---
(osnap '(200.5 6) "nea") ; => nil
(setq inner (cdr (assoc -2 (tblsearch "BLOCK" "B"))))
(entmod (subst '(11 5.0 0.0 0.0) (assoc 11 (entget inner)) (entget inner)))
(list (near (osnap '(200.5 6) "nea") '(200.0 6.0 0.0)) (near (osnap '(200.1 7.9) "end") '(200.0 8.0 0.0))) ; => (T T)

;; --- Errors ---
(osnap '(0 0) "bogus") ; => nil
(osnap '(0 0) "en") ; => nil
(osnap '(0 0) 5) ; => ; 错误: 参数类型错误: stringp 5
(osnap 5 "end") ; => ; 错误: 参数类型错误: 二维/三维点: 5

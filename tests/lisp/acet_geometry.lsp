; Express-tools geometry over a small drawing: vectors, arcs and bulges,
; ellipses, extents, polygons and crossings, transformations, text boxes,
; the view and object point lists. Angles in entity data are degrees.
(defun rp (v) (cond ((listp v) (mapcar 'rp v)) ((numberp v) (/ (fix (+ (* v 1e4) (if (minusp v) -0.5 0.5))) 1e4)) (T v)))
(entmake '((0 . "LINE") (10 0 0 0) (11 10 10 0)))
(setq ln (entlast))
(entmake '((0 . "CIRCLE") (10 20 0 0) (40 . 5)))
(setq ci (entlast))
(entmake '((0 . "ARC") (10 0 20 0) (40 . 5) (50 . 0) (51 . 90)))
(setq ar (entlast))
(entmake '((0 . "ELLIPSE") (10 40 0 0) (11 10 0 0) (40 . 0.5) (41 . 0.0) (42 . 6.283185307179586)))
(setq el (entlast))
; a bow tie: its two diagonals cross at (5 5)
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 4) (70 . 1) (10 0 0) (10 10 0) (10 0 10) (10 10 10)))
(setq bt (entlast))
; an open polyline whose first segment is a half circle bulging down to y = -5
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 3) (70 . 0) (10 30 0) (42 . 1.0) (10 40 0) (10 40 10)))
(setq pl (entlast))
(entmake '((0 . "TEXT") (10 50 50 0) (40 . 2.0) (1 . "Hello")))
(setq tx (entlast))
(entmake '((0 . "TEXT") (10 0 0 0) (40 . 1.0) (50 . 90) (1 . "AB")))
(setq tr (entlast))
(entmake '((0 . "MTEXT") (10 0 50 0) (40 . 2.0) (71 . 1) (1 . "Hi\\Pthere")))
(setq mt (entlast))
(entmake '((0 . "IMAGE") (10 100 100 0) (11 0.5 0 0) (12 0 0.5 0) (13 20 10 0) (280 . 1) (71 . 1) (14 -0.5 -0.5 0) (14 9.5 9.5 0)))
(setq im (entlast))

; vectors and points
(acet-geom-cross-product '(1 0 0) '(0 1 0)) ; => (0.0 0.0 1.0)
(acet-geom-delta-vector '(1 1) '(4 5)) ; => (3.0 4.0)
(acet-geom-unit-vector '(0 0) '(3 4)) ; => (0.6 0.8)
(acet-geom-unit-vector '(0 0 0)) ; => nil
(acet-geom-vector-add '(1 2 3) '(1 1 1)) ; => (2.0 3.0 4.0)
(acet-geom-vector-scale '(1 2) 3) ; => (3.0 6.0)
(rp (acet-geom-vector-d-angle '(1 0) '(0 1))) ; => 1.5708
(list (acet-geom-vector-parallel '(1 0 0) '(-2 0 0)) (acet-geom-vector-parallel '(1 0 0) '(1 1 0))) ; => (T nil)
(mapcar '(lambda (p) (acet-geom-vector-side p '(0 0) '(10 0))) '((5 1) (5 -1) (20 0))) ; => (1 -1 0)
(acet-geom-midpoint '(0 0) '(2 4)) ; => (1.0 2.0)
(rp (acet-geom-point-rotate '(1 0) '(0 0) (/ pi 2))) ; => (0.0 1.0)
(acet-geom-point-scale '(3 3 3) '(1 1 1) 2) ; => (5.0 5.0 5.0)
(acet-geom-rect-points '(0 0) '(2 1)) ; => ((0.0 0.0) (2.0 0.0) (2.0 1.0) (0.0 1.0))
(acet-geom-z-axis) ; => (0.0 0.0 1.0)
(list (acet-geom-arbitrary-x '(0 0 1)) (acet-geom-arbitrary-x '(1 0 0))) ; => ((1.0 0.0 0.0) (0.0 1.0 0.0))
(acet-geom-angle-trans 0.5 0 1) ; => 0.5

; arcs and bulges: a quarter circle about the origin from (1 0) to (0 1)
(rp (acet-geom-arc-bulge '(0 0) '(1 0) '(0 1))) ; => 0.4142
(rp (acet-geom-arc-center '(1 0) '(0 1) 0.414213562)) ; => (0.0 0.0)
(rp (acet-geom-arc-center '(0 1) '(1 0) -0.414213562)) ; => (0.0 0.0)
(acet-geom-arc-center '(0 0) '(1 0) 0) ; => nil
(rp (acet-geom-arc-d-angle '(0 0) '(0 1) '(1 0))) ; => 4.7124
(rp (list (acet-geom-arc-delta-angle 1.0) (acet-geom-arc-delta-angle -1.0) (acet-geom-arc-delta-angle ar) (acet-geom-arc-delta-angle ci))) ; => (3.1416 -3.1416 1.5708 6.2832)
(rp (list (acet-geom-arc-3p-d-angle '(1 0) '(0 1) '(-1 0)) (acet-geom-arc-3p-d-angle '(-1 0) '(0 1) '(1 0)))) ; => (3.1416 -3.1416)
(acet-geom-arc-3p-d-angle '(0 0) '(1 1) '(2 2)) ; => nil
(rp (acet-geom-calc-arc-error 10.0 (/ pi 2))) ; => 2.9289
(rp (acet-geom-arc-point-list '(0 0) 1.0 0.0 (/ pi 2) 0.1)) ; => ((1.0 0.0) (0.7071 0.7071) (0.0 1.0))
(length (acet-geom-arc-point-list '(0 0) 1.0 0.0 0.0)) ; => 72
(rp (acet-geom-pline-arc-info '(1 0) '(0 1) 0.414213562)) ; => ((0.0 0.0) 1.0 0.0 1.5708 1.5708)
(list (acet-geom-is-arc 0.5) (acet-geom-is-arc 0) (acet-geom-is-arc ar) (acet-geom-is-arc ln) (acet-geom-is-arc pl) (acet-geom-is-arc bt)) ; => (T nil T nil T nil)

; ellipses: major radius 10 along x, minor 5
(rp (acet-geom-angle-to-ellipseangle (/ pi 4) 0.5)) ; => 1.1071
(rp (acet-geom-ellipseangle-to-angle (acet-geom-angle-to-ellipseangle 1.0 el) 0.5)) ; => 1.0
(rp (acet-geom-ellipse-point-at-angle el (/ pi 2))) ; => (40.0 5.0 0.0)
(rp (acet-geom-ellipse-point-at-e-angle el pi)) ; => (30.0 0.0 0.0)
(acet-geom-ellipse-point-at-angle ln 1.0) ; => nil
(rp (acet-geom-ellipse-point-list el 3.0)) ; => ((50.0 0.0 0.0) (40.0 5.0 0.0) (30.0 0.0 0.0) (40.0 -5.0 0.0) (50.0 0.0 0.0))
(rp (acet-geom-ellipse-arc-list el 4)) ; => (((50.0 0.0 0.0) 0.3508) ((40.0 5.0 0.0) 0.3508) ((30.0 0.0 0.0) 0.3508) ((40.0 -5.0 0.0) 0.3508) ((50.0 0.0 0.0) 0.0))

; extents: fast from the stored boxes, accurate from the curves
(acet-geom-extents ci) ; => ((15.0 -5.0 0.0) (25.0 5.0 0.0))
(rp (acet-geom-extents ar T)) ; => ((0.0 20.0 0.0) (5.0 25.0 0.0))
(acet-geom-list-extents '((0 5) (3 -1) (2 2))) ; => ((0.0 -1.0) (3.0 5.0))
(acet-geom-list-extents nil) ; => nil
(setq all (ssget "X" '((0 . "LINE,CIRCLE,ARC,ELLIPSE,LWPOLYLINE"))))
(rp (acet-geom-ss-extents all)) ; => ((0.0 -5.0 0.0) (50.0 25.0 0.0))
(rp (acet-geom-ss-extents-accurate (ssadd pl))) ; => ((30.0 -5.0 0.0) (40.0 10.0 0.0))
(rp (acet-geom-ss-extents-fast (ssadd ar))) ; => ((0.0 20.0 0.0) (5.0 25.0 0.0))
(list (acet-geom-point-fuz '(1000 0)) (acet-geom-list-fuz '((1 2) (-50 0))) (acet-geom-object-fuz ln)) ; => (1.0e-07 5.0e-09 1.0e-09)

; polygons and crossings
(mapcar '(lambda (p) (acet-geom-point-inside p '((0 0) (10 0) (10 10) (0 10)))) '((5 5) (15 5) (10 5))) ; => (T nil T)
(acet-geom-point-inside '(1 1) '((0 0) (10 0))) ; => nil
(acet-geom-self-intersect bt) ; => ((5.0 5.0 0.0))
(acet-geom-self-intersect '((0 0) (10 0) (10 10) (0 10)) T) ; => nil
(acet-geom-self-intersect '((0 0) (10 0) (10 0) (10 10) (0 10) (0 0)) T) ; => nil
(acet-geom-self-intersect '((0 0) (10 10) (10 0) (0 10))) ; => ((5.0 5.0 0.0))
(acet-geom-intersectwith ln bt) ; => ((0.0 0.0 0.0) (5.0 5.0 0.0) (10.0 10.0 0.0))
(rp (acet-geom-intersectwith ci '((10 0) (30 0)))) ; => ((15.0 0.0 0.0) (25.0 0.0 0.0))
(acet-geom-intersectwith ln ar) ; => nil

; transformations
(acet-geom-m-trans '((1 2 3) (4 5 6)) 0 1) ; => ((1.0 2.0 3.0) (4.0 5.0 6.0))
(acet-geom-matrix-trans '(1 2 3) '((1 0 0 5) (0 1 0 6) (0 0 1 7) (0 0 0 1))) ; => (6.0 8.0 10.0)
(acet-geom-matrix-trans '(1 2 3) '((1 0 0) (0 1 0) (0 0 1) (5 6 7))) ; => (6.0 8.0 10.0)
(acet-geom-matrix-trans '(1 2 3) '((1 0) (0 1))) ; => ; 错误: 参数类型错误: 矩阵 ((1 0) (0 1))
(acet-geom-image-bounds im) ; => ((100.0 100.0 0.0) (110.0 100.0 0.0) (110.0 105.0 0.0) (100.0 105.0 0.0))
(acet-geom-image-clip-list im) ; => ((100.0 105.0 0.0) (105.0 105.0 0.0) (105.0 100.0 0.0) (100.0 100.0 0.0))
(acet-geom-trans-image-to-ucs im '(0 0)) ; => (100.25 104.75 0.0)
(acet-geom-trans-ucs-to-image im '(100.25 104.75)) ; => (0.0 0.0)
(acet-geom-image-bounds ln) ; => nil

; text boxes: four corners, from the lower left counter-clockwise
(rp (acet-geom-textbox tx)) ; => ((50.0 50.0 0.0) (59.3333 50.0 0.0) (59.3333 52.0 0.0) (50.0 52.0 0.0))
(rp (acet-geom-textbox tr)) ; => ((0.0 0.0 0.0) (0.0 1.6667 0.0) (-1.0 1.6667 0.0) (-1.0 0.0 0.0))
(rp (acet-geom-txtbox (entget tx) 1)) ; => ((49.0 49.0 0.0) (60.3333 49.0 0.0) (60.3333 53.0 0.0) (49.0 53.0 0.0))
(acet-geom-txtbox mt) ; => nil
(rp (acet-geom-mtxtbox mt)) ; => ((0.0 44.6667 0.0) (9.3333 44.6667 0.0) (9.3333 50.0 0.0) (0.0 50.0 0.0))
(acet-geom-textbox ln) ; => nil

; the view (VIEWCTR 210,148.5, VIEWSIZE 297 on a 1024 x 768 screen)
(rp (acet-geom-pixel-unit)) ; => 0.3867
(acet-geom-view-points) ; => ((12.0 0.0 0.0) (408.0 297.0 0.0))
(acet-geom-zoom-for-select '((100 100))) ; => nil
(acet-geom-zoom-for-select '((1000 1000))) ; => T
(list (getvar "VIEWCTR") (rp (getvar "VIEWSIZE"))) ; => ((506.0 500.0 0.0) 1050.0)

; object point lists
(acet-geom-object-point-list ln) ; => ((0.0 0.0 0.0) (10.0 10.0 0.0))
(rp (acet-geom-object-point-list ar 1.0)) ; => ((5.0 20.0 0.0) (3.5355 23.5355 0.0) (0.0 25.0 0.0))
(rp (acet-geom-pline-point-list pl 2.0)) ; => ((30.0 0.0 0.0) (35.0 -5.0 0.0) (40.0 0.0 0.0) (40.0 10.0 0.0))
(acet-geom-vertex-list bt) ; => ((0.0 0.0 0.0) (10.0 0.0 0.0) (0.0 10.0 0.0) (10.0 10.0 0.0) (0.0 0.0 0.0))
(acet-geom-vertex-list ln) ; => nil
(rp (acet-geom-object-end-points ar)) ; => ((5.0 20.0 0.0) (0.0 25.0 0.0))
(acet-geom-object-end-points pl) ; => ((30.0 0.0 0.0) (40.0 10.0 0.0))
(acet-geom-object-end-points tx) ; => nil
(list (acet-geom-object-z-axis ci) (acet-geom-object-normal-vector bt) (acet-geom-object-normal-vector ln)) ; => ((0.0 0.0 1.0) (0.0 0.0 1.0) nil)
(acet-geom-insert-point-list ln) ; => nil

; an ellipse rebuilt as a closed polyline of arcs, the ellipse gone
(setq np (acet-geom-ellipse-to-pline el 4))
(list (entget el) (cdr (assoc 0 (entget np))) (cdr (assoc 70 (entget np))) (cdr (assoc 90 (entget np)))) ; => (nil "LWPOLYLINE" 1 4)
(acet-geom-ellipse-to-pline ln) ; => nil
(acet-geom-ellipse-point-at-angle "x" 1) ; => ; 错误: 参数类型错误: lentityp "x"

; placeholders end the evaluation
(progn (acet-geom-spline-point-list 1) (princ "not reached")) ; => Function Not Implemented.
(progn (acet-geom-insert-clip-list) (princ "not reached")) ; => Function Not Implemented.

; argument counts: one row per function
(defun argc (calls) (mapcar '(lambda (c) (vl-catch-all-error-message (vl-catch-all-apply (car c) (cdr c)))) calls))
(argc '((acet-geom-angle-to-ellipseangle 1) (acet-geom-angle-trans 1 0) (acet-geom-arbitrary-x)
        (acet-geom-arc-3p-d-angle '(0 0) '(1 1)) (acet-geom-vector-side '(0 0) '(1 1)) (acet-geom-vertex-list)
        (acet-geom-view-points 1) (acet-geom-z-axis 1) (acet-geom-zoom-for-select) (acet-geom-arc-bulge '(0 0) '(1 0))
        (acet-geom-arc-center '(0 0) '(1 0)) (acet-geom-arc-d-angle '(0 0) '(1 0)) (acet-geom-arc-delta-angle)
        (acet-geom-arc-point-list '(0 0) 1 0) (acet-geom-calc-arc-error 1) (acet-geom-cross-product '(1 0))
        (acet-geom-delta-vector '(1 0)) (acet-geom-ellipse-arc-list) (acet-geom-ellipse-point-at-angle 1)
        (acet-geom-ellipse-point-at-e-angle 1) (acet-geom-ellipse-point-list) (acet-geom-ellipse-to-pline)
        (acet-geom-ellipseangle-to-angle 1) (acet-geom-extents) (acet-geom-image-bounds) (acet-geom-image-clip-list)
        (acet-geom-insert-point-list) (acet-geom-intersectwith 1) (acet-geom-is-arc) (acet-geom-list-extents)
        (acet-geom-list-fuz) (acet-geom-m-trans nil 0) (acet-geom-matrix-trans '(0 0)) (acet-geom-midpoint '(0 0))
        (acet-geom-mtxtbox) (acet-geom-object-end-points) (acet-geom-object-fuz) (acet-geom-object-normal-vector)
        (acet-geom-object-point-list) (acet-geom-object-z-axis) (acet-geom-pixel-unit 1) (acet-geom-pline-arc-info 1 2)
        (acet-geom-pline-point-list) (acet-geom-point-fuz) (acet-geom-point-inside '(0 0)) (acet-geom-point-rotate 1 2)
        (acet-geom-point-scale 1 2) (acet-geom-rect-points 1) (acet-geom-self-intersect) (acet-geom-ss-extents)
        (acet-geom-ss-extents-accurate) (acet-geom-ss-extents-fast) (acet-geom-textbox)
        (acet-geom-trans-image-to-ucs 1) (acet-geom-trans-ucs-to-image 1) (acet-geom-txtbox)
        (acet-geom-unit-vector) (acet-geom-vector-add 1) (acet-geom-vector-d-angle 1) (acet-geom-vector-parallel 1)
        (acet-geom-vector-scale 1))) ; => ("参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太多" "参数太多" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太多" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少")
(argc '((acet-geom-arc-point-list '(0 0) 1 0 1 0.1 1) (acet-geom-unit-vector 1 2 3) (acet-geom-extents 1 2 3) (acet-geom-self-intersect 1 2 3))) ; => ("参数太多" "参数太多" "参数太多" "参数太多")

; The object model's curve functions on every curve kind, LISP data kept
; in the drawing through a save and a reopen, the other collections, the
; dump, and several drawings.
(vl-load-com)
(setq doc (vla-get-activedocument (vlax-get-acad-object)) ms (vla-get-modelspace doc))

; --- Curves: lines, arcs, circles, ellipses, polylines with bulges, splines ---
(defun r4 (x) (if (listp x) (mapcar 'r4 x) (rtos x 2 4)))
(setq ln (vla-addline ms (vlax-3d-point 0 0) (vlax-3d-point 3 4)))
(list (vlax-curve-getstartparam ln) (vlax-curve-getendparam ln) (vlax-curve-getendpoint ln)) ; => (0.0 5.0 (3.0 4.0 0.0))
(list (vlax-curve-getpointatdist ln 2.5) (vlax-curve-getparamatpoint ln '(1.5 2.0)) (vlax-curve-getpointatparam ln 6)) ; => ((1.5 2.0 0.0) 2.5 nil)
(r4 (vlax-curve-getclosestpointto ln '(3 0))) ; => ("1.0800" "1.4400" "0.0000")
(list (vlax-curve-isclosed ln) (vlax-curve-isplanar ln) (vlax-curve-getarea ln)) ; => (nil T 0.0)
; Extended: a line goes on as its infinite line, an arc as its circle, an open polyline's end segments as rays; a closed curve never.
(r4 (list (vlax-curve-getclosestpointto ln '(6 8) T) (vlax-curve-getclosestpointto ln '(-3 -4) T) (vlax-curve-getclosestpointto ln '(6 8)))) ; => (("6.0000" "8.0000" "0.0000") ("-3.0000" "-4.0000" "0.0000") ("3.0000" "4.0000" "0.0000"))
(setq xa (vla-addarc ms (vlax-3d-point 10 0) 2.0 (/ pi 4) (/ pi 2)) xp (vla-addlightweightpolyline ms (vlax-make-variant (vlax-safearray-fill (vlax-make-safearray vlax-vbDouble '(0 . 5)) '(0 0 4 0 4 3)))))
(r4 (list (vlax-curve-getclosestpointto xa '(15 0)) (vlax-curve-getclosestpointto xa '(15 0) T))) ; => (("11.4142" "1.4142" "0.0000") ("12.0000" "0.0000" "0.0000"))
(list (vlax-curve-getclosestpointto xp '(4 6) T) (vlax-curve-getclosestpointto xp '(-2 1) T) (vlax-curve-getclosestpointto xp '(2 1) T)) ; => ((4.0 6.0 0.0) (-2.0 0.0 0.0) (2.0 0.0 0.0))
(vla-put-closed xp :vlax-true)
(vlax-curve-getclosestpointto xp '(-2 0) T) ; => (0.0 0.0 0.0)
(vla-delete xa)
(vla-delete xp)
; A slot: two sides of 4 and two half circles of radius 1 (bulge 1).
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 4) (70 . 1) (10 0.0 0.0) (42 . 0.0) (10 4.0 0.0) (42 . 1.0) (10 4.0 2.0) (42 . 0.0) (10 0.0 2.0) (42 . 1.0)))
(setq slot (entlast))
(list (vlax-curve-getendparam slot) (r4 (vlax-curve-getdistatparam slot 4)) (r4 (vlax-curve-getarea slot))) ; => (4.0 "14.2832" "11.1416")
(r4 (vlax-curve-getpointatparam slot 1.5)) ; => ("5.0000" "1.0000" "0.0000")
(r4 (vlax-curve-getpointatdist slot 5.0)) ; => ("4.8415" "0.4597" "0.0000")
(r4 (vlax-curve-getparamatdist slot (+ 4 pi))) ; => "2.0000"
(r4 (vlax-curve-getfirstderiv slot 1.5)) ; => ("0.0000" "3.1416" "0.0000")
(r4 (vlax-curve-getdistatpoint slot '(2.0 2.0))) ; => "9.1416"
(vlax-curve-isclosed (vlax-ename->vla-object slot)) ; => T
(setq ar (vla-addarc ms (vlax-3d-point 0 0) 2.0 0 pi))
(r4 (list (vlax-curve-getendparam ar) (vlax-curve-getdistatparam ar (/ pi 2)) (vlax-curve-getarea ar))) ; => ("3.1416" "3.1416" "6.2832")
(r4 (vlax-curve-getSecondDeriv ar 0)) ; => ("-2.0000" "0.0000" "0.0000")
(setq ci (vla-addcircle ms (vlax-3d-point 1 1) 1.0))
(list (vlax-curve-isperiodic ci) (r4 (vlax-curve-getarea ci)) (r4 (vlax-curve-getclosestpointtoprojection ci '(5 1 9) '(0 0 1)))) ; => (T "3.1416" ("2.0000" "1.0000" "0.0000"))
(entmake '((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 0.0 0.0 0.0) (11 2.0 0.0 0.0) (210 0.0 0.0 1.0) (40 . 0.5) (41 . 0.0) (42 . 6.283185307179586)))
(r4 (list (vlax-curve-getdistatparam (entlast) (* 2 pi)) (vlax-curve-getarea (entlast)))) ; => ("9.6884" "6.2832")
; A 3D polyline: its vertices in space, not planar.
(entmake '((0 . "POLYLINE") (100 . "AcDbEntity") (100 . "AcDb3dPolyline") (66 . 1) (70 . 8) (10 0.0 0.0 0.0)))
(entmake '((0 . "VERTEX") (100 . "AcDbEntity") (100 . "AcDbVertex") (100 . "AcDb3dPolylineVertex") (10 0.0 0.0 0.0) (70 . 32)))
(entmake '((0 . "VERTEX") (100 . "AcDbEntity") (100 . "AcDbVertex") (100 . "AcDb3dPolylineVertex") (10 1.0 0.0 0.0) (70 . 32)))
(entmake '((0 . "VERTEX") (100 . "AcDbEntity") (100 . "AcDbVertex") (100 . "AcDb3dPolylineVertex") (10 1.0 1.0 0.0) (70 . 32)))
(entmake '((0 . "VERTEX") (100 . "AcDbEntity") (100 . "AcDbVertex") (100 . "AcDb3dPolylineVertex") (10 1.0 1.0 1.0) (70 . 32)))
(entmake '((0 . "SEQEND")))
(setq p3 (vlax-ename->vla-object (entlast)))
(list (vla-get-objectname p3) (vlax-curve-getdistatparam p3 3) (vlax-curve-isplanar p3) (vlax-get p3 'Coordinates)) ; => ("AcDb3dPolyline" 3.0 nil (0.0 0.0 0.0 1.0 0.0 0.0 1.0 1.0 0.0 1.0 1.0 1.0))
; A quadratic spline through (0,0) (1,2) (2,0) as control points.
(entmake '((0 . "SPLINE") (100 . "AcDbEntity") (100 . "AcDbSpline") (70 . 8) (71 . 2) (72 . 6) (73 . 3) (74 . 0) (40 . 0.0) (40 . 0.0) (40 . 0.0) (40 . 1.0) (40 . 1.0) (40 . 1.0) (10 0.0 0.0 0.0) (10 1.0 2.0 0.0) (10 2.0 0.0 0.0)))
(r4 (list (vlax-curve-getpointatparam (entlast) 0.25) (vlax-curve-getarea (entlast)))) ; => (("0.5000" "0.7500" "0.0000") "1.3333")
(vlax-curve-getendparam (vla-addtext ms "t" (vlax-3d-point 0 0) 1.0)) ; => ; 错误: ActiveX 服务器返回错误: 未知名称: Curve
(vlax-curve-getendparam "x") ; => ; 错误: 参数类型错误: lentityp "x"

; --- LISP data in the drawing ---
(vlax-ldata-put "PROJECT" "owner" "Anna") ; => "Anna"
(vlax-ldata-put "PROJECT" "sizes" '(1 2.5 ("a" . b))) ; => (1 2.5 ("a" . B))
(vlax-ldata-put ln "tag" 42) ; => 42
(vlax-ldata-put "PROJECT" "file" (open "x.txt" "w")) ; => ; 错误: 参数不正确: #<file "x.txt">
(vlax-ldata-get "PROJECT" "sizes") ; => (1 2.5 ("a" . B))
(vlax-ldata-get "PROJECT" "missing" "none") ; => "none"
(vlax-ldata-list "PROJECT") ; => (("owner" . "Anna") ("sizes" 1 2.5 ("a" . B)))
(list (vlax-ldata-test '(1 "a")) (vlax-ldata-test (vlax-get-acad-object))) ; => (T nil)
(vlax-ldata-put "PROJECT" "owner" "Bo") ; => "Bo"
(vlax-ldata-delete "PROJECT" "gone") ; => nil
(vlax-ldata-get "NOSUCHDICT" "k") ; => nil
(vl-bb-set 'lnh (vla-get-handle ln))
;; command: SAVEAS kept.dxf
;; command: OPEN kept.dxf
(vl-load-com)
; A replaced entry is filed again, after the others.
(vlax-ldata-list "PROJECT") ; => (("sizes" 1 2.5 ("a" . B)) ("owner" . "Bo"))
(setq doc (vla-get-activedocument (vlax-get-acad-object)) lnh (vl-bb-ref 'lnh))
(vlax-ldata-get (vla-handletoobject doc lnh) "tag") ; => 42
(vlax-ldata-delete "PROJECT" "owner") ; => T
(vlax-ldata-list "PROJECT") ; => (("sizes" 1 2.5 ("a" . B)))

; --- Documents, blocks, dictionaries, layouts ---
(setq docs (vla-get-documents (vlax-get-acad-object)))
(list (vla-get-count docs) (vla-get-name doc)) ; => (2 "kept.dxf")
(equal (vla-item docs 1) doc) ; => T
(setq blocks (vla-get-blocks doc))
(vl-every '(lambda (n) (vl-position n (progn (setq l nil) (vlax-for b blocks (setq l (cons (vla-get-name b) l))) l))) '("*Model_Space" "*Paper_Space")) ; => T
(vla-get-name (vla-get-block (vla-get-activelayout doc))) ; => "*Model_Space"
(vla-get-name (vla-add (vla-get-dictionaries doc) "MYDICT")) ; => "MYDICT"
(vla-get-objectname (vla-item (vla-get-dictionaries doc) "PROJECT")) ; => "AcDbDictionary"
(vla-get-name (vla-getextensiondictionary (vla-handletoobject doc lnh))) ; => ""
(vla-handletoobject doc "FFFFFF") ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: FFFFFF
(vla-get-objectname (vla-objectidtoobject doc (vla-get-objectid (vla-get-modelspace doc)))) ; => "AcDbBlockTableRecord"
(vlax-dump-object (vla-get-layers doc) T) ; => ; IJdDbLayers: JdDbLayers
; .. ; 特性值:
; .. ;   COUNT (RO) = 1
; .. ; 支持的方法:
; .. ;   ADD
; .. ;   ITEM
; .. T

; Selection sets over a small drawing: every mode, filter lists, the set
; functions and their argument errors.
(entmake '((0 . "LINE") (8 . "A") (10 0 0) (11 10 0)))
(setq ln (entlast))
(entmake '((0 . "CIRCLE") (8 . "B") (62 . 1) (10 20 0) (40 . 5)))
(setq ci (entlast))
(entmake '((0 . "ARC") (8 . "A") (10 0 20) (40 . 4) (50 . 0) (51 . 90)))
(setq ar (entlast))
; a closed polyline whose first segment is a half circle bulging down to y = -5
(entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 3) (70 . 1) (10 30 0) (42 . 1.0) (10 40 0) (10 40 10)))
(setq pl (entlast))
(entmake '((0 . "TEXT") (8 . "T") (10 50 50) (40 . 2.5) (1 . "Hello")))
(setq tx (entlast))
(entmake '((0 . "POINT") (8 . "a") (10 5 5) (-3 ("RAVN_TAG" (1000 . "x")))))
(regapp "RAVN_TAG")
(entmake '((0 . "POINT") (8 . "A") (10 5 5) (-3 ("RAVN_TAG" (1000 . "x")))))
(setq po (entlast))
(entmake '((0 . "LINE") (8 . "A") (10 100 100) (11 110 100)))
(entdel (entlast))
(defun names (ss / i out)
  (setq i 0)
  (if ss (repeat (sslength ss) (setq out (cons (ssname ss i) out) i (1+ i))))
  (reverse out))
(defun same (ss lst) (equal (names ss) lst))

; X: every entity (the erased line never), with filters
(same (ssget "X") (list ln ci ar pl tx po)) ; => T
(same (ssget "_X" '((0 . "LINE"))) (list ln)) ; => T
(mapcar '(lambda (f) (if (setq s (ssget "X" f)) (sslength s) 0))
  '(((0 . "LINE,ARC"))
    ((0 . "~LINE"))
    ((8 . "a"))
    ((62 . 256))
    ((62 . 1))
    ((6 . "BYLAYER"))
    ((0 . "CIRCLE") (-4 . ">=") (40 . 5.0))
    ((0 . "CIRCLE") (-4 . "<") (40 . 5.0))
    ((-4 . ">,*,*") (10 25 0 0))
    ((-4 . "<,<,*") (10 10 10 0))
    ((-4 . "*") (1 . "whatever"))
    ((-4 . "!=") (8 . "A"))
    ((-4 . "&") (70 . 1))
    ((-4 . "&=") (70 . 3))
    ((-4 . "<OR") (8 . "T") (-4 . "<AND") (0 . "CIRCLE") (62 . 1) (-4 . "AND>") (-4 . "OR>"))
    ((-4 . "<NOT") (-4 . "<OR") (0 . "LINE") (8 . "B") (-4 . "OR>") (-4 . "NOT>"))
    ((-4 . "<XOR") (8 . "A") (0 . "POINT") (-4 . "XOR>"))
    ((-3 ("RAVN*")))
    ((-3 ("OTHER")))
    ((1 . "h*"))))
; => (2 5 3 5 1 6 1 0 3 2 1 3 1 0 2 3 2 1 0 1)

; malformed filter lists select nothing; bad arguments are errors
(ssget "X" '((-4 . "<AND") (0 . "LINE"))) ; => nil
(ssget "X" '((-4 . "<XOR") (0 . "LINE") (-4 . "XOR>"))) ; => nil
(ssget "X" '((-4 . "~~") (0 . "LINE"))) ; => nil
(ssget "X" '((0 . "LINE") . 5)) ; => ; 错误: ssget 列表错误
(ssget "X" '(5)) ; => ; 错误: ssget 列表值错误
(ssget "X" "LINE") ; => ; 错误: ssget 列表错误

; window: wholly inside; crossing: by the drawn curve, not the box
(same (ssget "W" '(-1 -1) '(11 11)) (list ln po)) ; => T
(same (ssget "w" '(11 11) '(-1 -1)) (list ln po)) ; => T
(same (ssget "C" '(5 -1) '(6 1)) (list ln)) ; => T
(ssget "C" '(5 3) '(6 4)) ; => nil
(same (ssget "C" '(35 -6) '(36 -4)) (list pl)) ; => T
(ssget "C" '(35 -6) '(36 -5.5)) ; => nil
; inside the circle's box, not on the circle
(ssget "C" '(15.2 -4.8) '(15.6 -4.4)) ; => nil
; a window that holds the whole arc, and one that cuts it
(same (ssget "W" '(-1 19) '(5 25)) (list ar)) ; => T
(ssget "W" '(-1 19) '(3 25)) ; => nil
(same (ssget "C" '(-1 19) '(3 25) '((0 . "ARC"))) (list ar)) ; => T
; polygons and the fence
(same (ssget "WP" '((-1 -1) (12 -1) (12 12) (-1 12))) (list ln po)) ; => T
(same (ssget "_CP" '((2 -2) (3 -2) (3 2))) (list ln)) ; => T
(same (ssget "F" '((-1 5) (100 5))) (list ci pl po)) ; => T
(ssget "F" '((-1 -20) (100 -20))) ; => nil

; pick: the nearest entity within PICKBOX drawing units
(same (ssget '(5 0.5)) (list ln)) ; => T
(same (ssget '(5 4.9)) (list po)) ; => T
(ssget '(60 -40)) ; => nil
(same (ssget '(20 5.5) '((0 . "CIRCLE"))) (list ci)) ; => T
(same (ssget ":E" '(5 2.5)) (list ln po)) ; => T
(same (ssget "_:e:s" '(5 2.5) '((0 . "POINT"))) (list po)) ; => T
(ssget "X" '(5 2.5)) ; => ; 错误: ssget 列表值错误
(ssnamex (ssget '(5 0.5))) ; => ((1 <图元名: 21> 0 (0 (5.0 0.5 0.0))))
(ssnamex (ssget "W" '(-1 -1) '(11 11)) 1)
; => ((2 <图元名: 2a> 0 -1) (-1 (0 (-1.0 -1.0 0.0)) (0 (11.0 -1.0 0.0)) (0 (11.0 11.0 0.0)) (0 (-1.0 11.0 0.0))))
(equal (ssnamex (ssget "X" '((0 . "LINE"))) -5) (ssnamex (ssget "X" '((0 . "LINE"))))) ; => T
(ssnamex (ssget "X" '((0 . "LINE")))) ; => ((0 <图元名: 21> 0))

; previous, last, implied
(ssget "X" '((0 . "CIRCLE,ARC")))
(same (ssget "P") (list ci ar)) ; => T
(same (ssget "L") (list po)) ; => T
(ssget "L" '((0 . "LINE"))) ; => nil
(ssget "I") ; => nil
(setq first (ssadd ln (ssadd ci)))
(length (ssgetfirst)) ; => 2
(ssgetfirst) ; => (nil nil)
(equal (sssetfirst nil first) (list nil first)) ; => T
(same (cadr (ssgetfirst)) (list ci ln)) ; => T
(same (ssget "I") (list ci ln)) ; => T
(same (ssget "I" '((0 . "LINE"))) (list ln)) ; => T
(entdel ci)
(same (cadr (ssgetfirst)) (list ln)) ; => T
(entdel ci)
(sssetfirst) ; => nil
(ssgetfirst) ; => (nil nil)
(same (ssget "X" (list (cons -1 ar))) (list ar)) ; => T
(same (ssget "X" (list '(-4 . "<NOT") (cons -1 ar) '(-4 . "NOT>") '(0 . "ARC,LINE"))) (list ln)) ; => T

; locked layers are left out with :L, frozen ones by A (not by X)
(entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "LOCKED") (70 . 4) (62 . 3) (6 . "Continuous")))
(entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "FROZEN") (70 . 1) (62 . 3) (6 . "Continuous")))
(entmake '((0 . "LINE") (8 . "LOCKED") (10 19 1) (11 21 1)))
(setq lk (entlast))
(entmake '((0 . "POINT") (8 . "FROZEN") (10 20 -1)))
(setq fr (entlast))
(same (ssget "C" '(19 -6) '(21 6)) (list ci lk fr)) ; => T
(same (ssget "_C:L" '(19 -6) '(21 6)) (list ci fr)) ; => T
(same (ssget ":L:S_c" '(19 -6) '(21 6)) (list ci fr)) ; => T
(sslength (ssget "X")) ; => 8
(same (ssget "A") (list ln ci ar pl tx po lk)) ; => T
(entdel lk)
(entdel fr)

; modes the host does not take, interactive selection, argument errors
(ssget "CL") ; => ; 错误: 错误的 ssget 模式字符串
(ssget "Q") ; => ; 错误: 错误的 ssget 模式字符串
; interactive selection with no input left: a cancel
(ssget) ; => Select objects:
; .. ; 错误: 函数被取消
(ssget "") ; => ; 错误: 参数太少
(ssget ":H") ; => ; 错误: 参数太少
(ssget "W" '(1 1)) ; => ; 错误: 错误的点参数
(ssget "C" '(1 1) "x") ; => ; 错误: 错误的点参数
(ssget "WP" '((0 0) (1 0) "x")) ; => ; 错误: 错误的点列表
(ssget "WP" nil) ; => ; 错误: 错误的点列表
(ssget "F" '(1 2)) ; => ; 错误: 错误的点列表
(ssget "X" nil 5) ; => ; 错误: 参数太多
(ssget "W" '(0 0) '(1 1) nil 5) ; => ; 错误: 参数太多

; building and changing sets
(sslength (ssadd)) ; => 0
(sslength (setq s (ssadd ln))) ; => 1
(eq (ssadd ci s) s) ; => T
(equal (ssadd ci s) s) ; => T
(ssadd ci s)
(same s (list ln ci)) ; => T
(eq (ssmemb ci s) ci) ; => T
(ssmemb ar s) ; => nil
(ssdel ar s) ; => nil
(equal (ssdel ln s) s) ; => T
(same s (list ci)) ; => T
(ssadd ln s)
(same s (list ci ln)) ; => T
(ssname s 2) ; => nil
(ssname s -1) ; => nil
(eq (ssname s 1.7) ln) ; => T
(ssadd 5) ; => ; 错误: 参数类型错误: lentityp 5
(ssadd ln 5) ; => ; 错误: 参数类型错误: lselsetp 5
(ssdel ln "s") ; => ; 错误: 参数类型错误: lselsetp "s"
(ssdel 1 s) ; => ; 错误: 参数类型错误: lentityp 1
(ssmemb "e" s) ; => ; 错误: 参数类型错误: lentityp "e"
(sslength nil) ; => ; 错误: 参数类型错误: lselsetp nil
(ssname s "0") ; => ; 错误: 参数类型错误: numberp: "0"
(sssetfirst nil 5) ; => ; 错误: 参数类型错误: lselsetp 5

; emptying a set by its first member stays a plain loop
(setq all (ssget "X"))
(while (setq e (ssname all 0)) (ssdel e all))
(sslength all) ; => 0

; old-style polylines with bulges, splines by their control polygon,
; ellipses, and paper space
(entmake '((0 . "POLYLINE") (66 . 1) (70 . 0) (10 0 0 0)))
(entmake '((0 . "VERTEX") (10 0 -30 0) (42 . -1.0)))
(entmake '((0 . "VERTEX") (10 10 -30 0)))
(entmake '((0 . "SEQEND")))
(setq pv (entlast))
(entmake '((0 . "SPLINE") (100 . "AcDbEntity") (100 . "AcDbSpline") (70 . 8) (71 . 3) (72 . 8) (73 . 4) (74 . 0) (40 . 0.0) (40 . 0.0) (40 . 0.0) (40 . 0.0) (40 . 1.0) (40 . 1.0) (40 . 1.0) (40 . 1.0) (10 0 -50 0) (10 5 -45 0) (10 10 -55 0) (10 15 -50 0)))
(setq sp (entlast))
(entmake '((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 0 -70 0) (11 8 0 0) (40 . 0.5) (41 . 0.0) (42 . 6.283185307179586)))
(setq el (entlast))
(entmake '((0 . "CIRCLE") (67 . 1) (10 0 -30 0) (40 . 1)))
(setq ps (entlast))
; the clockwise bulge rises to y = -25; the vertices are never members
(same (ssget "C" '(4 -26) '(6 -24)) (list pv)) ; => T
(ssget "X" '((0 . "VERTEX,SEQEND"))) ; => nil
(same (ssget "W" '(-1 -56) '(16 -44)) (list sp)) ; => T
(same (ssget "C" '(-1 -67) '(1 -66)) (list el)) ; => T
(ssget "C" '(-1 -67.5) '(1 -66.5)) ; => nil
(same (ssget "C" '(-1.5 -31.5) '(1.5 -28.5)) (list pv)) ; => T
(same (ssget "X" '((410 . "Model") (0 . "*POLYLINE,SPLINE"))) (list pl pv sp)) ; => T
(setvar "CTAB" "Layout1") ; => "Layout1"
(same (ssget "C" '(-1.5 -31.5) '(1.5 -28.5)) (list ps)) ; => T
(same (ssget "X" '((67 . 1))) (list ps)) ; => T
(same (ssget "A") (list ps)) ; => T
(setvar "CTAB" "Model") ; => "Model"
; construction lines reach everywhere but are never wholly inside
(entmake '((0 . "XLINE") (100 . "AcDbEntity") (100 . "AcDbXline") (10 0 200 0) (11 1 0 0)))
(setq xl (ssname (ssget "X" (quote ((0 . "XLINE")))) 0))
(same (ssget "C" '(1000 199) '(1001 201)) (list xl)) ; => T
(ssget "C" '(1000 200.001) '(1001 201)) ; => nil
(ssget "W" '(-5000 150) '(5000 250)) ; => nil

; TRANS with object systems (entity names and extrusion vectors), the
; display system of the current view (turned by JDET-VPROTATE) and the
; paper-space display system of a floating viewport.
(entmake '((0 . "CIRCLE") (10 1 2 3) (40 . 1.0) (210 0 0 -1)))
(setq c (entlast))
(trans '(1 2 3) c 0) ; => (-1.0 2.0 -3.0)
(trans '(-1 2 -3) 0 c) ; => (1.0 2.0 3.0)
(trans '(1 2 3) '(0 0 -1) 0) ; => (-1.0 2.0 -3.0)
; the arbitrary-axis rule: an extrusion along world X has its X axis along world Y
(trans '(1 0 0) '(1 0 0) 0) ; => (0.0 1.0 0.0)
(trans '(1 0 0) '(0 0 0) 0) ; => nil
; lines carry world coordinates whatever their extrusion
(entmake '((0 . "LINE") (10 0 0 0) (11 1 1 0) (210 0 0 -1)))
(setq l (entlast))
(trans '(1 2 3) l 0) ; => (1.0 2.0 3.0)
(entdel l)
(trans '(1 2 3) l 0) ; => nil
; the user system, and a displacement ignores origins
(setvar "UCSORG" '(10 0 0))
(setvar "UCSXDIR" '(0 1 0))
(setvar "UCSYDIR" '(-1 0 0))
(trans '(10 1 0) 0 1) ; => (10.0 1.0 0.0)
(trans '(0 1 0) 1 0 t) ; => (0.0 1.0 0.0)
(trans '(1 2 3) 0 5) ; => nil
(trans '(1 2 3) 0 "x") ; => ; 错误: 参数类型错误: 坐标系定义: "x"
(trans '(1 2) 0 c) ; => (-1.0 2.0 0.0)

; the display system turns with the active viewport
(trans '(1 0 0) 0 2) ; => (1.0 0.0 0.0)
(jdet-vprotate (/ pi 2)) ; => T
(getvar "VIEWTWIST") ; => 1.5708
(mapcar '(lambda (x) (atof (rtos x 2 6))) (trans '(1 0 0) 0 2)) ; => (0.0 1.0 0.0)
(jdet-vprotate -1.0) ; => T
(getvar "VIEWTWIST") ; => 5.28319
(jdet-vprotate "a") ; => ; 错误: 参数类型错误: numberp: "a"
(jdet-vprotate) ; => ; 错误: 参数太少
(jdet-vprotate 0)

; paper-space display: the floating viewport's view centre (5,5) sits at its
; paper centre (100,50), drawn at 40/20 = twice the size
(entmake '((0 . "VIEWPORT") (67 . 1) (10 100 50 0) (40 . 80) (41 . 40) (69 . 2) (12 5 5 0) (45 . 20) (16 0 0 1) (17 0 0 0)))
(setvar "TILEMODE" 0)
(setvar "CVPORT" 2)
(trans '(7 5 0) 0 3) ; => (104.0 50.0 0.0)
(trans '(104 50 0) 3 0) ; => (7.0 5.0 0.0)
(trans '(2 0 0) 0 3 t) ; => (4.0 0.0 0.0)

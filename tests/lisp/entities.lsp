; Entity data lists: defaults filled in by the drawing, required groups,
; layers made on demand, changes, erasing and restoring, walking, handles.
(entnext) ; => nil
(entlast) ; => nil
(entmake) ; => nil
(entmake nil) ; => nil
(entmakex) ; => nil

; a line on a layer the drawing does not have yet
(entmake '((0 . "LINE") (8 . "墙") (10 1 2) (11 4 6 0))) ; => ((0 . "LINE") (8 . "墙") (10 1 2) (11 4 6 0))
(setq a (entlast))
(mapcar '(lambda (g) (cdr (assoc g (entget a)))) '(0 8 10 11 62 6)) ; => ("LINE" "墙" (1.0 2.0 0.0) (4.0 6.0 0.0) nil nil)
; the layer record was made just before the line (handles count up)
(mapcar '(lambda (g) (cdr (assoc g (entget (handent "20"))))) '(0 2 62 6)) ; => ("LAYER" "墙" 7 "Continuous")
; defaults: layer "0", colour and linetype by layer, model space
(entmake '((0 . "CIRCLE") (10 0 0 0) (40 . 2.5)))
(setq c (entlast))
(equal (entmakex '((0 . "POINT") (10 1 1 0))) (entlast)) ; => T
(entdel (entlast))
(mapcar '(lambda (g) (assoc g (entget c))) '(8 40 67)) ; => ((8 . "0") (40 . 2.5) nil)
; missing required groups make nothing
(entmake '((0 . "CIRCLE") (10 0 0 0))) ; => nil
(entmake '((0 . "LINE") (10 1 2 0))) ; => nil
(entmakex '((0 . "CIRCLE") (10 0 0 0))) ; => nil
(eq c (entlast)) ; => T
(= c (entlast)) ; => T
; bad lists and groups
(entmake "LINE") ; => ; 错误: 图元尾部包含错误表: "LINE"
(entmake '((0 . "LINE") (10 . "a"))) ; => ; 错误: DXF 组不正确: (10 . "a")
(entmake '((0 . "LINE") 5)) ; => ; 错误: DXF 组不正确: 5
(entmake '((2000 . 1))) ; => ; 错误: DXF 组不正确: (2000 . 1)

; ENTGET and its application list
(entget) ; => ; 错误: 参数太少
(entget 5) ; => ; 错误: 参数类型错误: lentityp 5
(entget c "APP") ; => ; 错误: 表 (或尾部) 不正确: "APP"
(entget c '(1)) ; => ; 错误: 不是表中的字符串: 1
(car (entget c)) ; => (-1 . <图元名: 22>)

; ENTMOD: geometry and layer; the list given comes back
(setq d (entget a))
(setq d (subst '(10 9 9 0) (assoc 10 d) (subst '(8 . "新层") (assoc 8 d) d)))
(equal (entmod d) d) ; => T
(mapcar '(lambda (g) (cdr (assoc g (entget a)))) '(8 10)) ; => ("新层" (9.0 9.0 0.0))
; a refused change leaves the entity as it was
(entmod (subst '(40 . -1.0) '(40 . 2.5) (entget c))) ; => nil
(cdr (assoc 40 (entget c))) ; => 2.5
(entmod nil) ; => nil
(entmod '((0 . "LINE"))) ; => nil
(entmod 5) ; => ; 错误: 图元尾部包含错误表: 5

; ENTDEL erases, and restores what is erased; the walk skips erased entities
(entnext) ; => <图元名: 21>
(entdel a) ; => <图元名: 21>
(entget a) ; => nil
(entnext) ; => <图元名: 22>
(entdel a) ; => <图元名: 21>
(entnext) ; => <图元名: 21>
(equal (entnext) (entnext)) ; => T
(/= (entnext) (entnext)) ; => nil
(entnext 5) ; => ; 错误: 参数类型错误: lentityp: 5
(entupd 5) ; => ; 错误: 参数类型错误: lentityp: 5
(entupd c) ; => <图元名: 22>

; HANDENT finds by handle, erased entities too
(setq h (cdr (assoc 5 (entget c))))
(equal (handent h) c) ; => T
(handent "FFFFF") ; => nil
(handent 5) ; => ; 错误: 参数类型错误: stringp 5
(entdel c)
(equal (handent h) c) ; => T
(entdel c)

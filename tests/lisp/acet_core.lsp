; The express-tools functions registered with the core library: selection
; sets, formatting, paper and model space, layers, viewports and the plan
; geometry of entities, on a small drawing made here.
(setq l1 (entmakex '((0 . "LINE") (8 . "A") (10 0.0 0.0 0.0) (11 10.0 5.0 0.0))))
(setq c1 (entmakex '((0 . "CIRCLE") (8 . "B") (10 20.0 0.0 0.0) (40 . 2.0))))
(setq a1 (entmakex '((0 . "ARC") (8 . "A") (10 0.0 0.0 0.0) (40 . 1.0) (50 . 0.0) (51 . 90.0))))
(setq s1 (ssadd l1 (ssadd c1)) s2 (ssadd a1 (ssadd l1)))

; --- selection sets
(sslength (acet-ss-union (list s1 s2 s1))) ; => 3
(equal a1 (ssmemb a1 (acet-ss-union (list nil s2)))) ; => T
(acet-ss-union nil) ; => nil
(acet-ss-union (list (ssadd))) ; => nil
(acet-ss-union (list s1 "x")) ; => ; 错误: 参数类型错误: lselsetp "x"
(acet-ss-redraw s1 3) ; => T
(acet-ss-redraw s1 4) ; => T
(acet-ss-redraw s1 7) ; => ; 错误: 参数值错误: 7

; --- formatting
(acet-str-format "%1 of %2: %3%%" 3 "ten" 'pi) ; => "3 of ten: PI%"
(acet-str-format "%2 before %1, %9 missing" "a" "b") ; => "b before a,  missing"
(acet-str-format "plain") ; => "plain"
(acet-str-format 5) ; => ; 错误: 参数类型错误: stringp 5

; --- layers
(acet-laytrans '(("a" . "MOVED")) s2) ; => 2
(mapcar '(lambda (e) (cdr (assoc 8 (entget e)))) (list l1 c1 a1)) ; => ("MOVED" "B" "MOVED")
(acet-laytrans '(("B" . "MOVED") ("MOVED" . "FINAL"))) ; => 3
(mapcar '(lambda (e) (cdr (assoc 8 (entget e)))) (list l1 c1 a1)) ; => ("FINAL" "MOVED" "FINAL")
(acet-laytrans '(("B" "C"))) ; => ; 错误: 参数类型错误: ("B" "C")
(acet-laytrans nil) ; => 0

; --- plan geometry of entities
(acet-ent-geomextents c1) ; => ((18.0 -2.0 0.0) (22.0 2.0 0.0))
(acet-ent-geomextents l1) ; => ((0.0 0.0 0.0) (10.0 5.0 0.0))
(acet-ent-curvepoints l1) ; => ((0.0 0.0 0.0) (10.0 5.0 0.0))
(acet-ent-curvepoints a1 2) ; => ((1.0 0.0 0.0) (0.707107 0.707107 0.0) (6.12323e-17 1.0 0.0))
(length (acet-ent-curvepoints c1 8)) ; => 9
(acet-ent-curvepoints c1 0) ; => ; 错误: 参数值错误: 0
(acet-ent-geomextents (namedobjdict)) ; => nil
(acet-ent-geomextents "x") ; => ; 错误: 参数类型错误: lentityp "x"

; --- dimension updates: the setting is kept, the previous one returned
(acdimenableupdate nil) ; => T
(acdimenableupdate T) ; => nil
(acdimenableupdate T) ; => T

; --- viewports: none current in model space, two in the layout
(acet-currentviewport-ename) ; => nil
(acet-viewport-next-pickable) ; => nil
(setvar "TILEMODE" 0)
(setq v2 (entmakex '((0 . "VIEWPORT") (10 5.0 5.0 0.0) (40 . 10.0) (41 . 10.0) (69 . 2) (12 0.0 0.0 0.0) (45 . 20.0))))
(setq v3 (entmakex '((0 . "VIEWPORT") (10 25.0 5.0 0.0) (40 . 10.0) (41 . 10.0) (69 . 3))))
(equal (acet-viewport-next-pickable) v2) ; => T
(acet-alt-viewport) ; => 2
(equal (acet-currentviewport-ename) v2) ; => T
(equal (acet-viewport-next-pickable) v3) ; => T
(acet-alt-viewport) ; => 3
(equal (acet-viewport-next-pickable) v2) ; => T
(setvar "CVPORT" 2) ; => 2
; the viewport shows model space at half scale around (0 0)
(acet-ms-to-ps '(10 0 0)) ; => (10.0 5.0 0.0)
(acet-ps-to-ms '(10 5)) ; => (10.0 0.0 0.0)
(acet-ms-to-ps "x") ; => ; 错误: 参数类型错误: 二维/三维点: "x"
(acet-viewport-lock-set v2 T) ; => T
(logand 16384 (cdr (assoc 90 (entget v2)))) ; => 16384
(acet-viewport-lock-set v2 nil) ; => T
(logand 16384 (cdr (assoc 90 (entget v2)))) ; => 0
(acet-viewport-lock-set l1 T) ; => ; 错误: 参数值错误: <图元名: 21>

; --- the UCS command goes to the host, which has none here: refused
(acet-ucs-cmd '("_W")) ; => 未知命令“_.UCS”。按 F1 查看帮助。
; .. nil
(getvar "CMDACTIVE") ; => 0

; --- argument counts
(acet-ss-redraw s1) ; => ; 错误: 参数太少
(acet-ss-union) ; => ; 错误: 参数太少
(acet-str-format) ; => ; 错误: 参数太少
(acet-ms-to-ps) ; => ; 错误: 参数太少
(acet-ps-to-ms) ; => ; 错误: 参数太少
(acet-laytrans) ; => ; 错误: 参数太少
(acet-viewport-next-pickable 1) ; => ; 错误: 参数太多
(acet-currentviewport-ename 1) ; => ; 错误: 参数太多
(acet-viewport-lock-set v2) ; => ; 错误: 参数太少
(acet-ucs-cmd) ; => ; 错误: 参数太少
(acet-ent-geomextents) ; => ; 错误: 参数太少
(acet-ent-curvepoints) ; => ; 错误: 参数太少
(acdimenableupdate) ; => ; 错误: 参数太少
(acet-alt-viewport 1) ; => ; 错误: 参数太多

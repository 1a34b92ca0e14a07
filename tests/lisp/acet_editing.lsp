; Express tools, object editing and settings: one row per function with a
; real result on a small drawing made here, its argument-count error, and
; the edge cases that matter (the system-variable stack with nil sets, undo
; grouping when a group is already open, placeholders aborting the body).

; --- the library's settings: drawing, profile, fixed profile ---
(acet-setvar '("ACET-T1" (1 "a" 2.5))) ; => (1 "a" 2.5)
(acet-getvar '("acet-t1")) ; => (1 "a" 2.5)
(acet-getvar-dwg "ACET-T1") ; => (1 "a" 2.5)
(acet-setvar '("ONLYDWG" 7 1)) ; => 7
(list (acet-getvar-dwg "ONLYDWG") (acet-getvar-cprofile "ONLYDWG") (acet-getvar-fixed-profile "ONLYDWG")) ; => (7 nil nil)
(acet-setvar-cprofile "PRO" "p") ; => "p"
(acet-getvar-cprofile "PRO") ; => "p"
(acet-setvar-fixed-profile "FIX" 3) ; => 3
(acet-getvar-fixed-profile "FIX") ; => 3
(acet-setvar-dwg "D" '(1 2)) ; => (1 2)
(acet-getvar-dwg "D") ; => (1 2)
; the first place of the flags that holds the name wins
(acet-var-setvar "BOTH" "fix" 4) ; => "fix"
(acet-var-setvar "BOTH" "dwg" 1) ; => "dwg"
(acet-var-getvar "BOTH") ; => "dwg"
(acet-var-getvar "BOTH" 6) ; => "fix"
(acet-getvar '("NOWHERE")) ; => nil
(acet-getvar "ACET-T1") ; => ; 错误: 参数类型错误: listp "ACET-T1"
(acet-getvar) ; => ; 错误: 参数太少
(acet-setvar '("X" 1) 2) ; => ; 错误: 参数太多
(acet-getvar-dwg) ; => ; 错误: 参数太少
(acet-getvar-cprofile "A" 1) ; => ; 错误: 参数太多
(acet-getvar-fixed-profile) ; => ; 错误: 参数太少
(acet-setvar-dwg "A") ; => ; 错误: 参数太少
(acet-setvar-cprofile "A") ; => ; 错误: 参数太少
(acet-setvar-fixed-profile "A") ; => ; 错误: 参数太少
(acet-var-getvar) ; => ; 错误: 参数太少
(acet-var-setvar "A") ; => ; 错误: 参数太少

; --- system variables ---
(= (acet-full-dwgname) (strcat (getvar "DWGPREFIX") (getvar "DWGNAME"))) ; => T
(acet-full-dwgname 1) ; => ; 错误: 参数太多
(acet-set-cmdecho 0) ; => 1
(getvar "CMDECHO") ; => 0
(acet-set-cmdecho) ; => ; 错误: 参数太少

; the stack: each set saves the old values, restore takes the last set back
(acet-sysvar-set '("OSMODE" 0 "ORTHOMODE" 1)) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)))
(list (getvar "OSMODE") (getvar "ORTHOMODE")) ; => (0 1)
(acet-sysvar-set nil) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)) nil)
(acet-sysvar-set '("OSMODE")) ; => ((("OSMODE" . 4133) ("ORTHOMODE" . 0)) nil nil)
(acet-sysvar-restore) ; => nil
(acet-sysvar-restore) ; => nil
(acet-sysvar-restore) ; => (("OSMODE" . 4133) ("ORTHOMODE" . 0))
(list (getvar "OSMODE") (getvar "ORTHOMODE")) ; => (4133 0)
(acet-sysvar-restore) ; => nil
; a value the host refuses fails, and the set changed so far is still saved
(acet-sysvar-set '("OSMODE" 1 "CMDNAMES" "X")) ; => ; 错误:  变量设置被拒绝: CMDNAMES "X"
(getvar "OSMODE") ; => 1
(acet-sysvar-restore) ; => (("OSMODE" . 4133))
(getvar "OSMODE") ; => 4133
(acet-sysvar-set) ; => ; 错误: 参数太少
(acet-sysvar-restore 1) ; => ; 错误: 参数太多

; --- undo grouping through the UNDO command and UNDOCTL bit 8 ---
(acet-set-cmdecho 0)
(acet-undo-begin) ; => T
(logand 8 (getvar "UNDOCTL")) ; => 8
; a group already open is closed first, then a new one opened
(acet-undo-begin) ; => T
(logand 8 (getvar "UNDOCTL")) ; => 8
(progn (entmake '((0 . "LINE") (10 0 0 0) (11 1 0 0))) (command "_.CIRCLE" "0,0" "1") (princ)) ; =>
(acet-undo-end) ; => T
(logand 8 (getvar "UNDOCTL")) ; => 0
(acet-undo-end) ; => T
; one U takes the whole group back
(progn (command "_.U") (entlast)) ; => nil
(acet-undo-init) ; => 21
(logand 8 (getvar "UNDOCTL")) ; => 8
(acet-undo-restore) ; => T
(logand 8 (getvar "UNDOCTL")) ; => 0
(acet-undo-restore) ; => nil
(acet-undo-begin 1) ; => ; 错误: 参数太多
(acet-undo-end 1) ; => ; 错误: 参数太多
(acet-undo-init 1) ; => ; 错误: 参数太多
(acet-undo-restore 1) ; => ; 错误: 参数太多

; --- polylines ---
(setq pl (acet-lwpline-make '((0 0) (10 0) ((10 10) 1.0 0.5) (0 10)) T))
(acet-pline-segment-list pl) ; => (((0.0 0.0 0.0) (10.0 0.0 0.0) 0.0 0.0 0.0) ((10.0 0.0 0.0) (10.0 10.0 0.0) 0.0 0.0 0.0) ((10.0 10.0 0.0) (0.0 10.0 0.0) 1.0 0.5 0.5) ((0.0 10.0 0.0) (0.0 0.0 0.0) 0.0 0.0 0.0))
(acet-pline-is-2d pl) ; => T
(acet-pline-is-2d (entmakex '((0 . "LINE") (10 0 0 0) (11 1 0 0)))) ; => nil
(acet-plines-explode-width-data-get pl) ; => ((0.0 0.0) (0.0 0.0) (0.5 0.5) (0.0 0.0))
(equal (acet-plines-rebuild-apply-widths pl '((1 2))) pl) ; => T
(car (acet-plines-explode-width-data-get pl)) ; => (1.0 2.0)
(equal (acet-plines-rebuild-set-elevation pl 2.5) pl) ; => T
(cdr (assoc 38 (entget pl))) ; => 2.5
(acet-hatch-loop-make-data-get pl) ; => ((92 . 3) (72 . 1) (73 . 1) (93 . 4) (10 0.0 0.0) (42 . 0.0) (10 10.0 0.0) (42 . 0.0) (10 10.0 10.0) (42 . 1.0) (10 0.0 10.0) (42 . 0.0))
; exploded into lines and an arc, then joined back into one closed polyline
(setq parts (acet-plines-explode (ssadd pl)))
(list (sslength parts) (entget pl)) ; => (4 nil)
(mapcar '(lambda (i) (cdr (assoc 0 (entget (ssname parts i))))) '(0 1 2 3)) ; => ("LINE" "LINE" "ARC" "LINE")
(cdr (assoc 10 (entget (ssname parts 2)))) ; => (5.0 10.0 2.5)
(setq joined (acet-plines-rebuild parts))
(sslength joined) ; => 1
(setq pl (ssname joined 0))
(cdr (assoc 70 (entget pl))) ; => 1
(mapcar 'caddr (acet-pline-segment-list pl)) ; => (0.0 0.0 1.0 0.0)
; a segment list applied: the polyline becomes an open L
(equal (acet-pline-segment-list-apply pl '(((0 0) (5 0) 0.0) ((5 0) (5 5) 0.0))) pl) ; => T
(list (cdr (assoc 70 (entget pl))) (cdr (assoc 90 (entget pl)))) ; => (0 3)
(setq pls (acet-pline-make '(((0 0) (1 1)) ((2 2) (3 3) (4 2)) ((9 9)))))
(list (sslength pls) (cdr (assoc 90 (entget (ssname pls 1))))) ; => (2 3)
; a 2D heavy polyline reads the same way
(progn (entmake '((0 . "POLYLINE") (66 . 1) (10 0 0 0) (70 . 0))) (entmake '((0 . "VERTEX") (10 0 0 0) (42 . 1.0)))
       (entmake '((0 . "VERTEX") (10 4 0 0))) (entmake '((0 . "SEQEND"))) (setq hp (entlast)) (princ)) ; =>
(acet-pline-segment-list hp) ; => (((0.0 0.0 0.0) (4.0 0.0 0.0) 1.0 0.0 0.0))
(acet-pline-segment-list (entmakex '((0 . "LINE") (10 0 0 0) (11 1 0 0)))) ; => ; 错误: 参数类型错误: lentityp <图元名: 34>
(acet-lwpline-make '((0 0) "x")) ; => ; 错误: 参数类型错误: 二维/三维点: "x"
(acet-pline-is-2d) ; => ; 错误: 参数太少
(acet-pline-make) ; => ; 错误: 参数太少
(acet-pline-segment-list) ; => ; 错误: 参数太少
(acet-pline-segment-list-apply pl) ; => ; 错误: 参数太少
(acet-plines-explode) ; => ; 错误: 参数太少
(acet-plines-explode-width-data-get) ; => ; 错误: 参数太少
(acet-plines-rebuild) ; => ; 错误: 参数太少
(acet-plines-rebuild-apply-widths pl) ; => ; 错误: 参数太少
(acet-plines-rebuild-set-elevation pl) ; => ; 错误: 参数太少
(acet-lwpline-make) ; => ; 错误: 参数太少

; --- hatch loops ---
(setq c (entmakex '((0 . "CIRCLE") (10 0 0 0) (40 . 2.0))))
(acet-hatch-loop-make-data-get c) ; => ((92 . 1) (93 . 1) (72 . 2) (10 0.0 0.0) (40 . 2.0) (50 . 0.0) (51 . 360.0) (73 . 1))
(setq h (entmakex (append '((0 . "HATCH") (100 . "AcDbEntity") (100 . "AcDbHatch") (10 0 0 0) (210 0 0 1) (2 . "SOLID") (70 . 1) (71 . 0) (91 . 2))
                          '((92 . 2) (72 . 0) (73 . 1) (93 . 3) (10 0 0) (10 4 0) (10 0 4) (97 . 0))
                          '((92 . 1) (93 . 2) (72 . 1) (10 10 0) (11 14 0) (72 . 2) (10 12 0) (40 . 2.0) (50 . 0.0) (51 . 180.0) (73 . 1) (97 . 0))
                          '((75 . 0) (76 . 1) (98 . 0)))))
(setq loops (acet-hatch-loop-make h))
(sslength loops) ; => 2
(acet-pline-segment-list (ssname loops 0)) ; => (((0.0 0.0 0.0) (4.0 0.0 0.0) 0.0 0.0 0.0) ((4.0 0.0 0.0) (0.0 4.0 0.0) 0.0 0.0 0.0) ((0.0 4.0 0.0) (0.0 0.0 0.0) 0.0 0.0 0.0))
(mapcar 'caddr (acet-pline-segment-list (ssname loops 1))) ; => (0.0 1.0)
(cdr (assoc 0 (entget (acet-hatch-loopedge-make '((72 . 2) (10 0 0) (40 . 1.0) (50 . 0.0) (51 . 90.0) (73 . 1)))))) ; => "ARC"
(cdr (assoc 11 (entget (acet-hatch-loopedge-make '((72 . 1) (10 0 0) (11 1 1)))))) ; => (1.0 1.0 0.0)
(acet-hatch-loop-make c) ; => ; 错误: 参数类型错误: lentityp <图元名: 35>
(acet-hatch-loop-make) ; => ; 错误: 参数太少
(acet-hatch-loop-make-data-get) ; => ; 错误: 参数太少
(acet-hatch-loopedge-make) ; => ; 错误: 参数太少

; --- text justification ---
(acet-tjust-group-codes "mc") ; => ((72 . 1) (73 . 2))
(acet-tjust-group-codes "Nowhere") ; => nil
(setq tx (entmakex '((0 . "TEXT") (10 1 1 0) (40 . 1.0) (1 . "abc"))))
(acet-tjust-keyword tx) ; => "Left"
(acet-tjust-keyword '((0 . "MTEXT") (71 . 5))) ; => "MC"
(acet-tjust (ssadd tx) "Center") ; => 1
(list (acet-tjust-keyword tx) (cdr (assoc 11 (entget tx)))) ; => ("Center" (1.0 1.0 0.0))
(acet-tjust (ssadd tx) "Sideways") ; => ; 错误: 参数值错误: "Sideways"
(acet-tjust tx) ; => ; 错误: 参数太少
(acet-tjust-group-codes) ; => ; 错误: 参数太少
(acet-tjust-keyword) ; => ; 错误: 参数太少

; --- UCS: the host keeps the world UCS, a different one is refused (nil) ---
(acet-ucs-get) ; => ((0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0))
(acet-ucs-get "NONE") ; => nil
(acet-ucs-set '((0 0 0) (1 0 0) (0 1 0))) ; => T
(acet-ucs-set '((5 0 0) (1 0 0) (0 1 0))) ; => nil
(acet-ucs-set-z '(0 0 1) '(0 0 0)) ; => T
(acet-ucs-set-z '(0 0 0)) ; => ; 错误: 参数值错误: (0 0 0)
(acet-ucs-to-object tx) ; => nil
(acet-ucs-capture-viewports) ; => ((2 (0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0)))
(acet-ucs-get 1 2) ; => ; 错误: 参数太多
(acet-ucs-set) ; => ; 错误: 参数太少
(acet-ucs-set-z) ; => ; 错误: 参数太少
(acet-ucs-to-object) ; => ; 错误: 参数太少
(acet-ucs-capture-viewports 1) ; => ; 错误: 参数太多
(acet-point-flat '(1 2 3)) ; => (1.0 2.0 0.0)
(acet-point-flat '(1 2 3) 0 1) ; => (1.0 2.0 0.0)
(acet-point-flat) ; => ; 错误: 参数太少

; --- tables ---
(command "_.-LAYER" "_N" "KEEP,GONE" "_LO" "KEEP" "")
(acet-table-name-list "layer") ; => ("0" "KEEP" "GONE")
(acet-table-name-list '("LAYER" 4)) ; => ("0" "GONE")
(acet-table-purge "LAYER" "GONE") ; => Deleting layer "GONE".
; .. ("GONE")
(acet-table-name-list "LAYER") ; => ("0" "KEEP")
(acet-table-purge "VIEW" "*") ; => nil
(acet-table-name-list) ; => ; 错误: 参数太少
(acet-table-purge "LAYER") ; => ; 错误: 参数太少

; --- extended data and general properties ---
(setq ln (entmakex '((0 . "LINE") (8 . "KEEP") (10 0 0 0) (11 10 0 0))))
(acet-xdata-set ln "ACET-TEST" '((1000 . "hi") (1070 . 3))) ; => T
(acet-xdata-get ln "acet-test") ; => ((1000 . "hi") (1070 . 3))
(acet-xdata-get ln "OTHER") ; => nil
(acet-general-props-get ln) ; => ("KEEP" 256 "BYLAYER" 1.0 -1 0.0)
(acet-general-props-set ln '("0" 1 nil 2.0)) ; => T
(acet-general-props-get-pairs ln) ; => ((8 . "0") (62 . 1) (6 . "BYLAYER") (48 . 2.0) (370 . -1) (39 . 0.0))
(acet-general-props-set-pairs ln '((62 . 3) (370 . 25) (10 5 5 5))) ; => T
(acet-general-props-get ln) ; => ("0" 3 "BYLAYER" 2.0 25 0.0)
(cdr (assoc 10 (entget ln))) ; => (0.0 0.0 0.0)
(acet-r12-dxf-convert '((-1 . 1) (0 . "LINE") (5 . "2A") (100 . "AcDbEntity") (330 . 2) (8 . "0"))) ; => ((-1 . 1) (0 . "LINE") (8 . "0"))
(acet-xdata-get ln) ; => ; 错误: 参数太少
(acet-xdata-set ln "A") ; => ; 错误: 参数太少
(acet-general-props-get) ; => ; 错误: 参数太少
(acet-general-props-get-pairs) ; => ; 错误: 参数太少
(acet-general-props-set ln) ; => ; 错误: 参数太少
(acet-general-props-set-pairs ln) ; => ; 错误: 参数太少
(acet-r12-dxf-convert) ; => ; 错误: 参数太少

; --- groups, explode, commands ---
(setq g (acet-group-make-anon (list ln tx) "pair"))
(mapcar '(lambda (c) (cdr (assoc c (entget g)))) '(0 300 70)) ; => ("GROUP" "pair" 1)
(equal (cdr (assoc -1 (dictsearch (cdr (assoc -1 (dictsearch (namedobjdict) "ACAD_GROUP"))) "*A1"))) g) ; => T
(acet-group-make-anon nil) ; => nil
(progn (entmake '((0 . "BLOCK") (2 . "BX") (10 0 0 0) (70 . 0))) (entmake '((0 . "LINE") (10 0 0 0) (11 1 0 0)))
       (entmake '((0 . "CIRCLE") (10 0 0 0) (40 . 1.0))) (entmake '((0 . "ENDBLK"))) (princ)) ; =>
(setq bx (entmakex '((0 . "INSERT") (2 . "BX") (10 5 5 0))))
(setq ex (acet-explode bx))
(list (sslength ex) (entget bx)) ; => (2 nil)
(cdr (assoc 10 (entget (ssname ex 1)))) ; => (5.0 5.0 0.0)
(acet-safe-command T nil '("_.LINE" "0,0" "3,4" "")) ; => T
(cdr (assoc 11 (entget (entlast)))) ; => (3.0 4.0 0.0)
(getvar "CMDECHO") ; => 0
(acet-group-make-anon) ; => ; 错误: 参数太少
(acet-explode) ; => ; 错误: 参数太少
(acet-safe-command T nil) ; => ; 错误: 参数太少

; --- the rest ---
(acet-rtod pi) ; => 180.0
(acet-rtod) ; => ; 错误: 参数太少
(acet-util-ver) ; => 1.0
(acet-util-ver 1) ; => ; 错误: 参数太多
(acet-spinner) ; => T
(acet-spinner 1) ; => ; 错误: 参数太多
(acet-temp-segment '(0 0) '(1 1)) ; => nil
(acet-temp-segment '(0 0)) ; => ; 错误: 参数太少
(acet-pref-supportpath-list) ; => ("$FIXTURES/")
(acet-pref-supportpath-list 1) ; => ; 错误: 参数太多
(acet-pspace-viewport-ename) ; => nil
(acet-pspace-viewport-ename 1) ; => ; 错误: 参数太多
(acet-go-to-express-page 1) ; => ; 错误: 参数太多

; --- placeholders: the message, then nothing after the call runs ---
(progn (setq after nil) (acet-ucs-restore-viewports) (setq after T)) ; => Function Not Implemented.
after ; => nil
(progn (acet-xref-cproject-path 1 2) (setq after T)) ; => Function Not Implemented.
(progn (acet-ucs-sacet-z) (setq after T)) ; => Function Not Implemented.
after ; => nil

; --- a program using the undo, system-variable, selection-set and
; polyline helpers together, as programs in the field are written ---
(progn (command "_.ERASE" "_ALL" "") (setvar "CLAYER" "0") (setvar "OSMODE" 4133) (princ)) ; =>
(defun c:frames (/ made parts joined)
  (acet-undo-begin)
  (acet-sysvar-set '("CMDECHO" 0 "OSMODE" 0 "CLAYER" "KEEP"))
  ;; two closed frames, exploded into their edges, the edges of the first
  ;; frame picked by a window and joined back
  (setq made (acet-pline-make '(((0 0) (4 0) (4 4) (0 4)) ((10 0) (14 0) (14 4))) T))
  (setq parts (acet-plines-explode made))
  (setq joined (acet-plines-rebuild (acet-list-to-ss (list (ssname parts 0) (ssname parts 1) (ssname parts 2) (ssname parts 3)))))
  (acet-sysvar-restore)
  (acet-undo-end)
  (list (sslength made) (sslength parts) (sslength joined)))
(c:frames) ; => (2 7 1)
(list (getvar "OSMODE") (getvar "CLAYER") (logand 8 (getvar "UNDOCTL"))) ; => (4133 "0" 0)
; the drawing: the joined frame (closed, on KEEP) and the three edges of the other
(setq all (ssget "_X"))
(sslength all) ; => 4
(mapcar '(lambda (e) (list (cdr (assoc 0 e)) (cdr (assoc 8 e)))) (mapcar 'entget (list (ssname all 0) (ssname all 1) (ssname all 2) (ssname all 3)))) ; => (("LINE" "KEEP") ("LINE" "KEEP") ("LINE" "KEEP") ("LWPOLYLINE" "KEEP"))
(mapcar 'car (acet-pline-segment-list (entlast))) ; => ((0.0 0.0 0.0) (4.0 0.0 0.0) (4.0 4.0 0.0) (0.0 4.0 0.0))
; one U takes the whole program back
(progn (command "_.U") (ssget "_X")) ; => nil

; --- the error-mode built-ins registered in this group ---
(*push-error-using-stack*) ; => T
(*push-error-using-command* 1) ; => ; 错误: 参数太多

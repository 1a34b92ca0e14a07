; COMMAND, VL-CMDF and INITCOMMANDVERSION driving the host's command
; processor, checked through the drawing the commands leave and through
; undo taking it back.
(setvar "CMDECHO" 0)
(defun g (code e) (cdr (assoc code (entget e))))
(defun n (/ s) (if (setq s (ssget "X")) (sslength s) 0))
(defun types (/ s i out)
  (setq i 0 s (ssget "X"))
  (if s (repeat (sslength s) (setq out (cons (g 0 (ssname s i)) out) i (1+ i))))
  (reverse out))

; drawing commands: each value one argument; "" is Enter
(command "_.LINE" '(0 0) '(10 0) '(10 10) "") ; => nil
(list (n) (g 10 (entlast)) (g 11 (entlast))) ; => (2 (10.0 0.0 0.0) (10.0 10.0 0.0))
(command "._line" '(0 0) "5,0" "@0,5" "_c") ; => nil
(list (n) (g 11 (entlast)) (getvar "LASTPOINT")) ; => (5 (0.0 0.0 0.0) (0.0 0.0 0.0))
(command "_.ERASE" "_ALL" "") ; => nil
(mapcar '(lambda (args) (apply 'command (cons "_.CIRCLE" args)) (list (g 10 (entlast)) (g 40 (entlast))))
  '(((1 2) 3) ((0 0) "_D" 6) ("_2P" (0 0) (4 0)) ("_3P" (1 0) (0 1) (-1 0))))
; => (((1.0 2.0 0.0) 3.0) ((0.0 0.0 0.0) 3.0) ((2.0 0.0 0.0) 2.0) ((0.0 0.0 0.0) 1.0))
; arcs run counter-clockwise from their start angle, whichever way they were given
(mapcar '(lambda (args) (apply 'command (cons "_.ARC" args)) (list (g 10 (entlast)) (g 50 (entlast)) (g 51 (entlast))))
  '(((1 0) (0 1) (-1 0)) ((-1 0) (0 1) (1 0)) ((2 0) "_C" (0 0) (0 5))))
; => (((0.0 0.0 0.0) 0.0 180.0) ((0.0 0.0 0.0) 0.0 180.0) ((0.0 0.0 0.0) 0.0 90.0))
(command "_.PLINE" '(0 0) '(10 0) "_A" '(10 10) "_L" '(0 10) "_C") ; => nil
(vl-remove-if-not '(lambda (p) (member (car p) '(70 10 42))) (entget (entlast)))
; => ((70 . 1) (10 0.0 0.0) (42 . 0.0) (10 10.0 0.0) (42 . 1.0) (10 10.0 10.0) (42 . 0.0) (10 0.0 10.0) (42 . 0.0))
; exploded, a bulge becomes an arc and the closing segment a line
(command "_.EXPLODE" "_L" "") ; => nil
(setq a (ssname (ssget "X" '((0 . "ARC") (40 . 5.0))) 0))
(list (g 50 a) (g 51 a) (g 0 (entlast)) (g 10 (entlast)) (g 11 (entlast))) ; => (270.0 90.0 "LINE" (0.0 10.0 0.0) (0.0 0.0 0.0))
(command "_.PLINE" '(0 0) "_W" 1 "" '(5 0) "") ; => nil
(g 43 (entlast)) ; => 1.0
(command "_.RECTANG" '(1 1) '(4 3)) ; => nil
(vl-remove-if-not '(lambda (p) (member (car p) '(70 10))) (entget (entlast)))
; => ((70 . 1) (10 1.0 1.0) (10 4.0 1.0) (10 4.0 3.0) (10 1.0 3.0))
(command "_.POINT" '(3 4 5) "_.TEXT" "_J" "_MC" '(2 2) 2.5 45 "Hello world") ; => nil
(list (g 1 (entlast)) (g 40 (entlast)) (g 50 (entlast)) (g 72 (entlast)) (g 73 (entlast)) (g 11 (entlast)))
; => ("Hello world" 2.5 45.0 1 2 (2.0 2.0 0.0))

; new entities take the current layer, colour and linetype
(command "_.-LAYER" "_M" "WALLS" "_C" "_red" "" "") ; => nil
(list (getvar "CLAYER") (g 62 (tblobjname "LAYER" "WALLS"))) ; => ("WALLS" 1)
(setvar "CECOLOR" "3") ; => "3"
(command "_.-LINETYPE" "_L" "DASHED,HID*" "" "_S" "HIDDEN" "") ; => Linetype "DASHED" loaded.
; .. Linetype "HIDDEN" loaded.
; .. Linetype "HIDDEN2" loaded.
; .. nil
(mapcar '(lambda (lt) (g 73 (tblobjname "LTYPE" lt))) '("DASHED" "HIDDEN" "HIDDEN2")) ; => (2 2 2)
(command "_.LINE" '(0 0) '(1 1) "") ; => nil
(mapcar '(lambda (c) (g c (entlast))) '(8 62 6)) ; => ("WALLS" 3 "HIDDEN")
(setvar "CECOLOR" "BYLAYER") ; => "BYLAYER"
(setvar "CELTYPE" "ByLayer") ; => "ByLayer"
(command "_.-LAYER" "_S" "0" "_OFF" "W*" "_F" "WALLS" "_LO" "WALLS" "") ; => nil
(list (g 62 (tblobjname "LAYER" "WALLS")) (g 70 (tblobjname "LAYER" "WALLS"))) ; => (-1 5)
; objects on a locked layer are left out of an editing command's selection
(command "_.ERASE" (entlast) "") ; => nil
(g 8 (entlast)) ; => "WALLS"
(command "_.-LAYER" "_U" "*" "_T" "*" "_ON" "*" "") ; => nil
(list (g 62 (tblobjname "LAYER" "WALLS")) (g 70 (tblobjname "LAYER" "WALLS"))) ; => (1 0)

; editing commands
(command "_.ERASE" "_ALL" "") ; => nil
(command "_.CIRCLE" '(10 10) 1) ; => nil
(setq c (entlast))
(command "_.MOVE" c "" '(0 0) '(5 5)) ; => nil
(g 10 c) ; => (15.0 15.0 0.0)
(command "_.COPY" c "" '(0 0) '(1 0) '(2 0) "") ; => nil
(n) ; => 3
(command "_.ROTATE" c "" '(0 0) 90 "_.SCALE" c "" '(0 0) 2) ; => nil
(list (g 10 c) (g 40 c)) ; => ((-30.0 30.0 0.0) 2.0)
(command "_.MIRROR" c "" '(0 0) '(0 1) "_N") ; => nil
(list (n) (g 10 c) (g 10 (entlast))) ; => (4 (-30.0 30.0 0.0) (30.0 30.0 0.0))
(command "_.CHPROP" "_L" "" "_C" "_BYBLOCK" "_LA" "WALLS" "_LT" "DASHED" "_S" 2 "") ; => nil
(mapcar '(lambda (k) (g k (entlast))) '(62 8 6 48)) ; => (0 "WALLS" "DASHED" 2.0)
; windows and crossings by two corners
(command "_.ERASE" "_W" '(-40 20) '(-20 40) "_C" '(14.9 14.9) '(15.1 15.1) "") ; => nil
(n) ; => 2
; R removes from the selection; a polyline's points follow the transform
(command "_.ERASE" "_ALL" "") ; => nil
(command "_.PLINE" '(0 0) '(2 0) '(2 2) "" "_.CIRCLE" '(0 0) 1) ; => nil
(setq p (entnext) ci (entlast))
(command "_.MOVE" "_ALL" "_R" p "" '(0 0) '(1 1) "_.SCALE" "_P" "_A" p "" '(1 1) 2) ; => nil
(list (g 10 ci) (g 40 ci) (vl-remove-if-not '(lambda (x) (= (car x) 10)) (entget p)))
; => ((1.0 1.0 0.0) 2.0 ((10 -1.0 -1.0) (10 3.0 -1.0) (10 3.0 3.0)))

; blocks: INSERT asks for the attributes the definition holds; EXPLODE
(entmake '((0 . "BLOCK") (2 . "TAG") (10 0 0 0) (70 . 2)))
(entmake '((0 . "LINE") (8 . "0") (10 0 0 0) (11 1 0 0)))
(entmake '((0 . "ATTDEF") (10 0 1 0) (40 . 1) (1 . "none") (2 . "ID") (3 . "Number") (70 . 0)))
(entmake '((0 . "ENDBLK")))
(command "_.-INSERT" "TAG" '(10 10) 2 "" 90 "A-7") ; => nil
(setq i (entlast))
(list (g 41 i) (g 42 i) (g 50 i) (g 1 (entnext i)) (g 10 (entnext i))) ; => (2.0 2.0 90.0 "A-7" (8.0 10.0 0.0))
(command "_.EXPLODE" i "") ; => nil
(list (g 0 (entlast)) (g 8 (entlast)) (g 10 (entlast)) (g 11 (entlast))) ; => ("LINE" "0" (10.0 10.0 0.0) (10.0 12.0 0.0))
(command "_.INSERT" "NOSUCH") ; => Block "NOSUCH" not found.
; .. nil

; undo: U takes back the last command; a group is one step; BACK stops at a mark
(command "_.ERASE" "_ALL" "") ; => nil
(command "_.CIRCLE" '(0 0) 1) ; => nil
(setq c (entlast))
(command "_.MOVE" c "" '(0 0) '(5 5) "_.CHPROP" c "" "_C" 1 "") ; => nil
(list (g 10 c) (g 62 c)) ; => ((5.0 5.0 0.0) 1)
(command "_.U") ; => nil
(list (g 10 c) (g 62 c)) ; => ((5.0 5.0 0.0) nil)
(command "U") ; => nil
(g 10 c) ; => (0.0 0.0 0.0)
; a current layer a command set goes back with the layer it made
(command "_.-LAYER" "_M" "NEWL" "" "_.U") ; => nil
(list (getvar "CLAYER") (tblsearch "LAYER" "NEWL")) ; => ("0" nil)
(getvar "UNDOCTL") ; => 21
(command "_.UNDO" "_BEGIN") ; => nil
(getvar "UNDOCTL") ; => 29
(command "_.LINE" '(0 0) '(1 1) "" "_.ERASE" c "" "_.-LAYER" "_N" "TEMP" "") ; => nil
(entmake '((0 . "POINT") (10 1 2 3)))
(command "_.UNDO" "_E") ; => nil
(list (getvar "UNDOCTL") (types) (null (tblsearch "LAYER" "TEMP"))) ; => (21 ("LINE" "POINT") nil)
(command "_.U") ; => nil
(list (types) (null (tblsearch "LAYER" "TEMP"))) ; => (("CIRCLE") T)
(command "_.UNDO" "_M") ; => nil
(getvar "UNDOMARKS") ; => 1
(command "_.CIRCLE" '(2 2) 1 "_.CIRCLE" '(3 3) 1 "_.ERASE" c "") ; => nil
(types) ; => ("CIRCLE" "CIRCLE")
(command "_.UNDO" "_BACK") ; => nil
(list (types) (getvar "UNDOMARKS") (g 10 c)) ; => (("CIRCLE") 0 (0.0 0.0 0.0))
(command "_.LINE" '(0 0) '(1 0) "" "_.LINE" '(0 0) '(0 1) "" "_.UNDO" 2) ; => nil
(types) ; => ("CIRCLE")
(command "_.UNDO" "_Control" "_None" "_.LINE" '(0 0) '(1 0) "") ; => nil
(list (getvar "UNDOCTL") (progn (command "_.U") (types))) ; => Undo is disabled (UNDO Control None).
; .. (20 ("CIRCLE" "LINE"))
(command "_.UNDO" "_Control" "_All") ; => nil
; dictionary entries a program adds, renames and removes go back with their step
(setq xr (entmakex '((0 . "XRECORD") (100 . "AcDbXrecord") (1 . "kept"))))
(command "_.UNDO" "_BEGIN") ; => nil
(dictadd (namedobjdict) "RAVN_A" xr)
(dictrename (namedobjdict) "RAVN_A" "RAVN_B")
(command "_.UNDO" "_E") ; => nil
(list (null (dictsearch (namedobjdict) "RAVN_A")) (cdr (assoc 1 (dictsearch (namedobjdict) "RAVN_B")))) ; => (T "kept")
(command "_.U") ; => nil
(list (dictsearch (namedobjdict) "RAVN_A") (dictsearch (namedobjdict) "RAVN_B")) ; => (nil nil)
(dictadd (namedobjdict) "RAVN_C" xr)
(command "_.UNDO" "_BEGIN") ; => nil
(dictremove (namedobjdict) "RAVN_C")
(command "_.UNDO" "_E" "_.U") ; => nil
(cdr (assoc 1 (dictsearch (namedobjdict) "RAVN_C"))) ; => "kept"

; a command stays active when the values run out; the next COMMAND goes on
(command "_.LINE" '(0 0)) ; => nil
(list (getvar "CMDACTIVE") (getvar "CMDNAMES")) ; => (1 "LINE")
(command '(7 7) "") ; => nil
(list (getvar "CMDACTIVE") (getvar "CMDNAMES") (g 11 (entlast))) ; => (0 "" (7.0 7.0 0.0))
; (COMMAND) and a nil argument cancel what is active
(command "_.LINE" '(0 0) nil "_.CIRCLE" '(0 0) 4) ; => *Cancel*
; .. nil
(list (getvar "CMDACTIVE") (g 0 (entlast))) ; => (0 "CIRCLE")
(command "_.LINE" '(0 0)) ; => nil
(command) ; => *Cancel*
; .. nil
(getvar "CMDACTIVE") ; => 0
; PAUSE hands one value to the user
;; stdin: 20,20
(command "_.LINE" '(0 0) pause "") ; => Specify next point or [Undo]:
; .. nil
(g 11 (entlast)) ; => (20.0 20.0 0.0)

; a value a command cannot use cancels it and unwinds the program
(defun *error* (msg) (princ (strcat "caught: " msg)) (princ))
(command "_.LINE" '(0 0) "nowhere" '(1 1) "") ; => Invalid point.
; .. *Cancel*
; .. caught: 函数被取消
(setq *error* nil)
(getvar "CMDACTIVE") ; => 0
(command "NOSUCHCOMMAND") ; => 未知命令“NOSUCHCOMMAND”。按 F1 查看帮助。
; .. ; 错误: 函数被取消
; a list that is neither a point nor an entity selection is an empty request
(command "_.LINE" '(0 0) (list 'a)) ; => *Cancel*
; .. nil
(command "_.LINE" 'ABC) ; => ; 错误: 参数值错误:  命令: ABC
(command) ; => *Cancel*
; .. nil
; integers keep their low 32 bits
(command "_.SETVAR" "USERI1" 4294967299) ; => nil
(getvar "USERI1") ; => 3
(vl-cmdf "_.SETVAR" "USERI2" -4294967291) ; => T
(getvar "USERI2") ; => 5

; VL-CMDF checks every value before the host sees any
(setq before (n))
(vl-cmdf "_.LINE" '(0 0) 'ABC "") ; => ; 错误: 无效的数据类型或数据溢出: ABC
(vl-cmdf "_.CIRCLE" T) ; => ; 错误: 应用程序错误: 命令输入时发送的类型无效
(vl-cmdf "_.CIRCLE" nil) ; => ; 错误: 应用程序错误: 命令输入时发送的类型无效
(vl-cmdf "_.LINE" '(0 0) '(1 2 3 4) "") ; => ; 错误: 应用程序错误: 图元/点表无效。
(vl-cmdf "_.LINE" '(0 0) '(1 (2 X)) "") ; => ; 错误: 无效的数据类型或数据溢出: X
(list (getvar "CMDACTIVE") (= before (n))) ; => (0 T)
(vl-cmdf "_.LINE" '(0 0) (list (entlast) '(3 3)) "") ; => T
(g 11 (entlast)) ; => (3.0 3.0 0.0)
(vl-cmdf "_.LINE" '(0 0) "nowhere") ; => Invalid point.
; .. *Cancel*
; .. nil
(vl-cmdf) ; => T

(initcommandversion) ; => T
(initcommandversion 2.9) ; => T
(initcommandversion '(1 Q)) ; => ; 错误: 无效的数据类型或数据溢出: Q

; the rest: SETVAR, ZOOM and friends, PURGE, file commands
(command "_.SETVAR" "TEXTSIZE" 7 "_.ZOOM" "_E" "_.ZOOM" '(0 0) '(9 9) "_.REGEN" "_.REDRAW") ; => nil
(list (getvar "TEXTSIZE") (getvar "CMDACTIVE")) ; => (7.0 0)
(command "_.-LAYER" "_N" "UNUSED1,UNUSED2" "") ; => nil
(command "_.PURGE" "_LA" "UNUSED*" "_N") ; => Deleting layer "UNUSED1".
; .. Deleting layer "UNUSED2".
; .. nil
(list (tblsearch "LAYER" "UNUSED1") (null (tblsearch "LAYER" "WALLS"))) ; => (nil nil)
(command "_.U") ; => nil
(null (tblsearch "LAYER" "UNUSED2")) ; => nil
(command "_.SAVEAS" "drawn") ; => Saved drawn.dxf.
; .. nil
(null (findfile "drawn.dxf")) ; => nil
; INSERT of a name that is no block but a drawing file defines the block
; from the file's model space
(setq count (n))
(command "_.-INSERT" "drawn" '(100 0) "" "" 0) ; => nil
(list (g 0 (entlast)) (g 2 (entlast)) (= (n) (1+ count)) (= (type (cdr (assoc -2 (tblsearch "BLOCK" "drawn")))) 'ENAME))
; => ("INSERT" "drawn" T T)
(command "_.U") ; => nil
(list (= (n) count) (tblsearch "BLOCK" "drawn")) ; => (T nil)

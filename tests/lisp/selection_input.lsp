; Interactive selection answered as a user types at "Select objects:", the
; nesting information of ":N" picks, and selection in the current layout.
(entmake '((0 . "LINE") (10 0 0) (11 10 0)))
(setq ln (entlast))
(entmake '((0 . "CIRCLE") (10 20 0) (40 . 5)))
(setq ci (entlast))
(entmake '((0 . "LINE") (10 40 0) (11 50 0)))
(setq l2 (entlast))
(defun names (ss / i out)
  (setq i 0)
  (if ss (repeat (sslength ss) (setq out (cons (ssname ss i) out) i (1+ i))))
  (reverse out))
(defun same (ss lst) (equal (names ss) lst))

; a pick, a window, then removing by a pick; Enter ends
;; stdin: 5,0
;; stdin: _w
;; stdin: 14,-6
;; stdin: 26,6
;; stdin: R
;; stdin: 5,0
;; stdin:
(same (ssget) (list ci)) ; => Select objects:
; .. 1 found
; .. Select objects:
; .. Specify first corner:
; .. Specify opposite corner:
; .. 1 found
; .. Select objects:
; .. Remove objects:
; .. 1 found, 1 removed, 1 total
; .. Remove objects:
; .. T

; a pick in empty space opens a window: to the right wholly inside, to the
; left crossing; a repeated member is counted as a duplicate
;; stdin: -5,-5
;; stdin: 11,1
;; stdin: 60,1
;; stdin: 45,-1
;; stdin: 5,0
;; stdin:
(same (ssget) (list ln l2)) ; => Select objects:
; .. Specify opposite corner:
; .. 1 found
; .. Select objects:
; .. Specify opposite corner:
; .. 1 found
; .. Select objects:
; .. 1 found (1 duplicate), 2 total
; .. Select objects:
; .. T

; polygons and fences take points until Enter, "U" takes one back; ALL, L,
; P, A; the filter applies to every step; a wrong answer is asked again
;; stdin: cp
;; stdin: 15,-1
;; stdin: 99,99
;; stdin: u
;; stdin: 45,-1
;; stdin: 45,1
;; stdin:
;; stdin: nonsense
;; stdin:
(same (ssget '((0 . "LINE"))) (list l2)) ; => Select objects:
; .. First polygon point:
; .. Specify endpoint of line or [Undo]:
; .. Specify endpoint of line or [Undo]:
; .. Specify endpoint of line or [Undo]:
; .. Specify endpoint of line or [Undo]:
; .. Specify endpoint of line or [Undo]:
; .. 1 found
; .. Select objects:
; .. *Invalid selection*
; .. Expects a point or Window/Crossing/WPolygon/CPolygon/Fence/ALL/Last/Previous/Group/Add/Remove
; .. Select objects:
; .. T
;; stdin: F
;; stdin: 5,-1
;; stdin: 5,1
;; stdin: 20,0
;; stdin:
;; stdin: R
;; stdin: L
;; stdin: A
;; stdin: P
;; stdin:
(same (ssget) (list ln ci l2)) ; => Select objects:
; .. Specify first fence point:
; .. Specify next fence point or [Undo]:
; .. Specify next fence point or [Undo]:
; .. Specify next fence point or [Undo]:
; .. 2 found
; .. Select objects:
; .. Remove objects:
; .. 1 found, 0 removed, 2 total
; .. Remove objects:
; .. Select objects:
; .. 1 found
; .. Select objects:
; .. T
;; stdin: all
;; stdin:
(sslength (ssget)) ; => Select objects:
; .. 3 found
; .. Select objects:
; .. 3

; ":S" ends after the first selection that finds something; nothing
; selected is nil; end of input and "^C" cancel
;; stdin: 100,100
;; stdin: 101,101
;; stdin: 20,5
(same (ssget "_:S") (list ci)) ; => Select objects:
; .. Specify opposite corner:
; .. 0 found
; .. Select objects:
; .. 1 found
; .. T
;; stdin:
(ssget) ; => Select objects:
; .. nil
;; stdin: 5,0
;; stdin: ^C
(ssget) ; => Select objects:
; .. 1 found
; .. Select objects:
; .. ; 错误: 函数被取消
;; stdin: W
;; stdin: 0,0
(ssget) ; => Select objects:
; .. Specify first corner:
; .. Specify opposite corner:
; .. ; 错误: 函数被取消

; groups by name, asked for by "G"
(setq grp (entmakex (list '(0 . "GROUP") '(100 . "AcDbGroup") '(300 . "pair") '(70 . 0) '(71 . 1) (cons 340 ln) (cons 340 l2))))
(dictadd (cdr (assoc -1 (dictsearch (namedobjdict) "ACAD_GROUP"))) "PAIR" grp)
;; stdin: pair
(same (ssget "G") (list ln l2)) ; => Enter group name:
; .. T
;; stdin: G
;; stdin: PAIR
;; stdin:
(same (ssget '((-4 . ">,*,*") (10 30 0 0))) (list l2)) ; => Select objects:
; .. Enter group name:
; .. 1 found
; .. Select objects:
; .. T
;; stdin: nogroup
(ssget "G") ; => Enter group name:
; .. nil

; ":N" picks into block references: the member is the outer reference, its
; information names the entity picked inside, the transform of its block
; and the references it lies in (innermost first)
(entmake '((0 . "BLOCK") (2 . "BOLT") (70 . 0) (10 0 0 0)))
(entmake '((0 . "CIRCLE") (10 0 0 0) (40 . 1)))
(entmake '((0 . "LINE") (10 -1 0 0) (11 1 0 0)))
(entmake '((0 . "ENDBLK")))
(entmake '((0 . "BLOCK") (2 . "PLATE") (70 . 0) (10 0 0 0)))
(entmake '((0 . "INSERT") (2 . "BOLT") (10 10 0 0) (50 . 90)))
(entmake '((0 . "ENDBLK")))
(entmake '((0 . "INSERT") (2 . "PLATE") (10 100 100 0) (41 . 2) (42 . 2) (43 . 2)))
(setq plate (entlast))
(setq bolt (cdr (assoc -2 (tblsearch "BLOCK" "PLATE"))))
(setq bolt-circle (cdr (assoc -2 (tblsearch "BLOCK" "BOLT"))))
; the bolt's circle is at (120,100) with radius 2; pick its top
(setq s (ssget ":N" '(120 102)))
(same s (list plate)) ; => T
(setq info (car (ssnamex s 0)))
(list (car info) (eq (cadr info) plate) (cadddr info)) ; => (1 T (0 (120.0 102.0 0.0)))
(setq nest (nth 4 info))
(eq (car nest) bolt-circle) ; => T
(mapcar '(lambda (r) (mapcar '(lambda (x) (atof (rtos x 2 6))) r)) (cadr nest))
; => ((0.0 2.0 0.0) (-2.0 0.0 0.0) (0.0 0.0 2.0) (120.0 100.0 0.0))
(equal (caddr nest) (list bolt plate)) ; => T
; without ":N" the information stops at the pick point
(length (car (ssnamex (ssget '(120 102))))) ; => 4

; the current layout: CTAB chooses the space, new entities go to it and a
; selection without "X" looks there only
(setvar "CTAB" "layout1") ; => "layout1"
(list (getvar "TILEMODE") (getvar "CVPORT")) ; => (0 1)
(entmake '((0 . "LINE") (10 0 0) (11 10 0)))
(setq pl (entlast))
(cdr (assoc 67 (entget pl))) ; => 1
(same (ssget "X" '((410 . "Layout1"))) (list pl)) ; => T
(same (ssget "C" '(4 -1) '(6 1)) (list pl)) ; => T
(same (ssget "X" '((0 . "LINE") (10 0 0 0))) (list ln pl)) ; => T
(setvar "CTAB" "Model") ; => "Model"
(list (getvar "TILEMODE") (getvar "CVPORT")) ; => (1 2)
(same (ssget "C" '(4 -1) '(6 1)) (list ln)) ; => T
(setvar "TILEMODE" 0) ; => 0
(getvar "CTAB") ; => "Layout1"
(entmake '((0 . "CIRCLE") (10 0 0) (40 . 1)))
(same (ssget "X" '((410 . "Layout1") (0 . "CIRCLE"))) (list (entlast))) ; => T
(setvar "TILEMODE" 1) ; => 1
(getvar "CTAB") ; => "Model"
(setvar "CTAB" "Layout9") ; => ; 错误:  变量设置被拒绝: CTAB "Layout9"

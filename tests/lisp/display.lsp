; The screen, transient graphics, menus, text boxes, viewports, point
; geometry, help and colour choice: results and argument rules.

;; --- Command line and screens ---
(prompt "Pick a point") ; => Pick a point
; .. nil
(alert "Disk full") ; => ** Alert ** Disk full
; .. nil
(prompt 5) ; => ; 错误: 参数类型错误: stringp 5
(list (textscr) (graphscr) (textpage)) ; => (nil nil nil)
(textscr 1) ; => ; 错误: 参数太多
(grclear) ; => nil
(grclear 1) ; => ; 错误: 参数太多

;; --- REDRAW ---
(entmake '((0 . "LINE") (10 0 0) (11 1 1)))
(setq ln (entlast))
(mapcar '(lambda (m) (redraw ln m)) '(1 2 3 4 -1)) ; => (nil nil nil nil nil)
(list (redraw) (redraw ln)) ; => (nil nil)
(redraw 5) ; => ; 错误: 参数类型错误: lentityp 5
(redraw ln "1") ; => ; 错误: 参数类型错误: fixnump "1"
(redraw ln 1.0) ; => ; 错误: 参数类型错误: fixnump 1.0
(redraw ln 1 2) ; => ; 错误: 参数太多

;; --- GRDRAW, GRVECS, GRTEXT ---
(grdraw '(0 0) '(5 5 0) 1) ; => nil
(grdraw '(0 0) '(5 5) -1 1) ; => nil
(grdraw '(0 0) 5 1) ; => ; 错误: 参数类型错误: 二维/三维点: 5
(grdraw '(0 0) '(5 5) 1.5) ; => ; 错误: 参数类型错误: fixnump: 1.5
(grvecs '(1 (0 0) (1 1) 2 (1 1) (2 0 0))) ; => nil
(grvecs '(1 (0 0) (1 1)) '((1 0 0 5) (0 1 0 5) (0 0 1 0) (0 0 0 1))) ; => nil
(grvecs nil) ; => nil
(grvecs 5) ; => ; 错误: 参数类型错误: consp 5
(grvecs '(1 (0 0) (1 1) . 7)) ; => ; 错误: "bad tail of grvecs list:" 7
(grvecs '(1 (0 0) (1 1) (2 2))) ; => ; 错误: grvecs 缺少端点
(grvecs '(1 (0 0) "x")) ; => ; 错误: 参数类型错误: 二维/三维点: "x"
(grvecs '((0 0) (1 1)) '((1 0 0) (0 1 0) (0 0 1))) ; => ; 错误: 参数类型错误: 矩阵 ((1 0 0) (0 1 0) (0 0 1))
(grvecs '((0 0) (1 1)) 7) ; => ; 错误: 参数类型错误: 矩阵 7
(list (grtext -2 "coords") (grtext -1 "status") (grtext 3 "box" 1)) ; => ("coords" "status" "box")
(list (grtext) (grtext -3 "no such box")) ; => (nil nil)
(grtext 1) ; => ; 错误: 参数太少
(grtext "1" "x") ; => ; 错误: 参数类型错误: fixnump: "1"

;; --- Menus: none loaded ---
(list (menucmd "P1=*") (menucmd "GGROUP.POP1=+POP2") (menucmd "M=$(getvar,clayer)") (menucmd "nonsense")) ; => (nil nil nil nil)
(menugroup "ACAD") ; => nil
(menucmd 1) ; => ; 错误: 参数类型错误: stringp 1

;; --- VPORTS ---
(vports) ; => ((2 (0.0 0.0) (1.0 1.0)))
(vports 1) ; => ; 错误: 参数太多

;; --- ANGLE, DISTANCE, POLAR, INTERS ---
(angle '(0 0) '(0 -1)) ; => 4.71239
(angle '(1 1 5) '(2 2 -9)) ; => 0.785398
(angle '(0 0) "x") ; => ; 错误: 参数类型错误: 二维/三维点: "x"
(distance '(0 0) '(3 4 12)) ; => 5.0
(distance '(0 0 0) '(3 4 12)) ; => 13.0
(polar '(0 0) 0 1) ; => (1.0 0.0)
(polar '(1 1 7) (/ pi 2) 2) ; => (1.0 3.0 7.0)
(polar '(0 0) "0" 1) ; => ; 错误: 参数类型错误: numberp: "0"
(inters '(0 0) '(1 0) '(2 -1) '(2 1)) ; => nil
(inters '(0 0) '(1 0) '(2 -1) '(2 1) nil) ; => (2.0 0.0)
(inters '(0 0) '(4 0) '(2 -1) '(2 1) T) ; => (2.0 0.0)
(inters '(0 0) '(4 0) '(0 1) '(4 1) nil) ; => nil
; in space only when all four points are 3D: skew lines meet nowhere, their plans do
(inters '(0 0 0) '(4 0 0) '(2 -1 1) '(2 1 1)) ; => nil
(inters '(0 0 0) '(4 0 0) '(2 -1) '(2 1 1)) ; => (2.0 0.0)
(inters '(0 0 0) '(4 4 4) '(0 4 0) '(4 0 4)) ; => (2.0 2.0 2.0)

;; --- TEXTBOX: cells of height x width factor, a third of a cell short at the end ---
(textbox '((1 . "Hello") (40 . 1.0))) ; => ((0.0 0.0 0.0) (4.66667 1.0 0.0))
(textbox '((0 . "TEXT") (1 . "gap") (40 . 3.0) (41 . 0.5))) ; => ((0.0 -1.0 0.0) (4.0 3.0 0.0))
(textbox '((0 . "TEXT") (1 . "ab") (40 . 3.0) (71 . 2))) ; => ((-5.0 0.0 0.0) (0.0 3.0 0.0))
(textbox '((0 . "TEXT") (1 . "%%c10") (40 . 1.0))) ; => ((0.0 0.0 0.0) (2.66667 1.0 0.0))
(textbox '((0 . "TEXT") (1 . "中文") (40 . 2.0))) ; => ((0.0 0.0 0.0) (4.0 2.0 0.0))
; fitted between its alignment points: their distance is the width
(textbox '((0 . "TEXT") (1 . "abc") (40 . 1.0) (72 . 5) (10 0 0) (11 10 0))) ; => ((0.0 0.0 0.0) (10.0 1.0 0.0))
; MTEXT: two lines 5/3 of the height apart, placed by the middle-centre attachment point
(textbox '((0 . "MTEXT") (1 . "ab\\Pcdef") (40 . 1.0) (71 . 5))) ; => ((-1.83333 -1.33333 0.0) (1.83333 1.33333 0.0))
; the style's height when the entity has none, TEXTSIZE when the style has none either
(textbox '((0 . "TEXT") (1 . "a"))) ; => ((0.0 0.0 0.0) (1.66667 2.5 0.0))
; from the drawing: without the rotation; MTEXT attached bottom left sits on its insertion point
(entmake '((0 . "TEXT") (10 5.0 5.0 0.0) (40 . 2.0) (1 . "Hello") (50 . 0.5)))
(textbox (entget (entlast))) ; => ((0.0 0.0 0.0) (9.33333 2.0 0.0))
(entmake '((0 . "MTEXT") (100 . "AcDbEntity") (100 . "AcDbMText") (10 5.0 5.0 0.0) (40 . 2.0) (1 . "Hello\\PWorld") (71 . 7)))
(textbox (entget (entlast))) ; => ((0.0 0.0 0.0) (9.33333 5.33333 0.0))
(textbox '((0 . "LINE") (10 0 0) (11 1 1))) ; => nil
(textbox nil) ; => ; 错误:  entget 表为空
(textbox 5) ; => ; 错误: 图元尾部包含错误表: 5

;; --- Help ---
(help "ravn-tools.chm" "BLOCKS") ; => Help: ravn-tools.chm (not found on the support path), topic "BLOCKS"
; .. "BLOCKS"
(help) ; => Help: ravn.chm (not found on the support path)
; .. ""
(acad_helpdlg "a.chm" "t") ; => Help: a.chm (not found on the support path), topic "t"
; .. "t"
(acad_helpdlg "a.chm") ; => ; 错误: 参数太少
(help 5) ; => ; 错误: 参数类型错误: stringp 5
(setfunhelp "c:tool" "tool.chm" "intro") ; => "c:tool"
(setfunhelp "") ; => nil
(setfunhelp 'c:tool) ; => ; 错误: 参数类型错误: stringp C:TOOL

;; --- Colour choice on the command line ---
;; stdin: 12
(acad_colordlg 7) ; => Enter a colour [1-255, red ... white, bylayer, byblock] <7>:
; .. 12
; a bad answer is asked again; names and bylayer where allowed
;; stdin: purple
;; stdin: 300
;; stdin: Blue
(acad_colordlg 256) ; => Enter a colour [1-255, red ... white, bylayer, byblock] <bylayer>:
; .. Not a colour: purple
; .. Enter a colour [1-255, red ... white, bylayer, byblock] <bylayer>:
; .. Not a colour: 300
; .. Enter a colour [1-255, red ... white, bylayer, byblock] <bylayer>:
; .. 5
;; stdin: bylayer
;; stdin: 0
;; stdin:
(acad_colordlg 3 nil) ; => Enter a colour [1-255, red ... white] <3>:
; .. Not a colour: bylayer
; .. Enter a colour [1-255, red ... white] <3>:
; .. Not a colour: 0
; .. Enter a colour [1-255, red ... white] <3>:
; .. 3
; the end of input cancels
(acad_colordlg 1) ; => Enter a colour [1-255, red ... white, bylayer, byblock] <1>:
; .. nil
;; stdin: 255, 0, 0
(acad_truecolorcli '(62 . 1) T "\nFrame colour") ; => Frame colour [1-255, red ... white, r,g,b, bylayer, byblock] <1>:
; .. ((62 . 1) (420 . 16711680))
;; stdin: byblock
(acad_truecolordlg '((62 . 5) (420 . 255)) T '(62 . 3)) ; => Enter a colour [1-255, red ... white, r,g,b, bylayer, byblock] (bylayer is 3) <0,0,255>:
; .. ((62 . 0))
;; stdin: 30,30,30
(acad_truecolordlg '(420 . 255) nil) ; => Enter a colour [1-255, red ... white, r,g,b] <0,0,255>:
; .. ((62 . 250) (420 . 1973790))
(acad_colordlg "7") ; => 应用程序错误: 参数错误。
; .. nil
(acad_colordlg 300) ; => 应用程序错误: 参数错误。
; .. nil
(acad_truecolordlg '(62 . "red")) ; => 应用程序错误: 参数错误。
; .. nil
(acad_truecolorcli '(420 . -1)) ; => 应用程序错误: 参数错误。
; .. nil
(acad_truecolorcli '(62 . 1) T 5) ; => 应用程序错误: 参数错误。
; .. nil

;; --- VPORTS in paper space: the layout's viewport entities in paper units, the current first ---
(setvar "TILEMODE" 0)
(entmake '((0 . "VIEWPORT") (67 . 1) (10 5.0 4.0 0.0) (40 . 10.0) (41 . 8.0) (69 . 1)))
(entmake '((0 . "VIEWPORT") (67 . 1) (10 20.0 10.0 0.0) (40 . 4.0) (41 . 2.0) (69 . 2)))
(setvar "CVPORT" 2)
(vports) ; => ((2 (18.0 9.0) (22.0 11.0)) (1 (0.0 0.0) (10.0 8.0)))
(setvar "TILEMODE" 1)

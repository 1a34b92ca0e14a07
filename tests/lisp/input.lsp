; User input answered from scripted lines: each ";; stdin:" line is what
; the user types at the next prompt (an empty one is Enter, "^C" is Esc, and
; running out of lines is a cancel too). The prompt is printed; the answer
; is not echoed.

;; --- INITGET and keywords ---
(initget) ; => nil
(initget 1 "A") ; => nil
(initget "A" 1) ; => nil
(initget 1 2) ; => ; 错误: 参数类型错误: stringp 2
(initget "A" "B") ; => ; 错误: 参数类型错误: fixnump: "B"
(initget 1.5) ; => ; 错误: 参数类型错误: fixnump: 1.5
(initget 1 "A" 3) ; => ; 错误: 参数太多

; Keyword matching, one answer per line. Bit 128 hands back text that names
; no keyword, so misses show as the typed text.
;; stdin: lt
;; stdin: LTY
;; stdin: l
;; stdin: ltypes
;; stdin: x
;; stdin: ex
;; stdin: EXIT
;; stdin: wid
;; stdin: WIDTH
;; stdin: 1
(mapcar '(lambda (i) (initget 128 "LType eXit width 1") (getkword)) '(1 2 3 4 5 6 7 8 9 10))
; => ("LType" "LType" "l" "ltypes" "eXit" "ex" "eXit" "wid" "width" "1")

; Global forms: the local word is typed, the global one answered; "_"
; typed before a word matches the global forms.
;; stdin: o
;; stdin: NON
;; stdin: _yes
;; stdin: _n
;; stdin: _oui
(mapcar '(lambda (i) (initget 128 "Oui Non _ Yes No") (getkword)) '(1 2 3 4 5))
; => ("Yes" "No" "Yes" "No" "_oui")

; A refused keyword asks again; the keywords govern only the next request.
;; stdin: maybe
;; stdin: n
(progn (initget "Yes No") (getkword "Sure? ")) ; => Sure?
; .. Invalid option keyword.
; .. Sure?
; .. "No"
;; stdin: y
(getkword "Again? ") ; => Again?
; .. Invalid option keyword.
; .. Again?
; .. ; 错误: 函数被取消

;; --- GETINT and GETREAL ---
;; stdin: 42
(getint "n: ") ; => n:
; .. 42
(type (progn (setq n (getint "n: ")) n)) ; => n:
; .. ; 错误: 函数被取消
;; stdin: 7
(type (getint)) ; => INT
;; stdin:
(getint "n: ") ; => n:
; .. nil
;; stdin: ^C
(getint "n: ") ; => n:
; .. ; 错误: 函数被取消
; Refusals ask again: not a number, out of range, then the bits.
;; stdin: abc
;; stdin: 40000
;; stdin: 2.5
;; stdin: -3
(getint) ; =>
; .. Requires an integer value or option keyword.
; .. Requires an integer between -32768 and 32767.
; .. Requires an integer value or option keyword.
; .. -3
;; stdin:
;; stdin: 0
;; stdin: -1
;; stdin: 9
(progn (initget 7) (getint)) ; =>
; .. Requires an integer value or option keyword.
; .. Value must be nonzero.
; .. Value must be positive.
; .. 9
;; stdin: Last
(progn (initget "Last First") (getint)) ; => "Last"
; the bits and the keywords in either order
;; stdin:
;; stdin: abc
(progn (initget "Abc" 1) (getint)) ; =>
; .. Requires an integer value or option keyword.
; .. "Abc"
;; stdin: anything at all
(progn (initget 128) (getint)) ; => "anything at all"
;; stdin: 2.5
(getreal) ; => 2.5
;; stdin: 1e3
(getreal "r: ") ; => r:
; .. 1000.0
;; stdin: -1
;; stdin: 0
;; stdin: 0.5
(progn (initget 6) (getreal)) ; =>
; .. Value must be positive.
; .. Value must be nonzero.
; .. 0.5
(getint 5) ; => ; 错误: 参数类型错误: stringp 5
(getint "a" "b") ; => ; 错误: 参数太多

;; --- GETSTRING ---
;; stdin: two words
(getstring) ; => "two"
;; stdin: two words
(getstring T) ; => "two words"
;; stdin: two words
(getstring T "s: ") ; => s:
; .. "two words"
;; stdin: one
(getstring "s: ") ; => s:
; .. "one"
;; stdin:
(getstring) ; => ""
(getstring T 5) ; => ; 错误: 参数类型错误: stringp 5

;; --- GETPOINT and GETCORNER ---
(setvar "LASTPOINT" '(10 10 0))
;; stdin: 1,2
(getpoint) ; => (1.0 2.0 0.0)
;; stdin: @3,4
(getpoint) ; => (4.0 6.0 0.0)
(getvar "LASTPOINT") ; => (4.0 6.0 0.0)
;; stdin: @3,4
(getpoint '(1 1) "p: ") ; => p:
; .. (4.0 5.0 0.0)
;; stdin: @2<90
(getpoint "p: " '(1 1 1)) ; => p:
; .. (1.0 3.0 1.0)
; direct distance entry from a base: along angle 0
;; stdin: 5
(getpoint '(1 1)) ; => (6.0 1.0 0.0)
; arbitrary input (128) takes the number as text unless bit 256 puts the
; distance first
;; stdin: 5
(progn (initget 128) (getpoint '(1 1))) ; => "5"
;; stdin: 5
(progn (initget 384) (getpoint '(1 1))) ; => (6.0 1.0 0.0)
;; stdin: 5
;; stdin: 1,1
(getpoint) ; =>
; .. Point or option keyword required.
; .. (1.0 1.0 0.0)
;; stdin: Close
(progn (initget "Close Undo") (getpoint)) ; => "Close"
; the limits check (LIMCHECK), lifted by bit 8
(setvar "LIMCHECK" 1)
;; stdin: 1000,1000
;; stdin: 10,10
(getpoint) ; =>
; .. **Outside limits**
; .. (10.0 10.0 0.0)
;; stdin: 1000,1000
(progn (initget 8) (getpoint)) ; => (1000.0 1000.0 0.0)
(setvar "LIMCHECK" 0)
(getpoint "a" "b") ; => ; 错误: 参数类型错误: 二维/三维点: "b"
(getpoint '(1 2) '(3 4)) ; => ; 错误: 参数类型错误: stringp (3 4)
(getpoint '(1 2) "a" 3) ; => ; 错误: 参数太多
(getcorner) ; => ; 错误: 需要基点
(getcorner "c: ") ; => ; 错误: 需要基点
;; stdin: @10,5
(getcorner '(1 1) "c: ") ; => c:
; .. (11.0 6.0 0.0)

;; --- GETDIST, GETANGLE, GETORIENT ---
;; stdin: 2.5
(getdist) ; => 2.5
;; stdin: 1'6
(getdist) ; => 18.0
;; stdin: 3,4,12
(getdist '(0 0 0)) ; => 13.0
;; stdin: 3,4,12
(progn (initget 64) (getdist '(0 0 0))) ; => 5.0
; without a base a point is the first of two
;; stdin: 1,1
;; stdin: @0,2
(getdist "d: ") ; => d:
; .. Specify second point:
; .. 2.0
;; stdin: -2
;; stdin: 2
(progn (initget 4) (getdist)) ; =>
; .. Value must be positive.
; .. 2.0
;; stdin: 90
(getangle) ; => 1.5708
;; stdin: 1,1
(getangle '(0 0)) ; => 0.785398
; ANGBASE counts for GETANGLE, not for GETORIENT
(setvar "ANGBASE" (/ pi 2))
;; stdin: 0
(getangle) ; => 0.0
;; stdin: 0
(getorient) ; => 1.5708
;; stdin: 0,1
(getangle '(0 0)) ; => 0.0
;; stdin: 0,1
(getorient '(0 0)) ; => 1.5708
(setvar "ANGDIR" 1)
;; stdin: 90
(getangle) ; => 4.71239
;; stdin: 90
(getorient) ; => 0.0
(setvar "ANGBASE" 0)
(setvar "ANGDIR" 0)
;; stdin: 0
;; stdin: 45
(progn (initget 2) (getorient)) ; =>
; .. Value must be nonzero.
; .. 0.785398

;; --- GETFILED ---
(close (open "notes.txt" "w"))
(defun tail (path n) (substr path (- (strlen path) n -1)))
;; stdin: notes.txt
(tail (getfiled "File" "" "txt" 0) 10) ; => File:
; .. "/notes.txt"
;; stdin: notes
(tail (getfiled "File" "" "txt" 0) 10) ; => File:
; .. "/notes.txt"
;; stdin: missing.txt
;; stdin: notes.txt
(tail (getfiled "File" "" "txt" 0) 10) ; => File:
; .. File not found.
; .. File:
; .. "/notes.txt"
;; stdin: other.dat
;; stdin: other.txt
(tail (getfiled "New" "" "txt" 1) 10) ; => New:
; .. Wrong file extension.
; .. New:
; .. "/other.txt"
;; stdin: other.dat
(tail (getfiled "New" "" "txt" 5) 10) ; => New:
; .. "/other.dat"
;; stdin:
(tail (getfiled "File" "notes.txt" "txt" 0) 10) ; => File <notes.txt>:
; .. "/notes.txt"
;; stdin:
(getfiled "File" "" "" 0) ; => File:
; .. nil
;; stdin: ^C
(getfiled "File" "" "" 0) ; => File:
; .. nil
; bit 8: a name found on the support path is answered by name alone
;; stdin: red
(getfiled "Layers" "" "las" 8) ; => Layers:
; .. "red.las"
; bit 16: the default is the folder of relative names
(vl-mkdir "sub")
(close (open "sub/in.txt" "w"))
;; stdin: in
(tail (getfiled "In" "sub" "txt" 16) 11) ; => In:
; .. "/sub/in.txt"
(getfiled "File" "" "") ; => ; 错误: 参数太少
(getfiled "File" "" "" "0") ; => ; 错误: 参数类型错误: fixnump: "0"

;; --- GRREAD ---
;; stdin: 3,4
(grread) ; => (3 (3.0 4.0 0.0))
;; stdin: Yo
(list (grread) (grread)) ; => ((2 89) (2 111))
;; stdin:
(grread) ; => (2 13)
;; stdin: drag 1,2
;; stdin: drag 5,6
;; stdin: 7,8
(list (grread T) (grread)) ; => ((5 (1.0 2.0 0.0)) (3 (7.0 8.0 0.0)))
;; stdin: ^C
(grread) ; => ; 错误: 函数被取消
(grread T 1 0 5) ; => ; 错误: 参数太多

;; --- TABLET, XSTRCASE, TERPRI ---
(tablet 0) ; => nil
(tablet 1 '(1 0 0) '(0 1 0) '(0 0 1)) ; => (1 (1.0 0.0 0.0) (0.0 1.0 0.0) (0.0 0.0 1.0) (0.0 0.0 1.0))
(tablet 0) ; => (1 (1.0 0.0 0.0) (0.0 1.0 0.0) (0.0 0.0 1.0) (0.0 0.0 1.0))
(tablet 1 '(1 0 0) '(0 1 0)) ; => ; 错误: 参数太少
(tablet 1 '(1 0 0) "x" '(0 0 1)) ; => ; 错误: 参数类型错误: 3
(tablet 1 '(1 0 0) '(0 1 0) '(0 0 1) '(0 0 1) '(0 0 1)) ; => ; 错误: 参数太多
(xstrcase "Layer-ä ß 1") ; => "LAYER-Ä ß 1"
(xstrcase 1) ; => ; 错误: 参数类型错误: stringp 1
(terpri) ; => nil

;; --- ENTSEL, NENTSEL, NENTSELP ---
; A line, a block "PEG" (a circle and a line) and a block "RACK" holding a
; reference to PEG, each referenced once at the top.
(entmake '((0 . "LINE") (10 0 0 0) (11 10 0 0)))
(setq ln (entlast))
(entmake '((0 . "BLOCK") (2 . "PEG") (70 . 0) (10 1 0 0)))
(entmake '((0 . "CIRCLE") (10 1 0 0) (40 . 1.0)))
(entmake '((0 . "LINE") (10 1 0 0) (11 1 5 0)))
(entmake '((0 . "ENDBLK")))
(entmake '((0 . "BLOCK") (2 . "RACK") (70 . 0) (10 0 0 0)))
(entmake '((0 . "INSERT") (2 . "PEG") (10 10 0 0)))
(entmake '((0 . "ENDBLK")))
; PEG at (100,0), twice the size, turned a quarter: its circle is centred
; on (100,0) with radius 2 and its line runs up from there to (90,0).
(entmake '((0 . "INSERT") (2 . "PEG") (10 100 0 0) (41 . 2.0) (42 . 2.0) (43 . 2.0) (50 . 90.0)))
(setq peg (entlast))
(entmake '((0 . "INSERT") (2 . "RACK") (10 0 50 0)))
(setq rack (entlast))
; the same line again on a layer that is off: it cannot be seen, so not picked
(entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "OFF") (70 . 0) (62 . -1)))
(entmake '((0 . "LINE") (8 . "OFF") (10 0 0 0) (11 10 0 0)))
(setvar "PICKBOX" 1)
(defun kind (e) (cdr (assoc 0 (entget e))))

;; stdin: 5,0.5
(equal (entsel) (list ln '(5.0 0.5 0.0))) ; => Select object:
; .. T
;; stdin: 5,0
(equal (entsel "") (list ln '(5.0 0.0 0.0))) ; => T
; a miss and Enter are nil, with ERRNO 7 and 52
;; stdin: 500,500
(list (entsel "") (getvar "ERRNO")) ; => (nil 7)
;; stdin:
(list (entsel "") (getvar "ERRNO")) ; => (nil 52)
;; stdin: ^C
(entsel "") ; => ; 错误: 函数被取消
;; stdin: Undo
(progn (initget "Undo") (entsel "")) ; => "Undo"
;; stdin: 102,0
(equal (car (entsel "")) peg) ; => T

; Nested: the circle inside PEG, with PEG's transform and itself as the
; container; the point is the one typed.
;; stdin: 102,0
(setq hit (nentsel ""))
(list (kind (car hit)) (cadr hit) (caddr hit) (equal (cadddr hit) (list peg))) ; => ("CIRCLE" (102.0 0.0 0.0) ((0.0 2.0 0.0) (-2.0 0.0 0.0) (0.0 0.0 2.0) (100.0 -2.0 0.0)) T)
; the line of PEG (from (100,0) up to (90,0) after the turn)
;; stdin: 95,0
(kind (car (nentsel ""))) ; => "LINE"
; a top-level entity: no transform
;; stdin: 5,0
(equal (nentsel "") (list ln '(5.0 0.0 0.0))) ; => T
; two levels: PEG inside RACK, the innermost reference first
;; stdin: 10,49
(setq hit (nentsel ""))
(list (kind (car hit)) (cadddr (cdr hit))) ; => ("CIRCLE" nil)
(list (length (cadddr hit)) (kind (car (cadddr hit))) (equal (cadr (cadddr hit)) rack)) ; => (2 "INSERT" T)
(caddr hit) ; => ((1.0 0.0 0.0) (0.0 1.0 0.0) (0.0 0.0 1.0) (9.0 50.0 0.0))
; ENTSEL on a block's line picks the block reference
;; stdin: 95,0
(equal (car (entsel "")) peg) ; => T
; inside PEG's box but on none of its entities: a miss
;; stdin: 95,1.8
(list (nentsel "") (getvar "ERRNO")) ; => (nil 7)
; NENTSELP with a point asks nothing
(kind (car (nentselp '(102 0)))) ; => "CIRCLE"
(kind (car (nentselp "p: " '(5 0)))) ; => "LINE"
(nentselp '(500 500)) ; => nil
(entsel 5) ; => ; 错误: 参数类型错误: stringp 5
(entsel "a" "b") ; => ; 错误: 参数太多

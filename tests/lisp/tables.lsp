; Symbol tables and dictionaries of the drawing: records as association
; lists, iteration positions, the unknown-table error, dictionary changes,
; views and layouts.

; records of a new drawing, in their short form
(tblsearch "LAYER" "0") ; => ((0 . "LAYER") (2 . "0") (70 . 0) (62 . 7) (6 . "Continuous") (370 . -3))
(cdr (assoc 2 (tblsearch "ltype" "continuous"))) ; => "Continuous"
(tblsearch "LAYER" "nosuch") ; => nil
(tblsearch "LAYER") ; => ; 错误: 参数太少
(tblsearch 'LAYER "0") ; => ; 错误: 参数类型错误: stringp LAYER

; an unknown table name is the one host refusal that becomes an error; its
; detail is the call's arguments
(tblsearch "BOGUS" "0") ; => ; 错误:  拒绝函数: 表函数参数无效:  BOGUS 0
(tblsearch "BOGUS" "0" 1) ; => ; 错误:  拒绝函数: 表函数参数无效:  BOGUS 0 1
(tblsearch "BOGUS" "0" "x") ; => ; 错误:  拒绝函数: 表函数参数无效:  BOGUS 0 "x"
(tblnext "BOGUS") ; => ; 错误:  拒绝函数: 表函数参数无效:  BOGUS nil
(tblnext "BOGUS" T) ; => ; 错误:  拒绝函数: 表函数参数无效:  BOGUS T
(tblobjname "BOGUS" "0") ; => nil

; TBLNEXT walks on from where it stopped; the rewind flag and a search with
; the set-next flag move the position
(cdr (assoc 2 (tblnext "LAYER" T))) ; => "0"
(tblnext "LAYER") ; => nil
(cdr (assoc 2 (tblnext "LAYER" T))) ; => "0"
(cdr (assoc 2 (tblnext "STYLE" T))) ; => "Standard"
(progn (tblsearch "STYLE" "Standard" T) (tblnext "STYLE")) ; => nil
(progn (tblsearch "STYLE" "Standard") (cdr (assoc 2 (tblnext "STYLE" T)))) ; => "Standard"

(type (tblobjname "LAYER" "0")) ; => ENAME
(tblobjname "LAYER" "nosuch") ; => nil

(snvalid "Walls-2") ; => T
(snvalid "a|b") ; => T
(snvalid "a|b" 1) ; => nil
(snvalid "a*b") ; => nil
(snvalid "") ; => nil
(snvalid "a" "x") ; => ; 错误: 参数类型错误: fixnump: "x"

; the named-objects dictionary and its standard entries
(setq nod (namedobjdict))
(type nod) ; => ENAME
(namedobjdict 1) ; => ; 错误: 参数太多
(cdr (assoc 0 (dictsearch nod "ACAD_GROUP"))) ; => "DICTIONARY"
(eq (cdr (assoc -1 (dictsearch nod "acad_layout"))) (cdr (assoc -1 (dictsearch nod "ACAD_LAYOUT")))) ; => T
(dictsearch nod "NO_SUCH_KEY") ; => nil
(dictsearch "x" "ACAD_GROUP") ; => ; 错误: 参数类型错误: lentityp "x"
(dictnext nil) ; => ; 错误: 参数类型错误: lentityp nil
(setq first (dictnext nod T))
(equal first (dictnext nod T)) ; => T
(not (equal first (dictnext nod))) ; => T

; an entry removed from one key and added under another; rename; removing
; what is not there
(setq groups (cdr (assoc -1 (dictsearch nod "ACAD_GROUP"))))
(eq (dictremove nod "ACAD_GROUP") groups) ; => T
(dictremove nod "ACAD_GROUP") ; => nil
(dictsearch nod "ACAD_GROUP") ; => nil
(eq (dictadd nod "MY_GROUPS" groups) groups) ; => T
(dictadd nod "MY_GROUPS" groups) ; => nil
(dictadd nod "OTHER" "x") ; => ; 错误: 参数类型错误: lentityp "x"
(dictrename nod "MY_GROUPS" "ACAD_GROUP") ; => "ACAD_GROUP"
(dictrename nod "MY_GROUPS" "ACAD_GROUP") ; => nil
(dictrename nod "ACAD_GROUP" "ACAD_LAYOUT") ; => nil
(eq (cdr (assoc -1 (dictsearch nod "ACAD_GROUP"))) groups) ; => T

; views: a list converted as entity data, checked by the host
(setview '((40 . 20.0) (41 . 30.0) (10 5.0 5.0) (11 0.0 0.0 1.0))) ; => ((40 . 20.0) (41 . 30.0) (10 5.0 5.0) (11 0.0 0.0 1.0))
(setview '((40 . -1.0) (10 5.0 5.0))) ; => nil
(setview '((40 . 20.0)) 99) ; => nil
(setview 5) ; => ; 错误: 参数类型错误: lresbp 5
(setview nil) ; => ; 错误: 参数类型错误: lresbp nil
(setview '(1 2)) ; => ; 错误: DXF 组不正确: 1

; paper-space layouts in tab order, never "Model"
(layoutlist) ; => ("Layout1")
(member "Model" (layoutlist)) ; => nil
(layoutlist 'a) ; => ; 错误: 无效的数据类型或数据溢出: A

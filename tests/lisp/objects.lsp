; The object model: VLA objects over the drawing, properties and methods,
; variants and safe arrays, collections, curves, stored LISP data and the
; error cases. The functions come with the ActiveX board, whose module
; loads on the first VL-LOAD-COM.

(type vla-get-name) ; => nil
(progn (vl-load-com) (type vla-get-name)) ; => SUBR
(setq acad (vlax-get-acad-object) doc (vla-get-activedocument acad) ms (vla-get-modelspace doc))
(mapcar 'type (list acad doc ms)) ; => (VLA-OBJECT VLA-OBJECT VLA-OBJECT)
(vla-get-name ms) ; => "*Model_Space"
(list (vla-get-objectname ms) (vla-get-count ms)) ; => ("AcDbBlockTableRecord" 0)

; --- Variants and safe arrays ---
(setq v (vlax-make-variant 1.5)) ; => #<variant 5 1.5>
(list (vlax-variant-type v) (vlax-variant-value v) (type v)) ; => (5 1.5 variant)
(list (vlax-variant-type (vlax-make-variant 7)) (vlax-variant-type (vlax-make-variant "s")) (vlax-variant-type (vlax-make-variant :vlax-true))) ; => (3 8 11)
(vlax-make-variant) ; => #<variant 0 >
(vlax-make-variant 7 vlax-vbDouble) ; => #<variant 5 7.0>
(vlax-variant-value (vlax-variant-change-type (vlax-make-variant 2.6) vlax-vbInteger)) ; => 3
(vlax-variant-value (vlax-variant-change-type (vlax-make-variant 12) vlax-vbString)) ; => "12"
(vlax-variant-change-type (vlax-make-variant "abc") vlax-vbDouble) ; => nil
(vlax-variant-value (vlax-make-variant 0 vlax-vbBoolean)) ; => :VLAX-FALSE
(list (equal (vlax-make-variant 1.5) v) (eq (vlax-make-variant 1.5) v)) ; => (T nil)
(setq sa (vlax-make-safearray vlax-vbDouble '(0 . 2))) ; => #<safearray...>
(list (type sa) (vlax-safearray->list sa)) ; => (safearray (0.0 0.0 0.0))
(vlax-safearray->list (vlax-safearray-fill sa '(1 2 3))) ; => (1.0 2.0 3.0)
(vlax-safearray-put-element sa 1 9) ; => 9.0
(setq holder (vlax-make-variant sa))
; A safe array is shared: the variant sees the element written.
(vlax-safearray->list (vlax-variant-value holder)) ; => (1.0 9.0 3.0)
(vlax-variant-type holder) ; => 8197
(setq m (vlax-make-safearray vlax-vbString '(1 . 2) '(0 . 1)))
(vlax-safearray->list (vlax-safearray-fill m '(("a" "b") ("c" "d")))) ; => (("a" "b") ("c" "d"))
(list (vlax-safearray-get-dim m) (vlax-safearray-get-l-bound m 1) (vlax-safearray-get-u-bound m 1) (vlax-safearray-get-element m 2 0)) ; => (2 1 2 "c")
(vlax-safearray-get-element m 3 0) ; => ; 错误: 参数不正确: 3
(vlax-safearray-fill m '(("a" "b"))) ; => ; 错误: 参数不正确: (("a" "b"))
(vlax-safearray->list m) ; => (("a" "b") ("c" "d"))
; An array of variants cannot be made to hold itself, directly or through another.
(setq va (vlax-make-safearray vlax-vbVariant '(0 . 1)) vb (vlax-make-safearray vlax-vbVariant '(0 . 0)))
(vlax-variant-type (vlax-safearray-put-element vb 0 va)) ; => 8204
(vlax-safearray-put-element va 0 vb) ; => ; 错误: 参数不正确: #<safearray...>
(vlax-safearray-fill va (list 1 (vlax-make-variant vb))) ; => ; 错误: 参数不正确: (1 #<variant 8204 #<safearray...>>)
(vlax-variant-type (car (vlax-safearray->list va))) ; => 0
(vlax-safearray-put-element va 0 '(1 2)) ; => ; 错误: 此类型的 LISP 值不能强制转换成 VARIANT:  (1 2)
(vlax-safearray->list (vlax-variant-value (vlax-3d-point 1 2))) ; => (1.0 2.0 0.0)
(vlax-3d-point '(1 "x" 2)) ; => ; 错误: 三维点错误: (1 "x" 2)
(vlax-variant-value 5) ; => ; 错误: 参数类型错误: variantp 5
(vlax-safearray->list '(1 2)) ; => ; 错误: 参数类型错误: safearrayp (1 2)

; --- Adding entities and their properties, checked through ENTGET ---
(setq ln (vla-addline ms (vlax-3d-point 0 0 0) (vlax-3d-point 3 4 0)))
(list (vla-get-length ln) (vla-get-objectname ln) (vla-get-layer ln) (vla-get-color ln)) ; => (5.0 "AcDbLine" "0" 256)
(vla-put-color ln acRed) ; => nil
(vla-put-endpoint ln (vlax-3d-point 6 8 0)) ; => nil
(mapcar '(lambda (g) (cdr (assoc g (entget (vlax-vla-object->ename ln))))) '(62 11)) ; => (1 (6.0 8.0 0.0))
(vlax-get ln 'EndPoint) ; => (6.0 8.0 0.0)
(vlax-put ln 'StartPoint '(1 1 0)) ; => nil
(vlax-get-property ln 'StartPoint) ; => #<variant 8197 #<safearray...>>
(setq c (vla-addcircle ms (vlax-3d-point 5 5) 2.0))
(vla-put-radius c 3) ; => nil
(list (vla-get-radius c) (cdr (assoc 40 (entget (vlax-vla-object->ename c)))) (rtos (vla-get-area c) 2 4)) ; => (3.0 3.0 "28.2743")
(setq a (vla-addarc ms (vlax-3d-point 0 0) 2.0 0 (/ pi 2)))
(list (rtos (vla-get-arclength a) 2 6) (vlax-get a 'EndPoint)) ; => ("3.141593" (1.22465e-16 2.0 0.0))
(vla-put-startangle a pi) ; => nil
(cdr (assoc 50 (entget (vlax-vla-object->ename a)))) ; => 180.0
(setq tx (vla-addtext ms "hello" (vlax-3d-point 1 2) 2.5))
(vla-put-textstring tx "world") ; => nil
(list (vla-get-textstring tx) (cdr (assoc 1 (entget (vlax-vla-object->ename tx)))) (vla-get-height tx)) ; => ("world" "world" 2.5)
(setq pl (vla-addlightweightpolyline ms (vlax-make-variant (vlax-safearray-fill (vlax-make-safearray vlax-vbDouble '(0 . 5)) '(0 0 4 0 4 3)))))
(list (vla-get-objectname pl) (vla-get-length pl) (vlax-get pl 'Coordinates)) ; => ("AcDbPolyline" 7.0 (0.0 0.0 4.0 0.0 4.0 3.0))
(vla-put-closed pl :vlax-true) ; => nil
(list (vla-get-closed pl) (vlax-get pl 'Closed) (vla-get-area pl) (cdr (assoc 70 (entget (vlax-vla-object->ename pl))))) ; => (:VLAX-TRUE -1 6.0 1)
(vla-get-count ms) ; => 5

; --- Identity: two values for one object are = and EQUAL ---
(setq ln2 (vlax-ename->vla-object (vlax-vla-object->ename ln)))
(list (eq ln ln2) (equal ln ln2) (= ln c)) ; => (T T nil)
(vlax-vla-object->ename 5) ; => ; 错误: 参数类型错误: VLA-OBJECT 5

; --- Layers: iterate the collection and change properties ---
(setq layers (vla-get-layers doc))
(vla-add layers "Walls")
(vla-add layers "Doors")
(setq names nil)
(vlax-for lay layers (setq names (cons (vla-get-name lay) names)) (vla-put-color lay 3))
(reverse names) ; => ("0" "Walls" "Doors")
(vla-put-layeron (vla-item layers "walls") :vlax-false) ; => nil
(vla-put-lock (vla-item layers "DOORS") :vlax-true) ; => nil
(list (cdr (assoc 62 (tblsearch "LAYER" "Walls"))) (cdr (assoc 70 (tblsearch "LAYER" "Doors")))) ; => (-3 4)
(vla-put-activelayer doc (vla-item layers "Walls")) ; => nil
(list (getvar "CLAYER") (vla-get-name (vla-get-activelayer doc))) ; => ("Walls" "Walls")
(vla-put-layer ln "Doors") ; => nil
(vla-get-layer ln) ; => "Doors"
(vla-get-count layers) ; => 3
(vla-item layers 7) ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: 7

; --- Methods that edit ---
(vla-move c (vlax-3d-point 0 0) (vlax-3d-point 10 0)) ; => nil
(vlax-get c 'Center) ; => (15.0 5.0 0.0)
(setq c2 (vla-copy c))
(list (equal c c2) (vlax-get c2 'Center) (vla-get-count ms)) ; => (nil (15.0 5.0 0.0) 6)
(vla-rotate c2 (vlax-3d-point 0 0) (/ pi 2)) ; => nil
(mapcar '(lambda (x) (rtos x 2 6)) (vlax-get c2 'Center)) ; => ("-5.000000" "15.000000" "0.000000")
(vla-scaleentity c2 (vlax-3d-point 0 0) 2) ; => nil
(vla-get-radius c2) ; => 6.0
(vla-getboundingbox c 'lo 'hi) ; => nil
(list (vlax-safearray->list lo) (vlax-safearray->list hi)) ; => ((12.0 2.0 0.0) (18.0 8.0 0.0))
(vlax-invoke c 'GetBoundingBox 'lo 'hi)
(list lo hi) ; => ((12.0 2.0 0.0) (18.0 8.0 0.0))
(setq across (vla-addline ms (vlax-3d-point 0 1) (vlax-3d-point 5 1)))
(mapcar '(lambda (x) (rtos x 2 4)) (vlax-safearray->list (vlax-variant-value (vla-intersectwith across pl acExtendNone)))) ; => ("4.0000" "1.0000" "0.0000" "1.3333" "1.0000" "0.0000")
; No intersection: an empty array.
(vlax-safearray->list (vlax-variant-value (vla-intersectwith ln pl acExtendNone))) ; => nil
;; Extension: a line extends to its infinite line, an arc to its circle.
(defun ix (a b m) (mapcar '(lambda (x) (rtos x 2 4)) (vlax-safearray->list (vlax-variant-value (vla-intersectwith a b m)))))
(setq x1 (vla-addline ms (vlax-3d-point 20 0) (vlax-3d-point 21 0)) x2 (vla-addline ms (vlax-3d-point 25 -1) (vlax-3d-point 25 1)) x3 (vla-addline ms (vlax-3d-point 25 1) (vlax-3d-point 25 2)))
(setq xa (vla-addarc ms (vlax-3d-point 30 0) 2.0 (/ pi 4) (/ pi 2)))
(list (ix x1 x2 acExtendNone) (ix x1 x2 acExtendThisEntity) (ix x2 x1 acExtendOtherEntity) (ix x2 x1 acExtendThisEntity)) ; => (nil ("25.0000" "0.0000" "0.0000") ("25.0000" "0.0000" "0.0000") nil)
(list (ix x1 x3 acExtendThisEntity) (ix x1 x3 acExtendOtherEntity) (ix x1 x3 acExtendBoth)) ; => (nil nil ("25.0000" "0.0000" "0.0000"))
(list (ix x1 xa acExtendThisEntity) (ix x1 xa acExtendBoth) (ix xa x1 acExtendBoth)) ; => (nil ("28.0000" "0.0000" "0.0000" "32.0000" "0.0000" "0.0000") ("28.0000" "0.0000" "0.0000" "32.0000" "0.0000" "0.0000"))
(vla-intersectwith x1 x2 4) ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: 4
(foreach o (list x1 x2 x3 xa) (vla-delete o))
(vla-delete across) ; => nil
(vla-delete c2) ; => nil
(list (vlax-erased-p c2) (vlax-erased-p c) (vla-get-count ms)) ; => (T nil 5)
(vla-get-radius c2) ; => ; 错误: ActiveX 服务器返回错误: 对象已被删除
(vl-catch-all-error-message (vl-catch-all-apply 'vla-move (list c2 (vlax-3d-point 0 0) (vlax-3d-point 1 1)))) ; => "ActiveX 服务器返回错误: 对象已被删除"

; --- Explode: the host's EXPLODE, the whole kept, the pieces answered ---
(setq bp (vla-addlightweightpolyline ms (vlax-make-variant (vlax-safearray-fill (vlax-make-safearray vlax-vbDouble '(0 . 5)) '(0 0 4 0 4 3)))))
(vla-setbulge bp 1 1.0)
(setq parts (vlax-safearray->list (vlax-variant-value (vla-explode bp))))
(list (mapcar 'vla-get-objectname parts) (mapcar '(lambda (p) (vlax-get p 'EndPoint)) parts) (vlax-erased-p bp) (vla-get-count ms)) ; => (("AcDbLine" "AcDbArc") ((4.0 0.0 0.0) (4.0 3.0 0.0)) nil 8)
(entmake '((0 . "BLOCK") (2 . "B1") (10 0 0 0) (70 . 0)))
(entmake '((0 . "CIRCLE") (10 1 0 0) (40 . 1.0) (8 . "0")))
(entmake '((0 . "LINE") (10 0 0 0) (11 2 0 0) (8 . "Walls")))
(entmake '((0 . "ENDBLK")))
(setq br (vla-insertblock ms (vlax-3d-point 10 10) "B1" 2 2 2 0))
(vla-put-layer br "Doors")
(setq bparts (vlax-safearray->list (vlax-variant-value (vla-explode br))))
; Pieces on layer 0 take the reference's layer.
(list (mapcar 'vla-get-objectname bparts) (mapcar 'vla-get-layer bparts) (vlax-get (car bparts) 'Center) (vla-get-radius (car bparts)) (vlax-get (cadr bparts) 'EndPoint) (vlax-erased-p br)) ; => (("AcDbCircle" "AcDbLine") ("Doors" "Walls") (12.0 10.0 0.0) 2.0 (14.0 10.0 0.0) nil)
; What EXPLODE refuses: a circle, an unevenly scaled reference, arguments.
(vl-catch-all-error-message (vl-catch-all-apply 'vla-explode (list c))) ; => "ActiveX 服务器返回错误: 操作被拒绝: Explode"
(setq br2 (vla-insertblock ms (vlax-3d-point 0 0) "B1" 2 1 1 0))
(list (vl-catch-all-error-message (vl-catch-all-apply 'vla-explode (list br2))) (vla-get-count ms)) ; => ("ActiveX 服务器返回错误: 操作被拒绝: Explode" 12)
(vla-explode br 1) ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: Explode
(foreach o (append parts bparts (list bp br br2)) (vla-delete o))
(vla-get-count ms) ; => 5

; --- Blocks.Add: a definition that then takes entities; Groups.Add ---
(setq blocks (vla-get-blocks doc))
(setq blk (vla-add blocks (vlax-3d-point 1 1 0) "Door"))
(list (vla-get-name blk) (vla-get-objectname blk) (vla-get-count blk) (cdr (assoc 10 (tblsearch "BLOCK" "Door")))) ; => ("Door" "AcDbBlockTableRecord" 0 (1.0 1.0 0.0))
(setq dl (vla-addline blk (vlax-3d-point 0 0) (vlax-3d-point 2 0)))
(vla-addcircle blk (vlax-3d-point 1 1) 0.5)
(list (vla-get-count blk) (vla-get-count ms) (vla-get-layer dl) (equal (vla-get-ownerid dl) (vla-get-objectid blk))) ; => (2 5 "0" T)
(setq ref (vla-insertblock ms (vlax-3d-point 10 0) "Door" 1 1 1 0))
(setq rparts (vlax-safearray->list (vlax-variant-value (vla-explode ref))))
(list (mapcar 'vla-get-objectname rparts) (vlax-get (car rparts) 'EndPoint)) ; => (("AcDbLine" "AcDbCircle") (11.0 -1.0 0.0))
; The name again answers the same definition (not redefined); a definition never contains itself.
(list (equal blk (vla-add blocks (vlax-3d-point 5 5 0) "door")) (vla-get-count blk)) ; => (T 2)
(setq outer (vla-add blocks (vlax-3d-point 0 0 0) "Outer"))
(vla-insertblock outer (vlax-3d-point 0 0) "Door" 1 1 1 0)
(vl-catch-all-error-message (vl-catch-all-apply 'vla-insertblock (list blk (vlax-3d-point 0 0) "Outer" 1 1 1 0))) ; => "ActiveX 服务器返回错误: 参数值无效: Add"
(vl-catch-all-error-message (vl-catch-all-apply 'vla-insertblock (list blk (vlax-3d-point 0 0) "Door" 1 1 1 0))) ; => "ActiveX 服务器返回错误: 参数值无效: Add"
(vl-catch-all-error-message (vl-catch-all-apply 'vla-add (list blocks (vlax-3d-point 0 0 0) "a<b"))) ; => "ActiveX 服务器返回错误: 参数值无效: a<b"
(setq groups (vla-get-groups doc) g (vla-add groups "G1"))
(list (vla-get-name g) (vla-get-objectname g) (vla-get-count groups) (equal g (vla-item groups "g1")) (equal g (vla-add groups "G1"))) ; => ("G1" "AcDbGroup" 1 T T)
(vla-add groups "") ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: Add
(foreach o (cons ref rparts) (vla-delete o))
(vla-get-count ms) ; => 5

; --- Renaming a layout: its dictionary key, its own name and CTAB together ---
(setq lays (vla-get-layouts doc) lay1 (vla-item lays "Layout1"))
(setvar "CTAB" "Layout1")
(vla-put-name lay1 "Sheet A") ; => nil
(list (vla-get-name lay1) (layoutlist) (getvar "CTAB") (equal lay1 (vla-item lays "sheet a")) (vla-get-name (vla-get-block lay1))) ; => ("Sheet A" ("Sheet A") "Sheet A" T "*Paper_Space")
(vla-put-name (vla-item lays "Model") "X") ; => ; 错误: ActiveX 服务器返回错误: 操作被拒绝: Name
(vla-put-name lay1 "model") ; => ; 错误: ActiveX 服务器返回错误: 操作被拒绝: Name
(vla-put-name lay1 "a<b") ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: a<b
(setvar "CTAB" "Model")
(vla-put-name lay1 "Layout1")
(list (layoutlist) (getvar "CTAB")) ; => (("Layout1") "Model")

; --- Errors programs catch ---
(vl-catch-all-error-message (vl-catch-all-apply 'vlax-get-property (list ln 'Radius))) ; => "ActiveX 服务器返回错误: 未知名称: RADIUS"
(vl-catch-all-error-message (vl-catch-all-apply 'vla-put-radius (list c -1))) ; => "ActiveX 服务器返回错误: 参数值无效: "
(vl-catch-all-error-message (vl-catch-all-apply 'vla-put-length (list ln 1.0))) ; => "ActiveX 服务器返回错误: 属性为只读: LENGTH"
(vla-put-color ln "red") ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: 
(vla-move ln '(0 0 0) '(1 1 0)) ; => ; 错误: 此类型的 LISP 值不能强制转换成 VARIANT:  (0 0 0)
(vla-put-layer ln "NoSuchLayer") ; => ; 错误: ActiveX 服务器返回错误: 参数值无效: NoSuchLayer
(list (vlax-property-available-p ln 'Length) (vlax-property-available-p ln 'Length T) (vlax-property-available-p ln 'Radius) (vlax-method-applicable-p ln 'Move) (vlax-method-applicable-p ln 'AddLine)) ; => (T nil nil T nil)
(setq gone (vla-addpoint ms (vlax-3d-point 0 0)))
(vlax-release-object gone) ; => nil
(list gone (vlax-object-released-p gone)) ; => (#<VLA-OBJECT 00000000> T)
(vla-get-layer gone) ; => ; 错误: 界面指针为空: #<VLA-OBJECT 00000000>
(vlax-ename->vla-object nil) ; => ; 错误: 参数类型错误: lentityp nil
(list (vlax-create-object "Excel.Application") (vlax-get-object "Word.Application") (vlax-get-or-create-object "X.Y") (vla-getinterfaceobject acad "X.Y")) ; => (nil nil nil nil)
; An object does not cross into another drawing's namespace.
(vl-bb-set 'obj ln) ; => ; 错误: 不能在文档之间传递的值: #<VLA-OBJECT IJdDbLine 0f0000010000001f>

; Express-tools selection-set helpers over a small drawing: lists, new
; entities, filters, space, UCS, visibility, set algebra, sorting, zooming,
; erasing, scaling to fit, the drag helpers driven by scripted input, and
; ellipses rebuilt as polylines.
(setvar "CMDECHO" 0)
(command "_.-LAYER" "_MAKE" "HIDDEN" "_OFF" "HIDDEN" "" "")
(command "_.-LAYER" "_SET" "0" "")
(entmake '((0 . "LINE") (10 0 0 0) (11 10 10 0)))
(setq ln (entlast))
(entmake '((0 . "CIRCLE") (8 . "HIDDEN") (10 20 0 0) (40 . 5)))
(setq ci (entlast))
(entmake '((0 . "TEXT") (10 0 20 0) (40 . 2.0) (1 . "Note")))
(setq tx (entlast))
(entmake '((0 . "ELLIPSE") (10 40 0 0) (11 10 0 0) (40 . 0.5) (41 . 0.0) (42 . 6.283185307179586)))
(setq el (entlast))
; tilted out of the UCS plane
(entmake '((0 . "CIRCLE") (10 0 0 0) (40 . 1) (210 1 0 0)))
(setq tc (entlast))
(setq all (ssget "X"))

; sets and lists
(equal (acet-ss-to-list all) (list ln ci tx el tc)) ; => T
(acet-ss-to-list nil) ; => nil
(equal (acet-ss-to-list (acet-ss-new ci)) (list tx el tc)) ; => T
(sslength (acet-ss-new nil)) ; => 5
(acet-ss-new tc) ; => nil
(equal (acet-ss-to-list (acet-ss-remove-dups-reverse (list ln ci ln tx))) (list tx ln ci)) ; => T

; filters: the host's filter lists, the current space, the UCS, visibility, kind
(equal (acet-ss-to-list (acet-ss-filter all '((0 . "CIRCLE")))) (list ci tc)) ; => T
(acet-ss-filter all '((0 . "HATCH"))) ; => nil
(equal (acet-ss-to-list (acet-ss-ssget-filter all '((-4 . "<OR") (0 . "LINE") (0 . "TEXT") (-4 . "OR>")))) (list ln tx)) ; => T
(acet-ss-filter all 5) ; => ; 错误: ssget 列表错误
(mapcar 'acet-ss-filter-validate '(((0 . "LINE")) ((-4 . "<OR") (0 . "LINE") (-4 . "OR>")) ((-4 . "<OR") (0 . "LINE")) ((-4 . "<AND") (-4 . "OR>")) ((-4 . ">") (40 . 1.0)) ((-4 . ">")) (("a" . 1)))) ; => (T T nil nil T nil nil)
(sslength (acet-ss-flt-cspace all)) ; => 5
(equal (acet-ss-to-list (acet-ss-filter-current-ucs all)) (list ln ci tx el)) ; => T
(equal (acet-ss-to-list (acet-ss-visible all)) (list ln tx el tc)) ; => T
(equal (acet-ss-to-list (acet-ss-annotation-filter all)) (list tx)) ; => T

; set algebra and order
(equal (acet-ss-to-list (acet-ss-intersection all (ssadd tx (ssadd ln)))) (list ln tx)) ; => T
(acet-ss-intersection (ssadd ln) (ssadd ci)) ; => nil
(equal (acet-ss-to-list (acet-ss-remove (ssadd tx (ssadd ln)) all)) (list ci el tc)) ; => T
(acet-ss-remove all all) ; => nil
(defun handle (e) (cdr (assoc 5 (entget e))))
(equal (acet-ss-to-list (acet-ss-sort all '(lambda (a b) (> (handle a) (handle b))))) (list tc el tx ci ln)) ; => T
(acet-ss-sort all 'car) ; => ; 错误: 参数太多

; zooming to a set: the view shows its extents with a 5% margin
(acet-ss-zoom-extents (ssadd ci)) ; => T
(list (getvar "VIEWCTR") (getvar "VIEWSIZE")) ; => ((20.0 0.0 0.0) 10.5)

; the drag helpers read the input as the user answers it
;; stdin: 5,5
(acet-ss-drag-move all '(0 0 0)) ; => 指定第二个点:
; .. (5.0 5.0 0.0)
;; stdin: 90
(acet-ss-drag-rotate all '(0 0 0) "\nAngle: ") ; => Angle:
; .. 1.5708
;; stdin: 2
(acet-ss-drag-scale all '(0 0 0)) ; => 指定比例因子:
; .. 2.0
;; stdin:
(acet-ss-drag-move all '(0 0 0)) ; => 指定第二个点:
; .. nil
;; stdin: ^C
(acet-ss-drag-move all '(0 0 0)) ; => 指定第二个点:
; .. ; 错误: 函数被取消

; scaling to fit the box (100,100)-(105,120): the line (10 x 10) becomes 5 x 5
(acet-ss-scale-to-fit-base (ssadd ln) '(100 100) '(105 120)) ; => ((0.0 0.0 0.0) 0.5)
(acet-ss-scale-to-fit (ssadd ln) '(100 100) '(105 120)) ; => 0.5
(list (cdr (assoc 10 (entget ln))) (cdr (assoc 11 (entget ln)))) ; => ((100.0 100.0 0.0) (105.0 105.0 0.0))
(command "_.UNDO" "1")
(cdr (assoc 11 (entget ln))) ; => (5.0 5.0 0.0)

; the previous selection cleared
(command "_.MOVE" (ssadd tx) "" "0,0" "0,0")
(sslength (ssget "P")) ; => 1
(acet-ss-clear-prev) ; => nil
(ssget "P") ; => nil

; ellipses rebuilt as polylines, the others kept
(setq conv (acet-ss-convert-ellipses-to-plines (ssadd el (ssadd ln))))
(list (entget el) (mapcar '(lambda (e) (cdr (assoc 0 (entget e)))) (acet-ss-to-list conv))) ; => (nil ("LINE" "LWPOLYLINE"))

; erasing toggles, as ENTDEL does
(setq pair (ssadd tx (ssadd ci)))
(acet-ss-entdel pair)
(list (entget ci) (entget tx)) ; => (nil nil)
(acet-ss-entdel pair)
(and (entget ci) (entget tx) T) ; => T

; placeholders end the evaluation
(progn (acet-ss-filter-item 1) (princ "not reached")) ; => Function Not Implemented.
(progn (acet-ss-remove-dups all) (princ "not reached")) ; => Function Not Implemented.
(progn (acet-ss-remove-dups-extents-list) (princ "not reached")) ; => Function Not Implemented.
(progn (acet-ss-remove-dups-generalize-ent 1 2) (princ "not reached")) ; => Function Not Implemented.

; argument counts: one row per function
(defun argc (calls) (mapcar '(lambda (c) (vl-catch-all-error-message (vl-catch-all-apply (car c) (cdr c)))) calls))
(argc '((acet-ss-annotation-filter) (acet-ss-clear-prev 1) (acet-ss-convert-ellipses-to-plines) (acet-ss-drag-move nil)
        (acet-ss-drag-rotate nil) (acet-ss-drag-scale nil) (acet-ss-entdel) (acet-ss-filter nil)
        (acet-ss-filter-current-ucs) (acet-ss-filter-validate) (acet-ss-flt-cspace) (acet-ss-intersection nil)
        (acet-ss-new) (acet-ss-remove nil) (acet-ss-remove-dups-reverse) (acet-ss-scale-to-fit nil nil)
        (acet-ss-scale-to-fit-base nil nil) (acet-ss-sort nil) (acet-ss-ssget-filter nil) (acet-ss-to-list)
        (acet-ss-visible) (acet-ss-zoom-extents))) ; => ("参数太少" "参数太多" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少" "参数太少")
(argc '((acet-ss-to-list nil nil) (acet-ss-drag-move nil '(0 0) "a" 1) (acet-ss-convert-ellipses-to-plines nil 1 2))) ; => ("参数太多" "参数太多" "参数太多")

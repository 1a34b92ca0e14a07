; Persistent reactors are kept in the drawing under "VL-REACTORS" and come
; back, their callbacks bound again by name, when the drawing is opened.

(vl-load-com)
(setq e (progn (entmake '((0 . "POINT") (10 1 2 0))) (entlast)))
(setq obj (vlr-object-reactor (list e) '(1 "two" 3.0 (a . b)) '((:vlr-modified . onmod))))
(setq lr (vlr-command-reactor "cmd" '((:vlr-commandEnded . "onend"))))
(setq temp (vlr-acdb-reactor nil nil))
(list (vlr-pers obj) (vlr-pers lr) (vlr-pers-p temp)) ; => (#<VLR-Object-Reactor> #<VLR-Command-Reactor> nil)
(vlr-pers-list) ; => (#<VLR-Object-Reactor> #<VLR-Command-Reactor>)
(cdr (assoc 3 (dictsearch (namedobjdict) "VL-REACTORS"))) ; => "$DOC$"

; What cannot be kept in a drawing is refused: data, callbacks given as
; functions, and data set later.
(defun refused (r) (wcmatch (vl-catch-all-error-message (vl-catch-all-apply 'vlr-pers (list r))) "不能保存在图形中的反应器数据: *"))
(refused (vlr-lisp-reactor (list (open "f.txt" "w")) nil)) ; => T
(refused (vlr-lisp-reactor nil (list (cons :vlr-lispEnded (lambda (r a) a))))) ; => T
(vlr-data-set lr (open "g.txt" "w")) ; => ; 错误: 不能保存在图形中的反应器数据: #<file "g.txt">
(vlr-data lr) ; => "cmd"
(vlr-pers-list) ; => (#<VLR-Object-Reactor> #<VLR-Command-Reactor>)

;; command: SAVEAS kept.dxf
;; command: OPEN kept.dxf
; A new namespace: the callbacks are defined again, by the names kept.
(defun onmod (o r a) (princ (list "modified" (equal o (entlast)) (vlr-data r))) (princ))
(length (vlr-pers-list)) ; => 2
(mapcar 'vlr-type (vlr-pers-list)) ; => (:VLR-OBJECT-REACTOR :VLR-COMMAND-REACTOR)
(mapcar 'vlr-data (vlr-pers-list)) ; => ((1 "two" 3.0 (A . B)) "cmd")
(mapcar 'vlr-reactions (vlr-pers-list)) ; => (((:VLR-MODIFIED . ONMOD)) ((:VLR-COMMANDENDED . ONEND)))
(equal (vlr-owners (car (vlr-pers-list))) (list (entlast))) ; => T
(progn (setq e (entlast)) (entmod (subst '(10 5 5 0) (assoc 10 (entget e)) (entget e))) 'modified) ; => (modified T (1 two 3.0 (A . B)))
; .. MODIFIED

; Released, a reactor is no longer kept; with none left the entry goes.
(mapcar 'vlr-pers-release (vlr-pers-list)) ; => (#<VLR-Object-Reactor> #<VLR-Command-Reactor>)
(list (vlr-pers-list) (dictsearch (cdr (assoc -1 (dictsearch (namedobjdict) "VL-REACTORS"))) "$DOC$")) ; => (nil nil)
;; command: SAVEAS kept.dxf
;; command: OPEN kept.dxf
(vlr-pers-list) ; => nil

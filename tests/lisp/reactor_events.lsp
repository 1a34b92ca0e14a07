; Host events reach reactor callbacks with their data, in order: each
; callback gets the reactor and the list of the event's values (an object
; reactor's the owner first).

(vl-load-com)
(setq log nil)
(defun note (r a) (setq log (cons (cons (vlr-current-reaction-name) a) log)) (princ))
(defun noted () (reverse (mapcar '(lambda (x) (mapcar '(lambda (v) (if (= (type v) 'ENAME) 'ename v)) x)) log)))

; Every change of the drawing: made, opened for modify, modified, erased and
; restored, each with the object's entity name.
(setq db (vlr-acdb-reactor nil '((:vlr-objectAppended . note) (:vlr-objectOpenedForModify . note) (:vlr-objectModified . note) (:vlr-objectErased . note) (:vlr-objectUnErased . note))))
(progn (entmake '((0 . "POINT") (10 1 2 0))) (setq e (entlast)) (entmod (subst '(10 5 5 0) (assoc 10 (entget e)) (entget e))) (entdel e) (entdel e) (noted))  ; => ((:VLR-OBJECTAPPENDED ENAME) (:VLR-OBJECTOPENEDFORMODIFY ENAME) (:VLR-OBJECTMODIFIED ENAME) (:VLR-OBJECTOPENEDFORMODIFY ENAME) (:VLR-OBJECTERASED ENAME) (:VLR-OBJECTOPENEDFORMODIFY ENAME) (:VLR-OBJECTUNERASED ENAME))
(equal (cadr (car log)) e) ; => T
(vlr-remove db)

; An object reactor hears only its owners, with the owner first.
(setq log nil e2 (progn (entmake '((0 . "POINT") (10 3 3 0))) (entlast)))
(defun onobj (owner r a) (setq log (cons (list (vlr-current-reaction-name) (equal owner e) (eq r obj) a) log)) (princ))
(setq obj (vlr-object-reactor (list e) "data" '((:vlr-modified . onobj) (:vlr-erased . onobj) (:vlr-unerased . onobj))))
(progn (entmod (subst '(10 7 7 0) (assoc 10 (entget e2)) (entget e2))) log) ; => nil
(progn (entmod (subst '(10 7 7 0) (assoc 10 (entget e)) (entget e))) (entdel e) (entdel e) (reverse log)) ; => ((:VLR-MODIFIED T T nil) (:VLR-ERASED T T nil) (:VLR-UNERASED T T nil))
(vlr-remove obj)

; A removed reactor hears nothing; added again, it hears again.
(setq log nil)
(progn (entmod (subst '(10 8 8 0) (assoc 10 (entget e)) (entget e))) log) ; => nil
(progn (vlr-add obj) (entmod (subst '(10 9 9 0) (assoc 10 (entget e)) (entget e))) (length log)) ; => 1
(vlr-remove obj)

; Each evaluation at the command line: its text, then its end.
(defun onlisp (r a) (princ (list (vlr-current-reaction-name) (if a (wcmatch (car a) "(+ 1 2)*")))) (princ))
;; fas: a compiled input is one more evaluation, which the reactor would hear
(setq lr (vlr-lisp-reactor nil '((:vlr-lispWillStart . onlisp) (:vlr-lispEnded . onlisp)))) ; => #<VLR-Lisp-Reactor>
; .. (:VLR-LISPENDED nil)
;; fas: as above
(+ 1 2) ; => (:VLR-LISPWILLSTART T)
; .. 3
; .. (:VLR-LISPENDED nil)
;; fas: as above
(vlr-remove lr) ; => (:VLR-LISPWILLSTART nil)
; .. #<VLR-Lisp-Reactor>

; Commands, run by COMMAND or typed, with the variables they set on the way;
; system variables, taken or refused.
(defun show () (prin1 (reverse log)) (setq log nil) (princ))
(setq log nil ed (vlr-editor-reactor nil '((:vlr-commandWillStart . note) (:vlr-commandEnded . note) (:vlr-commandCancelled . note) (:vlr-unknownCommand . note) (:vlr-sysvarWillChange . note) (:vlr-sysvarChanged . note) (:vlr-beginSave . note) (:vlr-saveComplete . note))))
(progn (command "POINT" "1,1") (show)) ; => Specify a point: 1,1
; .. ((:VLR-COMMANDWILLSTART "POINT") (:VLR-SYSVARWILLCHANGE "LASTPOINT") (:VLR-SYSVARCHANGED "LASTPOINT" T) (:VLR-COMMANDENDED "POINT"))
(progn (setvar "OSMODE" 5) (vl-catch-all-apply 'setvar '("OSMODE" -1)) (show)) ; => ((:VLR-SYSVARWILLCHANGE "OSMODE") (:VLR-SYSVARCHANGED "OSMODE" T) (:VLR-SYSVARWILLCHANGE "OSMODE") (:VLR-SYSVARCHANGED "OSMODE" nil))
(progn (command "CIRCLE" "0,0") (command) (command "NOSUCH")) ; => Specify center point for circle or [3P/2P]: 0,0
; .. *Cancel*
; .. 未知命令“NOSUCH”。按 F1 查看帮助。
; .. ; 错误: 函数被取消
(show) ; => ((:VLR-COMMANDWILLSTART "CIRCLE") (:VLR-SYSVARWILLCHANGE "LASTPOINT") (:VLR-SYSVARCHANGED "LASTPOINT" T) (:VLR-COMMANDCANCELLED "CIRCLE") (:VLR-UNKNOWNCOMMAND "NOSUCH"))
(setvar "CMDECHO" 0)
(setq log nil)
;; command: SAVEAS saved.dxf
(mapcar 'car (reverse log)) ; => (:VLR-COMMANDWILLSTART :VLR-BEGINSAVE :VLR-SYSVARWILLCHANGE :VLR-SYSVARCHANGED :VLR-SYSVARWILLCHANGE :VLR-SYSVARCHANGED :VLR-SYSVARWILLCHANGE :VLR-SYSVARCHANGED :VLR-SAVECOMPLETE :VLR-COMMANDENDED)
(list (car log) (assoc :vlr-saveComplete log)) ; => ((:VLR-COMMANDENDED "SAVEAS") (:VLR-SAVECOMPLETE "saved.dxf"))
(vlr-remove ed)

; UNDO's subcommands; COPY as a deep clone, the copied object's reactor
; told of its copy; the pick-first set and the layout; host modules.
(setq log nil u (vlr-undo-reactor nil '((:vlr-undoSubcommandMark . note) (:vlr-undoSubcommandBack . note) (:vlr-undoSubcommandNumber . note) (:vlr-undoSubcommandAuto . note))))
(progn (command "UNDO" "M") (command "UNDO" "B") (command "UNDO" "2") (command "UNDO" "A" "OFF") (show)) ; => ((:VLR-UNDOSUBCOMMANDMARK) (:VLR-UNDOSUBCOMMANDBACK) (:VLR-UNDOSUBCOMMANDNUMBER 2) (:VLR-UNDOSUBCOMMANDAUTO nil))
(setq e (progn (entmake '((0 . "POINT") (10 1 2 0))) (entlast)))
(setq dc (vlr-deepclone-reactor nil '((:vlr-beginDeepClone . note) (:vlr-beginDeepCloneXlation . note) (:vlr-endDeepClone . note))))
(defun oncopy (o r a) (setq log (cons (list "copied" (equal o e) (equal (car a) (entlast))) log)) (princ))
(setq ob (vlr-object-reactor (list e) nil '((:vlr-copied . oncopy))))
(progn (command "COPY" e "" "0,0" "1,1") (mapcar 'car (reverse log))) ; => (:VLR-BEGINDEEPCLONE :VLR-BEGINDEEPCLONEXLATION "copied" :VLR-ENDDEEPCLONE)
(list (assoc "copied" log) (equal (cadr (car log)) (list (cons e (entlast))))) ; => (("copied" T T) T)
(setq log nil m (vlr-miscellaneous-reactor nil '((:vlr-pickfirstModified . note) (:vlr-layoutSwitched . note))))
(progn (sssetfirst nil (ssadd e)) (setvar "CTAB" "Layout1") (setvar "CTAB" "Model") (show)) ; => ((:VLR-PICKFIRSTMODIFIED) (:VLR-LAYOUTSWITCHED "Layout1") (:VLR-LAYOUTSWITCHED "Model"))
(setq lk (vlr-linker-reactor nil '((:vlr-rxAppLoaded . note) (:vlr-rxAppUnloaded . note))))
(progn (arxload "libravnsample.so") (arxunload "libravnsample") (mapcar '(lambda (x) (list (car x) (vl-filename-base (cadr x)))) (reverse log))) ; => ((:VLR-RXAPPLOADED "libravnsample") (:VLR-RXAPPUNLOADED "libravnsample"))

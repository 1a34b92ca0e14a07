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

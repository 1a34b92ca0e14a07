; Callbacks cannot hurt the host: a failing callback shows its error and the
; event goes on; an event is never dispatched again to a callback running
; it; callbacks nest only so deep; COMMAND is refused inside a callback; a
; callback inside COMMAND leaves the interrupted evaluation alone.

(vl-load-com)
(defun point (x) (entmake (list '(0 . "POINT") (list 10 x 0 0))))

; A failing callback, and a callback that names no function.
(defun bad (r a) (car 5))
(setq r1 (vlr-acdb-reactor nil '((:vlr-objectAppended . bad) (:vlr-objectErased . "no-such-fn"))))
(progn (point 1) 'went-on) ; => ; 错误: 参数类型错误: consp 5
; .. WENT-ON
(progn (setq e (entlast)) (entdel e) 'went-on) ; => ; 错误: no function definition: "no-such-fn"
; .. WENT-ON
; A lower-case name calls the function of the upper-cased name.
(defun no-such-fn (r a) (princ "found") (princ))
(progn (entdel e) (entdel e) 'went-on) ; => found
; .. WENT-ON
(vlr-remove r1)

; A callback that makes what it hears of is not called again for its own
; change.
(setq n 0)
(defun again (r a) (setq n (1+ n)) (point n) (princ))
(setq r2 (vlr-acdb-reactor nil '((:vlr-objectAppended . again))))
(progn (point 0) n) ; => 1
(vlr-remove r2)
; So a callback that sets a variable inside a variable reactor is harmless.
(defun bump (r a) (setvar "OSMODE" (1+ (getvar "OSMODE"))))
(setq r6 (vlr-sysvar-reactor nil '((:vlr-sysvarChanged . bump))))
(progn (setvar "OSMODE" 3) (getvar "OSMODE")) ; => 4
(vlr-remove r6)

; A chain of new reactors, each making an object, stops at the depth limit.
(setq n 0)
(defun chain (r a) (setq n (1+ n)) (vlr-acdb-reactor nil '((:vlr-objectAppended . chain))) (point n))
(setq r3 (vlr-acdb-reactor nil '((:vlr-objectAppended . chain))))
(progn (point 0) n) ; => ; 错误: 反应器回调嵌套太深, 事件被忽略: :VLR-OBJECTAPPENDED
; .. 8
(progn (vlr-remove-all) (vlr-reactors)) ; => nil

; COMMAND and VL-CMDF are refused inside a callback.
(defun cmd (r a) (command "LINE" "0,0" "1,1" ""))
(defun cmdf (r a) (princ (vl-catch-all-error-message (vl-catch-all-apply 'vl-cmdf '("POINT" "1,1")))) (princ))
(setq r4 (vlr-acdb-reactor nil '((:vlr-objectAppended . cmd) (:vlr-objectErased . cmdf))))
(progn (point 0) (entdel (entlast)) 'ok) ; => ; 错误: 反应器回调中不能调用 (command): :VLR-OBJECTAPPENDED
; .. 反应器回调中不能调用 (command): :VLR-OBJECTERASED
; .. OK
(vlr-remove r4)

; A failing callback inside COMMAND: the command and the evaluation around
; it go on; exit in a callback ends the callback only.
(defun quitter (r a) (exit))
(setq r5 (vlr-acdb-reactor nil '((:vlr-objectAppended . bad) (:vlr-objectErased . quitter))))
(progn (command "POINT" "2,2") (setq done 'after) (entdel (entlast)) (list done (cdr (assoc 0 (entget (entlast)))))) ; => Specify a point: 2,2
; .. ; 错误: 参数类型错误: consp 5
; .. ; 错误: quit / exit abort
; .. (AFTER "POINT")
; A user's *error* handler sees a callback's error.
(defun *error* (m) (princ (strcat "handler: " m)) (princ))
(progn (point 3) 'went-on) ; => handler: 参数类型错误: consp 5
; .. WENT-ON
(setq *error* nil)
(vlr-remove r5)

; Error display, the catch-all family, EXIT and QUIT, and *error* handlers.
(/ 1 0) ; => ; 错误: 除数为零
(+ 1 "a") ; => ; 错误: 参数类型错误: numberp: "a"

; a failure three user functions deep is shown once
(defun lvl3 () (car 5))
(defun lvl2 () (lvl3))
(defun lvl1 () (lvl2))
(lvl1) ; => ; 错误: 参数类型错误: consp 5

; VL-CATCH-ALL-APPLY
(setq e (vl-catch-all-apply '/ '(1 0))) ; => #<%catch-all-apply-error%>
(vl-catch-all-error-p e) ; => T
(vl-catch-all-error-message e) ; => "除数为零"
(type e) ; => VL-CATCH-ALL-APPLY-ERROR
(vl-catch-all-apply '+ '(1 2)) ; => 3
(vl-catch-all-apply 'lvl1) ; => #<%catch-all-apply-error%>
(vl-catch-all-error-message (vl-catch-all-apply (function (lambda (a) a)))) ; => "参数太少"
(vl-catch-all-apply '(lambda () (car 5))) ; => #<%catch-all-apply-error%>
(vl-catch-all-apply '(lambda (x) (* x 2)) '(21)) ; => 42
(vl-catch-all-apply 'if '(t 1)) ; => ; 错误: 排序函数错误: IF
(vl-catch-all-apply 5) ; => ; 错误: 函数错误: 5
(vl-catch-all-apply 'car '(1 . 2)) ; => ; 错误: 参数列表尾部有错: (1 . 2)
(vl-catch-all-apply '+ 5) ; =>
(vl-catch-all-apply '(lambda () (exit))) ; => ; 错误: quit / exit abort
(vl-catch-all-error-p 5) ; => nil
(vl-catch-all-error-p) ; => ; 错误: 参数太少
(vl-catch-all-error-message 5) ; => ; 错误: 参数不是 vl-catch-all-apply 错误: 5
(vl-bt) ; => nil
(quit) ; => ; 错误: quit / exit abort
(exit 1) ; => ; 错误: 参数太多

; the built-in handler prints nothing
(*error* "x") ; => nil

; pop-error mode with the built-in handler
(*push-error-using-command*) ; => T
(*pop-error-mode*) ; => ; 错误: (*pop-error-mode*)下溢。
(*pop-error-mode* 1) ; => ; 错误: 参数太多

; a global *error* handler runs once, with the message
(defun *error* (msg) (princ (strcat "caught: " msg)) (princ))
(car 5) ; => caught: 参数类型错误: consp 5
(lvl1) ; => caught: 参数类型错误: consp 5
(exit) ; => caught: quit / exit abort
; a caught error is not handed to *error*
(vl-catch-all-error-p (vl-catch-all-apply 'lvl1)) ; => T
(setq *error* nil)
(lvl1) ; => ; 错误: 参数类型错误: consp 5

; a local *error* of a command function sees the function's locals
(defun c:x (/ *error* old)
  (setq old "saved")
  (defun *error* (m) (princ (strcat m " / " old)) (princ))
  (/ 1 0)) ; => C:X
(c:x) ; => 除数为零 / saved
*error* ; => nil

; a handler that is not a function
(setq *error* 5)
(car 5) ; => ; 错误: *error* 函数中出错 函数错误: 5
(setq *error* nil)

; reader failures are reported, never taken for success
(setq rp 1)) ; => ; 错误: unexpected')'
rp ; => 1
(setq rq 1) '(a . b c) ; => ; 错误: 输入的点对中含有多余的 cdrs
rq ; => nil
'(. a) ; => ; 错误: wrong definition of pair of points
(a .b) ; => ; 错误: 输入的点对中含有多余的 cdrs

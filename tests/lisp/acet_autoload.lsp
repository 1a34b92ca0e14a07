; The express-tools auto-loading group: finding a file on the support path
; (the fixtures folder here), telling that one is missing, and the four
; placeholders, which abort every enclosing evaluation.
(acetai_ffile "load/empty.lsp") ; => "$FIXTURES/load/empty.lsp"
(acetai_ffile "load/no-such-file.lsp") ; => nil
(acetai_nofile "tools.lsp") ; => 找不到文件: tools.lsp
; .. nil
(acetai_ffile 5) ; => ; 错误: 参数类型错误: stringp 5

(progn (acetautoarxacedload) (princ "after")) ; => Function Not Implemented.
(progn (acetautoarxload "x") (princ "after")) ; => Function Not Implemented.
(progn (acetautonativeload) (princ "after")) ; => Function Not Implemented.
; ... not even a catch-all stops the abort
(progn (vl-catch-all-apply 'acetautoload nil) (princ "after")) ; => Function Not Implemented.
(defun *error* (m) (princ "handler"))
(progn (acetautoload) (princ "after")) ; => Function Not Implemented.
(setq *error* nil)

(acetai_ffile) ; => ; 错误: 参数太少
(acetai_nofile "a" "b") ; => ; 错误: 参数太多

;; Compiled modules: VLISP-COMPILE with its messages, and a compiled program
;; loaded and used as its source would be. The program's file is written
;; here (the working folder is the transcript's own).
(defun put (name lines / f) (setq f (open name "w")) (foreach l lines (write-line l f)) (close f) name)
(put "prog.lsp" '("(defun twice (x / tmp) (setq tmp (* x 2)) tmp)"
                 "(defun-q listed (a) (+ a 1))"
                 "(defun c:hello () (princ \"hello\") (princ))"
                 "(defun deep (n) (if (> n 0) (1+ (deep (1- n))) 0))"
                 "(defun failing (v / inner) (setq inner 'bound) (car v))"
                 "(defun head-of (car l) (car l))"
                 "(defun walk (l / n s) (setq n 0 s 0) (while l (setq n (1+ n) s (+ s (car l)) l (cdr l))) (list n s))"
                 "(setq adder (function (lambda (a b) (+ a b))))"
                 "(setq loaded 'compiled)"))
(put "bad.lsp" '("(defun unfinished ("))

;; --- The compiler's messages ---
(vlisp-compile 'xx "prog.lsp") ; => 编译模式错误: XX
; .. ; 编译终止
; .. nil
(vlisp-compile 'st "missing.lsp") ; => *** ERROR 找不到文件 missing.lsp
; .. nil
(vlisp-compile 'st "bad.lsp") ; => Bad input files bad.lsp
; .. nil
(vlisp-compile 'st 5) ; => ; 错误: 参数类型错误: stringp 5
(findfile "bad.fas") ; => nil
;; every accepted mode gives a module; the output name defaults to the
;; source's with ".fas"
(vlisp-compile "lsm" "prog.lsp" "other.fas") ; => T
(vlisp-compile 'st "prog") ; => T
(load "prog") ; => COMPILED

;; --- The compiled program ---
(list (type twice) (twice 21) tmp) ; => (SUBR 42 nil)
(twice) ; => ; 错误: 参数太少
;; DEFUN-Q functions stay the list the program reads back
(defun-q-list-ref 'listed) ; => ((A) (+ A 1))
(listed 1) ; => 2
(c:hello) ; => hello
;; a call resolved to a built-in when loaded follows the head's current value
(list (head-of cdr '(1 2)) (head-of (lambda (l) 'mine) '(1 2)) (head-of car '(1 2))) ; => ((2) MINE 1)
(walk '(1 2 3)) ; => (3 6)
(vl-catch-all-error-message (vl-catch-all-apply 'walk '((1 x)))) ; => "参数类型错误: numberp: X"
(list (mapcar 'twice '(1 2 3)) (apply 'twice '(4)) (apply adder '(1 2)) (car adder)) ; => ((2 4 6) 8 3 QUOTE)
(vl-catch-all-error-message (vl-catch-all-apply 'twice '(a))) ; => "参数类型错误: numberp: A"
(vl-catch-all-error-message (vl-catch-all-apply 'twice '(1 2))) ; => "参数太多"
;; deep recursion ends in the stack guard's error, not in a crash
(vl-catch-all-error-message (vl-catch-all-apply 'deep '(1000000))) ; => "堆栈溢出: 递归或嵌套太深"
(deep 100) ; => 100
(trace twice) ; => TWICE
;; *error* runs while the failing function's locals are still bound
(defun *error* (msg) (princ (strcat "handler: " msg " " (vl-princ-to-string inner))) (princ))
(failing 5) ; => handler: 参数类型错误: consp 5 BOUND
(setq *error* nil)

; Calling: parameters and locals are bound dynamically and restored on
; every path; argument counts; heads that are not functions.
(setq a 'ga b 'gb c 'gc)
(defun inner () (list a b c))
(defun f3 (a b / c) (setq c 'lc) (list a b c (inner))) ; => F3
(f3 1 2) ; => (1 2 LC (1 2 LC))
(list a b c) ; => (GA GB GC)
(f3 1) ; => ; 错误: 参数太少
(f3 1 2 3) ; => ; 错误: 参数太多
(list a b c) ; => (GA GB GC)

; restored also when the body fails
(defun fails (a / c) (setq c 1) (car a))
(fails 5) ; => ; 错误: 参数类型错误: consp 5
(list a c) ; => (GA GC)

; DEFUN validation
(defun g (a a) a) ; => ; 错误: 语法错误
(defun g (a / b / c) a) ; => ; 错误: 语法错误
(defun g (a)) ; => ; 错误: 语法错误
(defun nil () 1) ; => ; 错误: 语法错误
(defun g (a 5) 1) ; => ; 错误: 语法错误
(defun g x 1) ; => ; 错误: 语法错误
(defun noargs () 7) ; => NOARGS
(noargs) ; => 7
(noargs 1) ; => ; 错误: 参数太多
(defun bad-t (/ t) 1) ; => BAD-T
(bad-t) ; => ; 错误: 要绑定的对象不正确: T

; a local listed twice (possible in a hand-made function list) is bound once
(defun-q-list-set 'twice '((/ x x) (setq x 5) x))
(setq x 'gx)
(twice) ; => 5
x ; => GX

; function heads
(nosuch 1) ; => ; 错误: no function definition: NOSUCH
((car '(nil)) 1) ; => ; 错误: no function definition: NIL
(5 1) ; => ; 错误: 函数错误: 5
("f" 1) ; => ; 错误: 函数错误: "f"
(nosuch (setq side 'done)) ; => ; 错误: no function definition: NOSUCH
side ; => DONE
(setq myquote quote)
(myquote a) ; => ; 错误: 无法应用特殊格式: MYQUOTE

; special forms stay special whatever their symbol holds
(setq if 1)
(if t 2 3) ; => 2
if ; => 1

; a dot where a form stands
(1 . 2) ; => ; 错误: 输入中的点位置不正确
(progn (1 . 2)) ; => ; 错误: 输入中的点位置不正确

; redefining a function while it runs does not disturb the running body
(defun self-redef () (defun self-redef () 'new) 'old) ; => SELF-REDEF
(self-redef) ; => OLD
(self-redef) ; => NEW

; runaway recursion ends in an error with every binding restored
(defun runaway (n) (runaway (1+ n)))
(setq n 'outer)
(runaway 0) ; => ; 错误: 堆栈溢出: 递归或嵌套太深
n ; => OUTER
(defun deep (n) (if (> n 0) (1+ (deep (1- n))) 0))
(deep 1000) ; => 1000

; the memory built-ins
(alloc 100) ; => 4096
(alloc 100) ; => 100
(alloc) ; => ; 错误: 参数太少
(alloc "a") ; => ; 错误: 参数类型错误: fixnump: "a"
(expand) ; => nil
(expand 5) ; => 0
(expand "a") ; => ; 错误: 参数类型错误: fixnump: "a"
(gc) ; => nil
(gc 1) ; => ; 错误: 参数太多

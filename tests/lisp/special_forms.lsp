; Special forms: each with its main paths and its errors.

; QUOTE
(quote a) ; => A
'(1 "a" (2 . 3) nil) ; => (1 "a" (2 . 3) nil)
''x ; => (QUOTE X)
(quote) ; => ; 错误: 语法错误
(quote a b) ; => ; 错误: 语法错误

; SETQ: pairs in order; a failing pair leaves the earlier ones assigned
(setq a 1 b 2) ; => 2
(list a b) ; => (1 2)
(setq a) ; => ; 错误: 语法错误
(setq a 5 b) ; => ; 错误: 语法错误
a ; => 1
(setq nil 1) ; => ; 错误: 语法错误
(setq 5 1) ; => ; 错误: 语法错误
(setq a 10 b (car 5)) ; => ; 错误: 参数类型错误: consp 5
a ; => 10

; IF
(if t 1 2) ; => 1
(if nil 1 2) ; => 2
(if nil 1) ; => nil
(if '() 1 2) ; => 2
(if "" 1 2) ; => 1
(if t 1 2 3) ; => ; 错误: 语法错误
(if t) ; => ; 错误: 语法错误

; WHILE yields the last body value
(while nil 1) ; => nil
(setq i 0 acc nil)
(while (< i 3) (setq acc (cons i acc)) (setq i (1+ i))) ; => 3
acc ; => (2 1 0)
(while) ; => ; 错误: 语法错误

; REPEAT
(repeat 0 1) ; => nil
(repeat -1 1) ; => nil
(repeat 3 (setq i (1+ i))) ; => 6
(repeat 2) ; => nil
(repeat 2.0 1) ; => ; 错误: 参数类型错误: fixnump: 2.0
(repeat) ; => ; 错误: 语法错误

; FOREACH restores its symbol
(setq x 'outer)
(foreach x '(1 2 3) (setq seen x)) ; => 3
x ; => OUTER
(foreach x nil 1) ; => nil
(foreach x 5 1) ; => ; 错误: 参数类型错误: consp 5
(foreach x '(1 . 2) x) ; => ; 错误: 参数类型错误: consp 2
x ; => OUTER
(foreach 5 '(1) 1) ; => ; 错误: 语法错误
(foreach x) ; => ; 错误: 语法错误

; PROGN, OR, AND
(progn) ; => nil
(progn 1 2) ; => 2
(or nil 5) ; => T
(or) ; => nil
(or nil nil) ; => nil
(or 1 (car 5)) ; => T
(and 1 2) ; => T
(and) ; => T
(and 1 nil (car 5)) ; => nil

; COND
(cond ((= 1 2) 'a) ((= 1 1) 'b)) ; => B
(cond (nil 1) (5)) ; => 5
(cond) ; => nil
(cond (nil 1)) ; => nil
(cond (nil 1) () (t 2)) ; => nil
(cond 5 (t 1)) ; => ; 错误: 语法错误
(cond ((car 5)) 5) ; => ; 错误: 语法错误

; LAMBDA and FUNCTION
((lambda (x) (* x 2)) 3) ; => 6
(type (lambda (x) x)) ; => SUBR
(mapcar (function (lambda (x) (1+ x))) '(1 2)) ; => (2 3)
(function car) ; => CAR
; the value FUNCTION gives is called where it stands at the head of a call
(setq fn (function (lambda (x) (* x 3))))
(fn 2) ; => 6
(apply fn '(4)) ; => 12
((function (lambda () 7))) ; => 7
(setq fq '(quote 5)) ; => (QUOTE 5)
(fq 1) ; => ; 错误: 函数错误: (QUOTE 5)
(function 5) ; => ; 错误: 参数类型错误: consp 5
(function (foo)) ; => ; 错误: 语法错误
(lambda (x)) ; => ; 错误: 语法错误
(lambda (x x) 1) ; => ; 错误: 语法错误

; DEFUN-Q keeps its definition as a list
(defun-q dq (x) (* x 3)) ; => DQ
(dq 2) ; => 6
(defun-q-list-ref 'dq) ; => ((X) (* X 3))
(defun-q-list-set 'dq '((x) (+ x 1))) ; => DQ
(dq 2) ; => 3
(defun-q-list-ref 'car) ; => nil
(defun-q-list-ref nil) ; => nil
(defun-q-list-set 5 nil) ; => ; 错误: 参数类型错误:
(defun-q-list-ref) ; => ; 错误: 参数太少

; TRACE and UNTRACE only check their arguments
(trace car) ; => CAR
(untrace car cdr) ; => CDR
(trace) ; => nil
(trace 5) ; => ; 错误: 语法错误

; EVAL and APPLY
(eval '(+ 1 2)) ; => 3
(eval ''a) ; => A
(eval) ; => ; 错误: 参数太少
(eval 1 2) ; => ; 错误: 参数太多
(apply '+ '(1 2 3)) ; => 6
(apply '+ nil) ; => 0
(apply 'quote '(5)) ; => 5
(apply 'if '(t 1 2)) ; => 1
(apply '(lambda (x y) (list y x)) '(1 2)) ; => (2 1)
(apply (function (lambda (x) (* x x))) '(4)) ; => 16
(apply '+ '(1 . 2)) ; => ; 错误: 参数列表尾部有错: (1 . 2)
(apply 'nosuchfn '(1)) ; => ; 错误: no function definition: nil
(apply 5 '(1)) ; => ; 错误: 函数错误: 5
(apply '+) ; => ; 错误: 参数太少

; TICKCOUNT, VL-ACAD-DEFUN
(numberp (tickcount)) ; => T
(numberp (vl-acad-defun "zz-fn")) ; => T
(vl-acad-defun 5) ; => ; 错误: 参数类型错误: (or stringp symbolp): 5
(vl-acad-undefun "never-exported") ; => nil

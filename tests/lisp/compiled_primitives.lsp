; The commonest built-ins inside function bodies, where they run without an
; argument vector: the same results, errors and rebinding rules as a call
; typed at the command line.

; --- integers: the shared small range, the 64-bit edges, wrapping ---
(defun arith (a b) (list (+ a b) (- a b) (* a b) (rem a b)))
(arith 32767 1) ; => (32768 32766 32767 0)
(arith -32768 -1) ; => (-32769 -32767 32768 0)
(arith 9223372036854775807 1) ; => (-9223372036854775808 9223372036854775806 9223372036854775807 0)
(arith -9223372036854775807 -2) ; => (9223372036854775807 -9223372036854775805 -2 -1)
(arith -7 2) ; => (-5 -9 -14 -1)
(arith 7 -2) ; => (5 9 -14 1)
(arith 7.5 2) ; => (9.5 5.5 15.0 1.5)
(arith 3 0) ; => ; 错误: 除数为零
(arith "a" 1) ; => ; 错误: 参数类型错误: numberp: "a"
(defun steps (a) (list (1+ a) (1- a) (zerop a) (minusp a)))
(steps 9223372036854775807) ; => (-9223372036854775808 9223372036854775806 nil nil)
(steps -32768) ; => (-32767 -32769 nil T)
(steps 0) ; => (1 -1 T nil)
(steps -0.5) ; => (0.5 -1.5 nil T)
(steps 0.0) ; => (1.0 -1.0 T nil)
(steps nil) ; => ; 错误: 参数类型错误: numberp: nil

; --- comparisons: integers at once, anything else as the built-in compares ---
(defun cmp (a b) (list (< a b) (> a b) (<= a b) (>= a b) (= a b) (/= a b) (eq a b)))
(cmp 1 2) ; => (T nil T nil nil T nil)
(cmp 2 2.0) ; => (nil nil T T T nil T)
(cmp -9223372036854775807 9223372036854775807) ; => (T nil T nil nil T nil)
(cmp "a" "b") ; => (T nil T nil nil T nil)
(cmp 'a 'a) ; => ; 错误: 用于比较的参数类型不正确: A A
(cmp 1 "a") ; => ; 错误: 用于比较的参数类型不正确: 1 "a"
(defun eqs (a b) (list (eq a b) (null a) (not b)))
(eqs 'a 'a) ; => (T nil nil)
(eqs nil '()) ; => (T T T)
(eqs '(1) '(1)) ; => (T nil nil)
(eqs 40000 40000) ; => (T nil nil)

; --- CAR, CDR, CADR and CONS: lists, dotted pairs, nil, atoms ---
(defun cells (l) (list (car l) (cdr l) (cadr l)))
(cells '(1 2 3)) ; => (1 (2 3) 2)
(cells '(1)) ; => (1 nil nil)
(cells nil) ; => (nil nil nil)
(cells '(1 . 2)) ; => ; 错误: 参数类型错误: consp 2
(cells '((1 . 2) . (3 . 4))) ; => ((1 . 2) (3 . 4) 3)
(cells 5) ; => ; 错误: 参数类型错误: consp 5
(defun build (a b) (list (cons a b) (cons a nil) (cons b a)))
(build 1 '(2 3)) ; => ((1 2 3) (1) ((2 3) . 1))
(build 1 2) ; => ((1 . 2) (1) (2 . 1))

; --- an operand may change the variable read before it ---
(defun reassign (/ x) (setq x 1) (list (+ x (setq x 10)) (cons x (setq x 5)) (< x (setq x 1)) x))
(reassign) ; => (11 (10 . 5) nil 1)

; --- the head is checked at every call: rebinding and shadowing ---
(defun plus (a b) (+ a b))
(plus 2 3) ; => 5
(setq saved-plus + + -)
(plus 2 3) ; => -1
(defun + (a b) (list 'mine a b))
(plus 2 3) ; => (MINE 2 3)
(setq + saved-plus)
(plus 2 3) ; => 5
(defun shadow (car) (car 5))
(shadow 1+) ; => 6
(shadow 3) ; => ; 错误: 函数错误: 3
; a call that redefines the head of its own call between its operands and
; the call
(defun redefine-head (l) (list (cdr l) (cdr (progn (defun cdr (x) 'mine) l))))
(redefine-head '(1 2)) ; => ((2) MINE)

; --- NTH and a sum of three ---
(defun pos (i l) (nth i l))
(mapcar '(lambda (i) (pos i '(a b c))) '(0 2 3)) ; => (A C nil)
(pos 1 '(1 . 2)) ; => ; 错误: 列表错误: 2
(pos 5 '(1 . 2)) ; => ; 错误: 列表错误: 2
(pos -1 '(1 2)) ; => ; 错误: 参数值错误: 非负: -1
(pos 0 nil) ; => ; 错误: 参数类型错误: consp nil
(pos 1.0 '(1 2)) ; => ; 错误: 参数类型错误: fixnump: 1.0
(defun sum3 (a b c) (+ a b c))
(sum3 1 2 3) ; => 6
(sum3 9223372036854775807 1 0) ; => -9223372036854775808
(sum3 1 2 0.5) ; => 3.5
(sum3 1 2 "c") ; => ; 错误: 参数类型错误: numberp: "c"

; List built-ins that apply a function to elements, and sorting.

; --- MAPCAR ---
(mapcar '1+ '(1 2 3)) ; => (2 3 4)
(mapcar '+ '(1 2 3) '(10 20)) ; => (11 22)
(mapcar '(lambda (x) (* x x)) '(1 2 3)) ; => (1 4 9)
(mapcar (function (lambda (x y) (list y x))) '(1 2) '(a b)) ; => ((A 1) (B 2))
(mapcar (lambda (x) (- x)) '(1 2)) ; => (-1 -2)
(mapcar car '((1 2) (3 4))) ; => (1 3)
(defun twice (x) (* 2 x))
(mapcar 'twice '(1 2 3)) ; => (2 4 6)
(mapcar '1+ nil) ; => nil
(mapcar '+ '(1 2) nil) ; => nil
(mapcar '1+ '(1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(mapcar '1+ 5) ; => ; 错误: 参数类型错误: listp 5
(mapcar '1+) ; => ; 错误: 参数太少
; a special form is called as a form with quoted arguments
(mapcar 'and '(1 nil) '(2 3)) ; => (T nil)
(mapcar 'if '(t nil) '(1 2) '(3 4)) ; => (1 4)
(mapcar 'undefined-fn '(1)) ; => ; 错误: no function definition: nil
(mapcar 5 '(1)) ; => ; 错误: 函数错误: 5
(mapcar "f" '(1)) ; => ; 错误: 函数错误: "f"
(setq notfun 7)
(mapcar 'notfun '(1)) ; => ; 错误: 函数错误: NOTFUN
; an element call that fails stops the call with its error
(mapcar '1+ '(1 "a" 3)) ; => ; 错误: 参数类型错误: numberp: "a"
(mapcar '(lambda (x) (/ 1 x)) '(1 0)) ; => ; 错误: 除数为零
; the function is resolved once: redefining it during the calls changes nothing
(defun step1 (x) (defun step1 (x) 'redefined) x)
(mapcar 'step1 '(1 2 3)) ; => (1 2 3)

; --- VL-SOME VL-EVERY ---
(vl-some 'minusp '(1 -2 3)) ; => T
(vl-some '(lambda (x) (if (> x 1) (* x 10))) '(1 2 3)) ; => 20
(vl-some 'minusp '(1 2)) ; => nil
(vl-some '= '(1 2 3) '(3 2 1)) ; => T
(vl-some 'minusp nil) ; => nil
(vl-every 'minusp nil) ; => T
(vl-every 'minusp '(-1 -2)) ; => T
(vl-every 'minusp '(-1 2)) ; => nil
(vl-every '< '(1 2) '(2 3 0)) ; => T
(vl-every 'minusp '(-1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (-1 . 2)
(vl-every 'minusp '(-1 "a")) ; => ; 错误: 参数类型错误: numberp: "a"
(vl-some 'if '(1)) ; => ; 错误: 排序函数错误: IF
(vl-some 'minusp) ; => ; 错误: 参数太少

; --- VL-REMOVE-IF VL-REMOVE-IF-NOT ---
(vl-remove-if 'minusp '(1 -2 3 -4)) ; => (1 3)
(vl-remove-if-not 'minusp '(1 -2 3 -4)) ; => (-2 -4)
(vl-remove-if 'listp '((1) nil)) ; => nil
(vl-remove-if-not 'minusp '(1 2)) ; => nil
(vl-remove-if 'minusp nil) ; => nil
(vl-remove-if 'minusp '(1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(vl-remove-if 'minusp 7) ; => ; 错误: 参数类型错误: listp 7
(vl-remove-if 'minusp '(1 a)) ; => ; 错误: 参数类型错误: numberp: A
(vl-remove-if 'quote '(1)) ; => ; 错误: 排序函数错误: QUOTE
(vl-remove-if 'minusp '(1) '(2)) ; => ; 错误: 参数太多

; --- VL-MEMBER-IF VL-MEMBER-IF-NOT ---
(vl-member-if 'minusp '(1 -2 3)) ; => (-2 3)
(vl-member-if-not 'minusp '(-1 -2 3 4)) ; => (3 4)
(vl-member-if 'minusp '(1 2)) ; => nil
(vl-member-if 'minusp nil) ; => nil
(vl-member-if '(lambda (p) (= (car p) "b")) '(("a" 1) ("b" 2))) ; => (("b" 2))
(vl-member-if 'car '(1)) ; => ; 错误: 参数类型错误: consp 1

; --- VL-SORT ---
(vl-sort '(3 1 2 1) '<) ; => (1 2 3)
(vl-sort '(2.0 1.0 2.0) '<) ; => (1.0 2.0 2.0)
(vl-sort '(3 1 2) '>) ; => (3 2 1)
(list (vl-sort '(3 2.5 100000 -7 2) '<) (vl-sort '(3 2.5 100000 -7 2) '>)) ; => ((-7 2 2.5 3 100000) (100000 3 2.5 2 -7))
(progn (setq mylt <) (vl-sort '(1 3 2) 'mylt)) ; => (1 2 3)
(vl-sort '("b" "c" "a" "b") '<) ; => ("a" "b" "c")
(vl-sort nil '<) ; => nil
(vl-sort '(1) '<) ; => (1)
; stable: equal keys keep their order (and lists differing elsewhere stay)
(vl-sort '((1 b) (0 a) (1 a) (0 b)) '(lambda (x y) (< (car x) (car y)))) ; => ((0 A) (0 B) (1 B) (1 A))
(vl-sort '(3 1 2) 'bad-sort-fn) ; => ; 错误: 函数错误: BAD-SORT-FN
(vl-sort '(3 1 2) 5) ; => ; 错误: 函数错误: 5
(vl-sort '(3 1 . 2) '<) ; => ; 错误: 参数类型错误: 列表错误: (3 1 . 2)
(vl-sort 5 '<) ; => ; 错误: 参数类型错误: listp 5
(vl-sort '(3 "a" 2) '<) ; => ; 错误: 用于比较的参数类型不正确: 2 "a"
(vl-sort '(1 2) 'cond) ; => ; 错误: 排序函数错误: COND
(setq big nil k 0)
(while (< k 5000) (setq big (cons (rem (* k 7919) 5003) big) k (1+ k)))
(setq sorted (vl-sort big '<))
(length sorted) ; => 5000
(apply '<= sorted) ; => T

; --- VL-SORT-I ---
(vl-sort-i '(3 1 2) '<) ; => (1 2 0)
(vl-sort-i '(3 1 2) '< t) ; => ((1 . 1) (2 . 2) (0 . 3))
(vl-sort-i '(3 1 2) '< nil) ; => (1 2 0)
(vl-sort-i '(3 1 2) '>) ; => (0 2 1)
(vl-sort-i '("b" "a" "b") '<) ; => (1 2 0)
(vl-sort-i '(5) '<) ; => (0)
(vl-sort-i nil '<) ; => nil
(vl-sort-i '((1 2) nil) '(lambda (a b) t) t) ; => ((0 1 2) (1))
(vl-sort-i '(1 "a") '<) ; => ; 错误: 用于比较的参数类型不正确: 1 "a"
(vl-sort-i '(1 2) 5) ; => ; 错误: 函数错误: 5
(vl-sort-i '(1 . 2) '<) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(vl-sort-i '(1 2)) ; => ; 错误: 参数太少

; --- ACAD_STRLSORT ---
(acad_strlsort '("b" "B" "a" "A")) ; => ("a" "A" "b" "B")
(acad_strlsort '("pear" "Apple" "apple" "banana")) ; => ("apple" "Apple" "banana" "pear")
(acad_strlsort '("x" "x")) ; => ("x" "x")
(acad_strlsort) ; => 用法: (acad_strlsort <字符串列表>)
; .. nil
(acad_strlsort 5) ; => 用法: (acad_strlsort <字符串列表>)
; .. nil
(acad_strlsort '("a" 1)) ; => 用法: (acad_strlsort <字符串列表>)
; .. nil
(acad_strlsort '("a" . "b")) ; => nil
(acad_strlsort 'foo) ; => ; 错误: 无效的数据类型或数据溢出: FOO
(acad_strlsort '("b" "a") 'bar) ; => ; 错误: 无效的数据类型或数据溢出: BAR
(acad_strlsort '("b" "a") t) ; => ("a" "b")

; The list built-ins: access, construction, searching and measure.

; --- CAR, CDR and the compositions ---
(car nil) ; => nil
(cdr nil) ; => nil
(car '(1 2 3)) ; => 1
(cdr '(1 2 3)) ; => (2 3)
(cdr '(1)) ; => nil
(cdr '(1 . 2)) ; => 2
(car '(1 . 2)) ; => 1
(cdr '(1 2 . 3)) ; => (2 . 3)
(cddr '(1 2 . 3)) ; => 3
(car 5) ; => ; 错误: 参数类型错误: consp 5
(cdr "a") ; => ; 错误: 参数类型错误: consp "a"
(car) ; => ; 错误: 参数太少
(car '(1) '(2)) ; => ; 错误: 参数太多
(cadr '(1 2 3)) ; => 2
(caddr '(1 2 3)) ; => 3
(cadddr '(1 2 3 4)) ; => 4
(cddddr '(1 2 3 4 5)) ; => (5)
(cdddr '(1 2 3)) ; => nil
(caar '((1 2) 3)) ; => 1
(cdar '((1 2) 3)) ; => (2)
(cadar '((1 2) 3)) ; => 2
(caadr '(0 (1 2))) ; => 1
(caaaar '((((x))))) ; => X
(cdaddr '(0 1 (2 3 4))) ; => (3 4)
(cadr nil) ; => nil
(caddr '(1)) ; => nil
; a step that meets an atom names that atom
(caar '(1 2)) ; => ; 错误: 参数类型错误: consp 1
(cadar '((1 . 2))) ; => ; 错误: 参数类型错误: consp 2
(cddr '(1 . 2)) ; => ; 错误: 参数类型错误: consp 2

; --- CONS and sharing ---
(cons 1 2) ; => (1 . 2)
(cons 1 nil) ; => (1)
(cons 1 '(2)) ; => (1 2)
(cons '(1) '(2)) ; => ((1) 2)
(cons 1 '(2 . 3)) ; => (1 2 . 3)
(cons "a" 'b) ; => ("a" . B)
(cons 1) ; => ; 错误: 参数太少
(cons 1 2 3) ; => ; 错误: 参数太多
(setq a '(1 2 3))
(setq b (cons 0 a))
(setq c (cons 9 a))
a ; => (1 2 3)
b ; => (0 1 2 3)
c ; => (9 1 2 3)
(setq d (cons 8 b))
(setq e (cons 7 b))
(setq f (cons 6 (cdr b)))
(list a b c d e f) ; => ((1 2 3) (0 1 2 3) (9 1 2 3) (8 0 1 2 3) (7 0 1 2 3) (6 1 2 3))
; appending to a list does not disturb another list sharing its storage
(setq g (append a '(4)))
(setq h (append a '(5)))
(list a g h) ; => ((1 2 3) (1 2 3 4) (1 2 3 5))
(setq i (cons -1 g))
(list a b g i) ; => ((1 2 3) (0 1 2 3) (1 2 3 4) (-1 1 2 3 4))

; a long CONS loop
(setq l nil n 0)
(while (< n 200000) (setq l (cons n l) n (1+ n)))
(length l) ; => 200000
(car l) ; => 199999
(nth 199999 l) ; => 0
(nth 100000 l) ; => 99999
(last l) ; => 0
(length (cdr l)) ; => 199999
(car (reverse l)) ; => 0
(setq l nil)

; --- LIST APPEND VL-LIST* ---
(list) ; => nil
(list 1 "a" 'b nil) ; => (1 "a" B nil)
(list '(1 . 2)) ; => ((1 . 2))
(append) ; => nil
(append nil nil) ; => nil
(append '(1 2) '(3) nil '(4 5)) ; => (1 2 3 4 5)
(append nil '(1)) ; => (1)
(append '(1) '(2 . 3)) ; => (1 2 . 3)
(append '(1 . 2)) ; => (1 . 2)
(append '(1 . 2) nil) ; => (1 . 2)
(append '(1 . 2) '(3)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(append '(1) 2) ; => ; 错误: 参数类型错误: listp 2
(append "a" '(1)) ; => ; 错误: 参数类型错误: listp "a"
(vl-list* 1 2 '(3 4)) ; => (1 2 3 4)
(vl-list* 1 2 3) ; => (1 2 . 3)
(vl-list* 1) ; => 1
(vl-list* '(1 2)) ; => (1 2)
(vl-list* 1 nil) ; => (1)
(vl-list* 1 '(2 . 3)) ; => (1 2 . 3)
(vl-list*) ; => ; 错误: 参数太少

; --- LAST LENGTH LISTP VL-CONSP VL-LIST-LENGTH ---
(last nil) ; => nil
(last '(1 2 3)) ; => 3
(last '(1 (2 3))) ; => (2 3)
(last '(1 . 2)) ; => ; 错误: 列表错误: 2
(last 5) ; => ; 错误: 参数类型错误: listp 5
(length nil) ; => 0
(length '(1 2 3)) ; => 3
(length '(1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(length "abc") ; => ; 错误: 参数类型错误: listp "abc"
(listp nil) ; => T
(listp '(1)) ; => T
(listp '(1 . 2)) ; => T
(listp 1) ; => nil
(listp) ; => ; 错误: 参数太少
(listp 1 2) ; => ; 错误: 参数太多
(vl-consp '(1)) ; => T
(vl-consp '(1 . 2)) ; => T
(vl-consp nil) ; => nil
(vl-consp "a") ; => nil
(vl-consp) ; => ; 错误: 参数太少
(vl-list-length nil) ; => 0
(vl-list-length '(1 2)) ; => 2
(vl-list-length '(1 . 2)) ; => nil
(vl-list-length 'a) ; => ; 错误: 参数类型错误: listp A

; --- NTH REVERSE ---
(nth 0 '(a b c)) ; => A
(nth 2 '(a b c)) ; => C
(nth 5 '(1 2)) ; => nil
(nth -1 '(1 2)) ; => ; 错误: 参数值错误: 非负: -1
(nth 0 nil) ; => ; 错误: 参数类型错误: consp nil
(nth 0 5) ; => ; 错误: 参数类型错误: consp 5
(nth 1.0 '(1 2)) ; => ; 错误: 参数类型错误: fixnump: 1.0
(nth 0 '(1 . 2)) ; => 1
(nth 1 '(1 . 2)) ; => ; 错误: 列表错误: 2
(nth 5 '(1 . 2)) ; => ; 错误: 列表错误: 2
(reverse nil) ; => nil
(reverse '(1 2 3)) ; => (3 2 1)
(reverse '((1 2) 3)) ; => (3 (1 2))
(reverse '(1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(reverse 5) ; => ; 错误: 参数类型错误: listp 5

; --- MEMBER VL-POSITION VL-REMOVE SUBST ASSOC ---
(member 2 '(1 2 3)) ; => (2 3)
(member 2.0 '(1 2 3)) ; => (2 3)
(member "b" '("a" "b")) ; => ("b")
(member '(1) '(0 (1) 2)) ; => ((1) 2)
(member 9 '(1 2 3)) ; => nil
(member 1 nil) ; => nil
(member 1 '(1 . 2)) ; => (1 . 2)
(member 5 '(1 . 2)) ; => ; 错误: 参数类型错误: consp 2
(member 1 5) ; => ; 错误: 参数类型错误: consp 5
(vl-position 'c '(a b c)) ; => 2
(vl-position 2.0 '(1 2)) ; => 1
(vl-position 'z '(a b)) ; => nil
(vl-position 1 nil) ; => nil
(vl-position 3 '(1 . 2)) ; => ; 错误: 列表错误: 2
(vl-remove 1 '(1 2 1 3)) ; => (2 3)
(vl-remove 1 '(1 1)) ; => nil
(vl-remove "a" '("a" "b")) ; => ("b")
(vl-remove 1 nil) ; => nil
(vl-remove 1 '(1 . 2)) ; => ; 错误: 参数类型错误: 列表错误: (1 . 2)
(subst 'x 1 '(1 2 1 (1))) ; => (X 2 X (1))
(subst '(a) "s" '("s" 2)) ; => ((A) 2)
(subst 1 2 nil) ; => nil
(subst 1 2 5) ; => ; 错误: 参数类型错误: consp 5
(subst 9 2 '(1 . 2)) ; => (1 . 9)
(subst '(8 9) 2 '(1 . 2)) ; => (1 8 9)
(subst nil 2 '(1 . 2)) ; => (1)
(assoc "b" '(("a" . 1) ("b" . 2))) ; => ("b" . 2)
(assoc 2 '((1 one) (2 two))) ; => (2 TWO)
(assoc 2.0 '((1 . a) (2 . b))) ; => (2 . B)
(assoc 2 '(("2" . s) (x . 1) ((2) . l) (2.0 . r) (2 . i))) ; => (2.0 . R)
(list (assoc 100000 '((1 . a) (100000 . big))) (assoc -5 '((5 . a) (-5 . b))) (assoc 3 '((1 . a) (2.5 . b)))) ; => ((100000 . BIG) (-5 . B) nil)
(assoc 'x '(1 (x . 5) 2)) ; => (X . 5)
(assoc 'z '((a . 1))) ; => nil
(assoc 1 nil) ; => nil
(assoc 1 '((2 . 3) . 4)) ; => ; 错误: 列表错误: 4
(assoc 1 5) ; => ; 错误: 参数类型错误: listp 5

; --- VL-LIST->STRING _VL-TIMES ---
(vl-list->string nil) ; => ""
(vl-list->string '(72 105)) ; => "Hi"
; codes 128..255 are bytes: these two make the UTF-8 text of one character
(= (vl-list->string '(195 169)) "é") ; => T
(vl-list->string '(256)) ; => ; 错误: 列表中有字符代码错误: 256
(vl-list->string '(65 -1)) ; => ; 错误: 列表中有字符代码错误: -1
(vl-list->string '(65 "B")) ; => ; 错误: 列表中有字符代码错误: "B"
(vl-list->string '(65 . 66)) ; => ; 错误: 列表错误: 66
(vl-list->string 65) ; => ; 错误: 参数类型错误: listp 65
(progn (setq tm (_vl-times)) (princ))  ; the times themselves differ from run to run
(list (>= (car tm) 0) (logand (car tm) 0) (cdr tm)) ; => (T 0 0)
(_vl-times 1) ; => ; 错误: 参数太多

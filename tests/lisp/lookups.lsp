;; ASSOC with each kind of key against every kind of element (the answers
;; are EQUAL's), look-ups in lists stored across several slots, at the front
;; (built by CONS) and the back (built by APPEND); CAR and CDR of views
;; sharing one storage; the printed forms of lists of mixed atoms.
(assoc "b" '(("a" . 1) b nil 7 ("b" . 2))) ; => ("b" . 2)
(assoc "B" '((b . 1) ("b" . 2) ("B" . 3))) ; => ("B" . 3)
(assoc "a\"b" (list (cons "a" 1) (cons "a\"b" 2))) ; => ("a\"b" . 2)
(assoc "" '(("" . empty))) ; => ("" . EMPTY)
(assoc 'x '(("X" . 1) (1 . 2) (x . 3))) ; => (X . 3)
(assoc 'x '(("x" . 1))) ; => nil
(assoc t '((1 . 2) (t . 3))) ; => (T . 3)
(assoc nil '((1 . 2) (nil . 3) (nil 4))) ; => (nil . 3)
(assoc '(1 2) '((1 . a) ((1 2) . b))) ; => ((1 2) . B)
(assoc "k" '((k . 1) . z)) ; => ; 错误: 列表错误: Z
(assoc 3 '(nil 1 "s" (3.0 . c) (3 . d))) ; => (3.0 . C)
(assoc 3.0 '((3 . d) (3.0 . c))) ; => (3 . D)
(assoc -32769 (list (cons -32768 'a) (cons -32769 'b))) ; => (-32769 . B)
(setq al nil i 0) ; => 0
(repeat 2500 (setq al (cons (cons i (* i i)) al) i (1+ i))) ; => 2500
(list (assoc 0 al) (assoc 1024 al) (assoc 2499 al) (assoc 2500 al)) ; => ((0 . 0) (1024 . 1048576) (2499 . 6245001) nil)
(progn (setq al2 (append al (list (cons "end" 1) (cons 'sym 2)))) (length al2)) ; => 2502
(list (assoc "end" al2) (assoc 'sym al2) (assoc 1500 al2)) ; => (("end" . 1) (SYM . 2) (1500 . 2250000))
(assoc 7 (cdr (cdr al))) ; => (7 . 49)
(setq base '(1 2 3) a (cons 0 base) b (cons 9 base)) ; => (9 1 2 3)
(list (car a) (car b) (cdr a) (cdr b) (cadr b) (car (cdr (cdr (cdr b))))) ; => (0 9 (1 2 3) (1 2 3) 1 3)
(list (cdr '(1 . 2)) (cdr '(1 2 . 3)) (car nil) (cdr nil) (car (list)) (cdr '(1))) ; => (2 (2 . 3) nil nil nil nil)
(car 5) ; => ; 错误: 参数类型错误: consp 5
(cdr "s") ; => ; 错误: 参数类型错误: consp "s"
(list (if (list) 'yes 'no) (if (cdr '(1)) 'yes 'no) (if (cdr '(1 2)) 'yes 'no) (null (cddr '(1 2)))) ; => (NO NO YES T)
(vl-prin1-to-string (list 32767 32768 -32768 -32769 2147483648 "" "q\"t\\n" "tab\there" 'sym 1.5 -0.0 (list) '(1 . 2) '((a) ((b))))) ; => "(32767 32768 -32768 -32769 2147483648 \"\" \"q\\\"t\\\\n\" \"tab\\there\" SYM 1.5 -0.0 nil (1 . 2) ((A) ((B))))"
(vl-princ-to-string (list "q\"t" 'sym (list "x" 1))) ; => "(q\"t SYM (x 1))"
(prin1 (list "a" (list "b" (list "c" nil)) 'd)) ; => ("a" ("b" ("c" nil)) D)
; .. ("a" ("b" ("c" nil)) D)
(princ (list "a" (list "b" (list "c" nil)) 'd)) ; => (a (b (c nil)) D)
; .. ("a" ("b" ("c" nil)) D)
(reverse (list 1 "a" (list 2) nil 'b)) ; => (B nil (2) "a" 1)
(length (reverse al)) ; => 2500
(last (reverse al)) ; => (2499 . 6245001)
(nth 2000 al) ; => (499 . 249001)
